/*
 * Drives a ScriptModel directly, without views or files, and checks its state together with the
 * signals it sends. Edits, insertions and removals must each arrive as their own signal with the
 * page's index, while the current index follows its text through deletions. The welcome text is
 * accepted only by a script that nobody has filled or opened yet.
 */
#include "orvale/app/ScriptModel.h"

#include <QSignalSpy>
#include <QTest>

// The script tells each change by what changed, so that views touch one row, not all.
class ScriptModelTest : public QObject {
    Q_OBJECT
private slots:
    void editsSayWhichPage();
    void deletingKeepsTheCurrentPageOnItsText_data();
    void deletingKeepsTheCurrentPageOnItsText();
    void welcomeOnlyOnAFreshScript();
};

void ScriptModelTest::editsSayWhichPage()
{
    ScriptModel script;
    script.setPages({QStringLiteral("one"), QStringLiteral("two")});
    // The spies attach after setPages(), so the zero resets at the end speak for the later edits
    // alone.
    QSignalSpy resets(&script, &ScriptModel::pagesReset);
    QSignalSpy edits(&script, &ScriptModel::pageTextChanged);
    QSignalSpy inserts(&script, &ScriptModel::pageInserted);
    QSignalSpy removals(&script, &ScriptModel::pageRemoved);

    script.setPageText(1, QStringLiteral("two, edited"));
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.first().first().toLongLong(), 1);
    // With two pages, index 2 is one past the end: the call is ignored and sends nothing.
    script.setPageText(2, QStringLiteral("outside"));
    QCOMPARE(edits.count(), 1);

    script.addPage();
    QCOMPARE(inserts.count(), 1);
    // The page is appended, so its index is the old count, 2, and it becomes the current one.
    QCOMPARE(inserts.first().first().toLongLong(), 2);
    QCOMPARE(script.currentPageIndex(), 2);

    script.deletePage(0);
    QCOMPARE(removals.count(), 1);
    QCOMPARE(script.pages(), (QStringList{QStringLiteral("two, edited"), QString()}));
    QCOMPARE(resets.count(), 0);
}

void ScriptModelTest::deletingKeepsTheCurrentPageOnItsText_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("deleted");
    QTest::addColumn<qint64>("expected");
    // On "c" at index 2, removing "a" shifts "c" to index 1.
    QTest::newRow("a page before the current one") << qint64(2) << qint64(0) << qint64(1);
    QTest::newRow("a page after the current one") << qint64(0) << qint64(2) << qint64(0);
    // Here the text itself goes, so the index falls back to the new last page, "b" at 1.
    QTest::newRow("the current last page") << qint64(2) << qint64(2) << qint64(1);
    QTest::newRow("outside the pages") << qint64(1) << qint64(3) << qint64(1);
}

void ScriptModelTest::deletingKeepsTheCurrentPageOnItsText()
{
    QFETCH(qint64, current);
    QFETCH(qint64, deleted);
    QFETCH(qint64, expected);
    ScriptModel script;
    script.setPages({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    script.setCurrentPageIndex(current);
    script.deletePage(deleted);
    QCOMPARE(script.currentPageIndex(), expected);

    // The last page stays.
    ScriptModel single;
    // A new script starts with one page, and deleting it is refused so that a current page always
    // exists.
    single.deletePage(0);
    QCOMPARE(single.pageCount(), 1);
}

void ScriptModelTest::welcomeOnlyOnAFreshScript()
{
    ScriptModel fresh;
    QVERIFY(fresh.showWelcome(QStringLiteral("Welcome")));
    // Untouched, it is still a change: closing or opening a file asks about it.
    QVERIFY(fresh.hasUnsavedChanges());
    // The saved state is still the one empty page; the difference from it is what counts as
    // unsaved.
    QCOMPARE(fresh.savedPages(), QStringList{QString()});
    QVERIFY(!fresh.showWelcome(QStringLiteral("Welcome")));

    ScriptModel opened;
    // Same contents as a fresh script, one empty page, but opened from a file: being empty is not
    // enough to earn the welcome.
    opened.replaceDocument({QString()}, QUrl::fromLocalFile(QStringLiteral("/tmp/empty.orvale")));
    QVERIFY(!opened.showWelcome(QStringLiteral("Welcome")));
    QCOMPARE(opened.pages(), QStringList{QString()});
}

QTEST_GUILESS_MAIN(ScriptModelTest)
#include "tst_scriptmodel.moc"
