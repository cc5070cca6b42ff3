#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces a file's contents all at once: the bytes go to a new file beside it that is renamed
// over the old one only when every byte is on disk. A failed write (a full disk, a size limit,
// a folder that cannot be written) leaves the old file as it was; only a regular file is
// replaced.
struct AtomicFileWriter {
    // Nothing when written; otherwise the description of the failure.
    static std::optional<QString> write(const QString& path, const QByteArray& bytes);
};
