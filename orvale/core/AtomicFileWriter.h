#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Replaces a file's contents all at once: the bytes go to a new file beside it that is renamed
// over the old one only when every byte is on disk, and the folder is synced after the rename so
// that the new name outlives a power cut. A failed write (a full disk, a size limit, a folder
// that cannot be written) leaves the old file as it was; only a regular file is replaced.
struct AtomicFileWriter {
    // Makes a folder's entries durable; nothing when done, otherwise the failure's description.
    using FolderSync = std::function<std::optional<QString>(const QString& folder)>;

    // Nothing when written; otherwise the description of the failure, in the system's words.
    static std::optional<QString> write(const QString& path, const QByteArray& bytes);
    // The same, with the folder synced by `syncFolder` after the rename.
    static std::optional<QString> write(const QString& path, const QByteArray& bytes,
                                        const FolderSync& syncFolder);
    // fsync(2) of the folder itself.
    static std::optional<QString> syncFolderOnDisk(const QString& folder);
};
