/*
 * Checks AtomicFileWriter in temporary folders. Its write returns nullopt on success and otherwise
 * the system's error text. A file size limit plays the full disk, and a function passed as the
 * third argument takes the place of the folder sync, so the tests can see when it is called and
 * make it fail. The real syncFolderOnDisk is tried by itself as well.
 */
#include "FileSizeLimit.h"

#include "orvale/core/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

// A save replaces the file whole and durably, or says in the system's words why it could not.
class AtomicFileWriterTest : public QObject {
    Q_OBJECT
private slots:
    void writes();
    void fullDiskGivesTheSystemsReason_data();
    void fullDiskGivesTheSystemsReason();
    void folderIsSyncedAfterTheRename();
    void folderSyncFailureIsAFailure();
    void syncOfAMissingFolder();
};

namespace {

// Gives a marker text when the file can't be opened, so a missing file is not mistaken for an
// empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// Takes the expected words from strerror, so no wording of the system's messages is fixed here.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void AtomicFileWriterTest::writes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.orvale"));
    QCOMPARE(AtomicFileWriter::write(path, "[\"one\"]"), std::nullopt);
    QCOMPARE(AtomicFileWriter::write(path, "[\"two\"]"), std::nullopt);
    QCOMPARE(contents(path), QByteArray("[\"two\"]"));
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("talk.orvale")});
}

void AtomicFileWriterTest::fullDiskGivesTheSystemsReason_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("room");
    // Here bytes is the size of the new content and room the limit on the file's size; with no
    // room the very first byte is refused.
    QTest::newRow("nothing fits") << 40 << 0;
    // A disk with 8 KiB left takes part of the file before it refuses the rest.
    QTest::newRow("part fits, inside the write buffer") << 12000 << 8192;
    // A larger content reaches the disk during the write itself, whereas a small one may be held
    // back until the buffer is flushed; the error must be caught at both moments.
    QTest::newRow("part fits, past the write buffer") << 60000 << 8192;
}

void AtomicFileWriterTest::fullDiskGivesTheSystemsReason()
{
    QFETCH(int, bytes);
    QFETCH(int, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.orvale"));
    QCOMPARE(AtomicFileWriter::write(path, "[\"old\"]"), std::nullopt);
    std::optional<QString> failure;
    {
        // Writes past the limit fail with EFBIG, as ENOSPC on a full disk.
        FileSizeLimit full{rlim_t(room)};
        // Without a limit in force the write would succeed, and the check of the failure below
        // would wrongly blame the writer.
        QVERIFY(full.active());
        failure = AtomicFileWriter::write(path, QByteArray(bytes, 'x'));
    }
    QCOMPARE(failure, std::optional<QString>(systemReason(EFBIG)));
    QCOMPARE(contents(path), QByteArray("[\"old\"]"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("talk.orvale")});
}

void AtomicFileWriterTest::folderIsSyncedAfterTheRename()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.orvale"));
    QStringList synced;
    QByteArray seen;
    // The callback reads the file at the moment of the sync, which shows that the rename has
    // already happened, and then does the real sync.
    const auto failure = AtomicFileWriter::write(path, "[\"new\"]", [&](const QString& folder) {
        synced.append(folder);
        seen = contents(path);
        return AtomicFileWriter::syncFolderOnDisk(folder);
    });
    QCOMPARE(failure, std::nullopt);
    QCOMPARE(synced, QStringList{QDir(dir.path()).absolutePath()});
    // The folder is synced once the new file has the name.
    QCOMPARE(seen, QByteArray("[\"new\"]"));
}

void AtomicFileWriterTest::folderSyncFailureIsAFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("talk.orvale"));
    // The new file already has its name when the folder sync runs, so a failure reported here does
    // not mean that the old content is still there.
    const auto failure = AtomicFileWriter::write(
        path, "[\"new\"]", [](const QString&) { return std::optional<QString>(systemReason(EIO)); });
    QCOMPARE(failure, std::optional<QString>(systemReason(EIO)));
}

void AtomicFileWriterTest::syncOfAMissingFolder()
{
    QTemporaryDir dir;
    QCOMPARE(AtomicFileWriter::syncFolderOnDisk(dir.path()), std::nullopt);
    QCOMPARE(AtomicFileWriter::syncFolderOnDisk(dir.filePath(QStringLiteral("gone"))),
             std::optional<QString>(systemReason(ENOENT)));
}

QTEST_APPLESS_MAIN(AtomicFileWriterTest)
#include "tst_atomicfilewriter.moc"
