#include "support/AppDriver.h"

#include "orvale/core/DocumentCaps.h"
#include "orvale/core/DocumentFormat.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

// The script editor as a person meets it on the real program: what the clipboard and the
// primary selection hold when the program that filled them has gone, and a paste the document
// could not hold. An X server of the test's own with openbox, keys and clicks from xdotool, the
// program's state read through its test probe.
class EditorJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pasteAfterTheCopyingProgramEnded_data();
    void pasteAfterTheCopyingProgramEnded();
    void pastePastTheParagraphCap();

private:
    void startApp();
    void waitForEditor();
    QString firstPage() { return m_app.probe(QStringLiteral("pages")).toStringList().value(0); }
    // Types a marker after what the keys before it did, and waits until the page holds it: the
    // program has handled those keys and lives.
    bool typeMarker(const QString& marker);
    const char* lostKeys()
    {
        return m_app.process().state() == QProcess::Running ? "the keys did not reach the page"
                                                            : "the program ended";
    }
    void middleClickInEditor();
    void openDocument(const QString& path, const QStringList& pages);

    AppDriver m_app;
};

void EditorJourneyTest::initTestCase()
{
    APP_SKIP_IF_MISSING(AppDriver::ownDesktopMissing());
    APP_VERIFY(m_app, startOwnDesktop());
}

void EditorJourneyTest::init()
{
    APP_VERIFY(m_app, newHome());
    m_app.seedSettings(AppDriver::returningUser());
}

void EditorJourneyTest::cleanup()
{
    m_app.stop();
}

void EditorJourneyTest::startApp()
{
    APP_VERIFY(m_app, launch());
}

void EditorJourneyTest::waitForEditor()
{
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
}

bool EditorJourneyTest::typeMarker(const QString& marker)
{
    if (!m_app.type(marker))
        return false;
    return m_app.waitFor(
        [&](const QVariantMap& state) {
            return state.value(QStringLiteral("pages")).toStringList().value(0).contains(marker);
        },
        15000);
}

void EditorJourneyTest::middleClickInEditor()
{
    // The editor fills the window's right part.
    const QRect window = m_app.windowGeometry(m_app.windowId(QStringLiteral("mainWindowId")));
    QVERIFY(window.isValid());
    QVERIFY(
        m_app.xdotool({QStringLiteral("mousemove"), QString::number(window.left() + window.width() * 3 / 4),
                       QString::number(window.top() + window.height() / 2)}));
    QVERIFY(m_app.xdotool({QStringLiteral("click"), QStringLiteral("2")}));
}

void EditorJourneyTest::pasteAfterTheCopyingProgramEnded_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("quit") << QStringLiteral("quit");
    QTest::newRow("terminated") << QStringLiteral("term");
    QTest::newRow("killed") << QStringLiteral("kill");
}

void EditorJourneyTest::pasteAfterTheCopyingProgramEnded()
{
    QFETCH(QString, end);
    startApp();
    waitForEditor();
    const QString welcome = firstPage();
    QVERIFY(!welcome.isEmpty());
    // Everything selected (the primary selection) and copied (the clipboard), both this
    // program's until it ends.
    QVERIFY(m_app.key(QStringLiteral("ctrl+a")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+c")));
    QVERIFY2(typeMarker(QStringLiteral("Q")), lostKeys());
    if (end == QLatin1String("quit")) {
        QVERIFY(m_app.key(QStringLiteral("ctrl+q")));
        APP_VERIFY(m_app, discardUnsavedChanges());
        APP_VERIFY(m_app, waitForCleanExit(10000));
    } else {
        ::kill(pid_t(m_app.process().processId()), end == QLatin1String("kill") ? SIGKILL : SIGTERM);
        QVERIFY(m_app.process().waitForFinished(10000));
    }

    startApp();
    waitForEditor();
    const QString fresh = firstPage();
    QCOMPARE(fresh, welcome);
    // Nobody holds the clipboard now: the paste brings nothing, or the text where a clipboard
    // keeper on the desktop held on to it.
    QVERIFY(m_app.key(QStringLiteral("ctrl+End")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+v")));
    QVERIFY2(typeMarker(QStringLiteral("V")), lostKeys());
    QVERIFY2(firstPage() == welcome + QStringLiteral("V") ||
                 firstPage() == welcome + welcome + QStringLiteral("V"),
             qPrintable(firstPage().right(40)));
    // Nor the primary selection: a middle click brings nothing either.
    const QString beforeClick = firstPage();
    middleClickInEditor();
    QVERIFY2(typeMarker(QStringLiteral("M")), lostKeys());
    QString clicked = firstPage();
    QCOMPARE(clicked.remove(QLatin1Char('M')), beforeClick);

    // With its owner living, the primary selection is pasted by the middle button.
    QVERIFY(m_app.key(QStringLiteral("ctrl+a")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+End")));
    const QString selected = firstPage();
    middleClickInEditor();
    QTRY_COMPARE_WITH_TIMEOUT(firstPage().size(), 2 * selected.size(), 10000);
    QCOMPARE(m_app.process().state(), QProcess::Running);
}

void EditorJourneyTest::openDocument(const QString& path, const QStringList& pages)
{
    // As from the file manager; the untouched welcome script may still ask first.
    APP_VERIFY(m_app, launchAgain({path}));
    QVERIFY(m_app.waitFor(
        [&](const QVariantMap& state) {
            if (state.value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")))
                m_app.discardUnsavedChanges();
            return state.value(QStringLiteral("pages")).toStringList() == pages;
        },
        30000));
}

void EditorJourneyTest::pastePastTheParagraphCap()
{
    // One paragraph a little short of the cap: copied and pasted after itself it would pass it.
    const QString path = m_app.homeFile(QStringLiteral("long.orvale"));
    const QString paragraph(int(DocumentCaps::maxParagraphCharacters - 10), QLatin1Char('w'));
    const QStringList pages{paragraph};
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DocumentFormat::encode(pages));
    }
    startApp();
    openDocument(path, pages);
    waitForEditor();

    QVERIFY(m_app.key(QStringLiteral("ctrl+End")));
    QVERIFY2(typeMarker(QStringLiteral("ab")), lostKeys());
    const QStringList typed{pages.first() + QStringLiteral("ab")};
    QVERIFY(m_app.key(QStringLiteral("ctrl+a")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+c")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+End")));
    QVERIFY(m_app.key(QStringLiteral("ctrl+v")));
    // Refused as a field at its maximum length refuses: the page as it was, and a message that
    // names the cap and the page, with no dialog in the way.
    QVERIFY2(m_app.waitFor(
                 [](const QVariantMap& state) {
                     return !state.value(QStringLiteral("editNotice")).toString().isEmpty();
                 },
                 15000),
             "no message came");
    QCOMPARE(m_app.probe(QStringLiteral("editNotice")).toString(),
             QStringLiteral("Not added to page 1: a paragraph can't be longer than 50,000 characters."));
    QCOMPARE(m_app.probe(QStringLiteral("pages")).toStringList(), typed);
    QVERIFY(m_app.probe(QStringLiteral("modalButtons")).toMap().isEmpty());
    QCOMPARE(m_app.probe(QStringLiteral("focusClass")).toString(), QStringLiteral("HighlightingTextEditor"));

    // Save writes it, and the file opens again.
    QVERIFY(m_app.key(QStringLiteral("ctrl+s")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_app.probe(QStringLiteral("unsaved")).toBool(), 10000);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(DocumentFormat::decode(saved.readAll()), std::optional<QStringList>(typed));
    m_app.stop();
    startApp();
    openDocument(path, typed);
}

QTEST_MAIN(EditorJourneyTest)
#include "tst_editorjourney.moc"
