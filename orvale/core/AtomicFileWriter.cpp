#include "orvale/core/AtomicFileWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <cstring>

std::optional<QString> AtomicFileWriter::write(const QString& path, const QByteArray& bytes)
{
    // The new file would be renamed over whatever the name leads to, a device or a pipe too.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("The file couldn't be saved because %1 isn't a regular file.").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // commit() does not notice a failed flush of Qt's write buffer and would rename a short
    // file over the old one: flush and sync here, where a failure can still be seen.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    if (::fsync(file.handle()) != 0) {
        const QString failure = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
