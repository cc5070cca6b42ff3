#include "orvale/core/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes every byte to the descriptor. Qt's own writes take a short write on a nearly full disk
// as done and leave "Unknown error" for the failure that follows; here the system's reason for
// the write that could not go on is kept.
std::optional<QString> writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return systemReason(errno);
        }
        data += written;
        left -= written;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> AtomicFileWriter::syncFolderOnDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return systemReason(error);
    return std::nullopt;
}

std::optional<QString> AtomicFileWriter::write(const QString& path, const QByteArray& bytes)
{
    return write(path, bytes, syncFolderOnDisk);
}

std::optional<QString> AtomicFileWriter::write(const QString& path, const QByteArray& bytes,
                                               const FolderSync& syncFolder)
{
    // The new file would be renamed over whatever the name leads to, a device or a pipe too.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("The file couldn't be saved because %1 isn't a regular file.").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The bytes go straight to the descriptor, past Qt's write buffer, and are synced before the
    // rename: commit() alone would rename a short file over the old one after a failed flush.
    std::optional<QString> failure = writeAll(file.handle(), bytes);
    if (!failure && ::fsync(file.handle()) != 0)
        failure = systemReason(errno);
    if (failure) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    // Until the folder is on disk too, a power cut can bring back the old name.
    return syncFolder(target.absolutePath());
}
