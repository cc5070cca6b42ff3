/*
 * Adds documents to a desktop bookmark list (XBEL) in a temporary folder and reads the file back
 * with an independent parser. Each test prepares the list's starting state, calls
 * RecentDocuments::add() and compares the result of readList(), so the checks rest on what is on
 * disk and not on the class's own view of it. Covered are a list that is missing or unusable, one
 * shared with another application, repeated use of one document, and a path that can't be written.
 */
#include "orvale/platform/recent/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The first value turns up as the application name in Entry::counts, the last as the entry's mime
// type.
const RecentDocuments::Application orvale{QStringLiteral("orvale"), QStringLiteral("'orvale %u'"),
                                          QStringLiteral("application/x-orvale")};
// Elements are matched by namespace and local name, so the prefixes a writer picks don't matter.
const QString bookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// One entry of the list as a reader of the desktop sees it.
struct Entry {
    QString href;
    // Times stay text, so a comparison also notices a changed notation, such as six decimals cut
    // to three.
    QString added;
    QString modified;
    QString mimeType;
    // Being a map, it ignores the order of the applications in the file.
    QMap<QString, int> counts; // application name → count
};

// The entries in file order; nothing when the list is no well-formed bookmark
// list.
std::optional<QList<Entry>> readList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader reader(&file);
    QList<Entry> entries;
    // An empty file or plain garbage has no start element and ends here; a well-formed document
    // with another root fails on the name.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("xbel"))
        return std::nullopt;
    // The walk is flat: details nested below a bookmark go to the entry appended last. That works
    // because bookmarks don't nest, and the isEmpty() checks guard last() against details that
    // come before the first one.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == QLatin1String("bookmark") && reader.namespaceUri().isEmpty())
            entries.append({a.value(QStringLiteral("href")).toString(),
                            a.value(QStringLiteral("added")).toString(),
                            a.value(QStringLiteral("modified")).toString(),
                            QString(),
                            {}});
        else if (reader.namespaceUri() == mimeNs && reader.name() == QLatin1String("mime-type") &&
                 !entries.isEmpty())
            entries.last().mimeType = a.value(QStringLiteral("type")).toString();
        else if (reader.namespaceUri() == bookmarkNs && reader.name() == QLatin1String("application") &&
                 !entries.isEmpty())
            entries.last().counts.insert(a.value(QStringLiteral("name")).toString(),
                                         a.value(QStringLiteral("count")).toInt());
    }
    // atEnd() is also true after a parse error, so without this check a list cut off halfway would
    // pass as a shorter one.
    if (reader.hasError())
        return std::nullopt;
    return entries;
}

// Replaces existing contents. The QFile closes on return, so the bytes are on disk before the list
// is opened again.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What GTK writes, with two files of another application.
QByteArray gtkList(const QString& ours, const QString& other)
{
    // Both URLs go in through one arg() call, which fills the markers in a single pass: a %23
    // inside the first URL is not mistaken for a marker, as it could be with chained calls. The %u
    // in exec has no digit and stays as it is.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xbel version=\"1.0\"\n"
                          "      "
                          "xmlns:bookmark=\"http://www.freedesktop.org/standards/"
                          "desktop-bookmarks\"\n"
                          "      "
                          "xmlns:mime=\"http://www.freedesktop.org/standards/"
                          "shared-mime-info\"\n>\n"
                          "  <bookmark href=\"%1\" added=\"2025-01-02T03:04:05.000000Z\" "
                          "modified=\"2025-01-02T03:04:05.000000Z\" "
                          "visited=\"2025-01-02T03:04:05.000000Z\">\n"
                          "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                          "        <mime:mime-type type=\"application/x-orvale\"/>\n"
                          "        <bookmark:applications>\n"
                          "          <bookmark:application name=\"gedit\" "
                          "exec=\"&apos;gedit %u&apos;\" "
                          "modified=\"2025-01-02T03:04:05.000000Z\" count=\"3\"/>\n"
                          "        </bookmark:applications>\n      </metadata>\n    "
                          "</info>\n  </bookmark>\n"
                          "  <bookmark href=\"%2\" added=\"2024-05-06T07:08:09.000000Z\" "
                          "modified=\"2024-05-06T07:08:09.000000Z\" "
                          "visited=\"2024-05-06T07:08:09.000000Z\">\n"
                          "    <title>Café &amp; notes</title>\n"
                          "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                          "        <mime:mime-type type=\"text/plain\"/>\n"
                          "        <bookmark:applications>\n"
                          "          <bookmark:application name=\"gedit\" "
                          "exec=\"&apos;gedit %u&apos;\" "
                          "modified=\"2024-05-06T07:08:09.000000Z\" count=\"1\"/>\n"
                          "        </bookmark:applications>\n      </metadata>\n    "
                          "</info>\n  </bookmark>\n"
                          "</xbel>\n")
        .arg(ours, other)
        .toUtf8();
}

} // namespace

class RecentDocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void startsAfreshWhenMissingOrBroken_data();
    void startsAfreshWhenMissingOrBroken();
    void keepsEveryOtherEntry();
    void aSecondUseUpdatesTheOneEntry();
    void aListThatCannotBeWrittenIsReported();
};

void RecentDocumentsTest::startsAfreshWhenMissingOrBroken_data()
{
    QTest::addColumn<QByteArray>("contents"); // "-" = no file, no folder
    QTest::newRow("missing, with its folder") << QByteArray("-");
    // The file exists but has zero bytes, unlike the "-" row, where add() must also create the
    // folder.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not XML") << QByteArray("\x01\x02 not xml at all");
    // Well-formed up to the break inside an attribute, so the parser fails only after it has
    // accepted the xbel root.
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=");
    // Valid XML throughout; only the root element shows that it is no bookmark list.
    QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?><html><body/></html>");
}

void RecentDocumentsTest::startsAfreshWhenMissingOrBroken()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("data/recently-used.xbel"));
    if (contents != "-") {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        writeFile(list, contents);
    }
    // The space and the # need escaping in a URL: a bare # would start a fragment and cut the path
    // to "Q3 talk ".
    const QString document = dir.filePath(QStringLiteral("Q3 talk #1.orvale"));
    QVERIFY(RecentDocuments(list, orvale).add(document));
    const std::optional<QList<Entry>> entries = readList(list);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 1);
    // Compared as URLs, so the test does not pin how the href spells its escapes.
    QCOMPARE(QUrl(entries->first().href), QUrl::fromLocalFile(document));
    QCOMPARE(entries->first().mimeType, QStringLiteral("application/x-orvale"));
    QCOMPARE(entries->first().counts, (QMap<QString, int>{{QStringLiteral("orvale"), 1}}));
}

void RecentDocumentsTest::keepsEveryOtherEntry()
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("recently-used.xbel"));
    const QString ours = dir.filePath(QStringLiteral("talk.orvale"));
    const QString other = QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))).toString();
    // Our document comes first in the file and already belongs to gedit with count 3, so add() has
    // to find it, extend it and move it behind the other entry.
    writeFile(list, gtkList(QUrl::fromLocalFile(ours).toString(), other));
    // A fixed time in UTC makes the expected text exact: 2026-12-16T21:00:00.000Z.
    const QDateTime now(QDate(2026, 12, 16), QTime(21, 0), Qt::UTC);
    QVERIFY(RecentDocuments(list, orvale).add(ours, now));

    const std::optional<QList<Entry>> entries = readList(list);
    QVERIFY(entries);
    // Two, not three: the document was matched to its existing entry instead of being appended
    // again.
    QCOMPARE(entries->size(), 2);
    // The other application's file, as it was.
    QCOMPARE(entries->at(0).href, other);
    QCOMPARE(entries->at(0).added, QStringLiteral("2024-05-06T07:08:09.000000Z"));
    QCOMPARE(entries->at(0).mimeType, QStringLiteral("text/plain"));
    QCOMPARE(entries->at(0).counts, (QMap<QString, int>{{QStringLiteral("gedit"), 1}}));
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // readList() skips titles, so this looks at the raw text: the accent must survive as UTF-8 and
    // the ampersand must still be escaped.
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Caf\u00e9 &amp; notes")));
    // This file, newest last: first added when gedit used it, and used by both
    // now.
    QCOMPARE(QUrl(entries->at(1).href), QUrl::fromLocalFile(ours));
    QCOMPARE(entries->at(1).added, QStringLiteral("2025-01-02T03:04:05.000000Z"));
    // Only modified takes the new time, in the three-decimal form; added keeps gedit's six
    // decimals untouched.
    QCOMPARE(entries->at(1).modified, now.toString(Qt::ISODateWithMs));
    QCOMPARE(entries->at(1).counts,
             (QMap<QString, int>{{QStringLiteral("gedit"), 3}, {QStringLiteral("orvale"), 1}}));
    // Replaced whole: nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("recently-used.xbel")});
}

void RecentDocumentsTest::aSecondUseUpdatesTheOneEntry()
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("recently-used.xbel"));
    const QString document = dir.filePath(QStringLiteral("talk.orvale"));
    // One object serves both calls, yet the count of 2 below must also come out in the file.
    const RecentDocuments recent(list, orvale);
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    const QDateTime second = first.addSecs(3600);
    QVERIFY(recent.add(document, first));
    QVERIFY(recent.add(document, second));
    const std::optional<QList<Entry>> entries = readList(list);
    QVERIFY(entries);
    QCOMPARE(entries->size(), 1);
    // First use at 09:00, second at 10:00: added stays at 09:00, modified moves to 10:00 and the
    // count goes from 1 to 2.
    QCOMPARE(entries->first().added, first.toString(Qt::ISODateWithMs));
    QCOMPARE(entries->first().modified, second.toString(Qt::ISODateWithMs));
    QCOMPARE(entries->first().counts, (QMap<QString, int>{{QStringLiteral("orvale"), 2}}));
}

void RecentDocumentsTest::aListThatCannotBeWrittenIsReported()
{
    QTemporaryDir dir;
    // A folder where the list should be: it is left alone.
    const QString list = dir.filePath(QStringLiteral("recently-used.xbel"));
    // A folder blocks writing for every user, while read-only permissions would not stop a run as
    // root.
    QVERIFY(QDir().mkdir(list));
    QVERIFY(!RecentDocuments(list, orvale).add(dir.filePath(QStringLiteral("talk.orvale"))));
    // A failed add() must not clear the obstacle out of the way either.
    QVERIFY(QFileInfo(list).isDir());
}

// Files and XML need no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(RecentDocumentsTest)
#include "tst_recentdocuments.moc"
