#include "orvale/app/PageEditCaps.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/DocumentCaps.h"

#include <QTest>

// The bytes of the document are kept as its pages change, whichever way they change, so that
// an edit is judged without counting them again.
class PageEditCapsTest : public QObject {
    Q_OBJECT
private slots:
    void bytesFollowThePages();
    void refusalNamesThePageAndTheCap();
};

namespace {

// Lets an edit of the current page through the caps and makes it, as the editor does.
bool edit(ScriptModel& script, PageEditCaps& caps, qsizetype at, qsizetype removed, const QString& inserted)
{
    const qint64 index = script.currentPageIndex();
    const QString before = script.pageText(index);
    if (caps.refusal(index, {before, at, removed, inserted}))
        return false;
    script.setPageText(index, QString(before).replace(at, removed, inserted));
    return true;
}

} // namespace

void PageEditCapsTest::bytesFollowThePages()
{
    ScriptModel script;
    PageEditCaps caps(script);
    const auto holds = [&] { return caps.documentBytes() == DocumentCaps::documentBytes(script.pages()); };
    QVERIFY(holds());
    script.setPages({QStringLiteral("One"), QStringLiteral("\"Two\"\n")});
    QVERIFY(holds());
    script.setCurrentPageIndex(1);
    QVERIFY(edit(script, caps, 0, 0, QStringLiteral("été \U0001F600")));
    QVERIFY(holds());
    QVERIFY(edit(script, caps, 2, 3, QStringLiteral("\t\\")));
    QVERIFY(holds());
    // A change the caps were not asked about: a director's text, another page, dictation on
    // another page.
    script.setPageText(1, QStringLiteral("Replaced from elsewhere"));
    QVERIFY(holds());
    // An edit let through and then not made, and a change of the same length made instead.
    QVERIFY(!caps.refusal(1, {script.pageText(1), 0, 1, QStringLiteral("\u00e9")}));
    script.setPageText(1, QStringLiteral("\u2029eplaced from elsewhere"));
    QVERIFY(holds());
    script.addPage();
    QVERIFY(holds());
    QVERIFY(edit(script, caps, 0, 0, QStringLiteral("Three")));
    QVERIFY(holds());
    script.deletePage(0);
    QVERIFY(holds());
    script.setCurrentPageIndex(0);
    QVERIFY(edit(script, caps, 0, 0, QStringLiteral("\u0001")));
    QVERIFY(holds());
    script.replaceDocument({QStringLiteral("Opened")}, {});
    QVERIFY(holds());
}

void PageEditCapsTest::refusalNamesThePageAndTheCap()
{
    ScriptModel script;
    PageEditCaps caps(script);
    const qint64 room = DocumentCaps::maxDocumentBytes - DocumentCaps::documentBytes({QString(), QString()});
    script.setPages({QString(int(room - 2), QLatin1Char('f')), QString()});
    script.setCurrentPageIndex(1);
    QVERIFY(edit(script, caps, 0, 0, QStringLiteral("ab")));
    QCOMPARE(caps.refusal(1, {script.pageText(1), 2, 0, QStringLiteral("c")}),
             QStringLiteral("Not added to page 2: a document can't be larger than 2 MB."));
    QCOMPARE(
        caps.refusal(0, {script.pageText(0), 0, 0, QString(int(DocumentCaps::maxParagraphCharacters), 'p')}),
        QStringLiteral("Not added to page 1: a paragraph can't be longer than 50,000 characters."));
    // What makes room is let through.
    QVERIFY(edit(script, caps, 0, 1, QString()));
    QVERIFY(edit(script, caps, 1, 0, QStringLiteral("c")));
    QCOMPARE(script.pageText(1), QStringLiteral("bc"));
}

QTEST_APPLESS_MAIN(PageEditCapsTest)
#include "tst_pageeditcaps.moc"
