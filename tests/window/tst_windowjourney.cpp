#include "support/AppDriver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <QUrl>

// The main window and its sheets as a person meets them on the real program: an X server of
// the test's own with openbox, a private session bus, keys from xdotool. The program's state
// is read through its test probe; what lies on the screen is read from the X server.
class WindowJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowComesBackWhereItWasWithItsSheet();
    void shortcutsAndCloseButtonReachPastTheSettingsSheet();
    void quitFromTheOnboardingSheet();

private:
    void startApp();
    qulonglong mainWindow() { return m_app.windowId(QStringLiteral("mainWindowId")); }
    qulonglong settingsSheet() { return m_app.sheet(QStringLiteral("SettingsView")); }
    QRect windowGeometry(qulonglong window) { return m_app.windowGeometry(window); }
    // A click on the close button of the window's frame.
    void pressCloseButton(qulonglong window);
    void typeIntoScript(const QString& text);
    void quitThroughDiscard();

    AppDriver m_app;
};

void WindowJourneyTest::initTestCase()
{
    APP_SKIP_IF_MISSING(AppDriver::ownDesktopMissing());
    APP_VERIFY(m_app, startOwnDesktop());
}

void WindowJourneyTest::init()
{
    APP_VERIFY(m_app, newHome());
}

void WindowJourneyTest::cleanup()
{
    m_app.stop();
}

void WindowJourneyTest::startApp()
{
    APP_VERIFY(m_app, launch());
}

void WindowJourneyTest::pressCloseButton(qulonglong window)
{
    // The window manager's frame is the window's parent; its close button is the last one on
    // the right of the title bar.
    const qulonglong frame = m_app.frameOf(window);
    QVERIFY(frame);
    const QRect outer = windowGeometry(frame);
    QVERIFY(outer.isValid());
    QVERIFY(m_app.click({outer.right() - 11, outer.top() + 8}));
}

void WindowJourneyTest::typeIntoScript(const QString& text)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
    QVERIFY(m_app.type(text));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.probe(QStringLiteral("pages")).toStringList().value(0).contains(text.trimmed()), 10000);
}

void WindowJourneyTest::quitThroughDiscard()
{
    APP_VERIFY(m_app, discardUnsavedChanges());
    APP_VERIFY(m_app, waitForCleanExit());
}

void WindowJourneyTest::windowComesBackWhereItWasWithItsSheet()
{
    m_app.seedSettings(AppDriver::returningUser());
    startApp();
    // Keys reach the window once the window manager has given it the focus, which it does a
    // moment after it shows the window.
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    const qulonglong window = mainWindow();
    // Somewhere the window manager would not choose by itself.
    QVERIFY(m_app.xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("700"),
                           QStringLiteral("460")}));
    QVERIFY(m_app.xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("150"),
                           QStringLiteral("110")}));
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(window).size(), QSize(700, 460), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(windowGeometry(window).topLeft().x() >= 150, 10000);

    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("SettingsView")));
    // With its sheet the window steps below the settings' live preview; there both come back.
    const auto clearOfPreview = [&] {
        const QStringList area =
            m_app.probe().value(QStringLiteral("previewArea")).toString().split(QLatin1Char(','));
        return area.size() == 4 &&
               !windowGeometry(settingsSheet())
                    .intersects(QRect(area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt()));
    };
    QTRY_VERIFY_WITH_TIMEOUT(clearOfPreview(), 10000);
    const QRect before = windowGeometry(window);
    const QRect sheetBefore = windowGeometry(settingsSheet());
    QVERIFY2(before.contains(sheetBefore.center()), "the sheet does not sit on its window");

    // A reading from a link hides the window; Esc ends it.
    APP_VERIFY(
        m_app,
        launchAgain({QStringLiteral("orvale://read?text=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("A short reading.")))}));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
    QVERIFY(settingsSheet() == 0);
    // The prompter takes the keyboard once clicked, at its top edge where nothing reacts.
    const QRect overlay =
        windowGeometry(m_app.probe().value(QStringLiteral("overlayWindowId")).toULongLong());
    QVERIFY(overlay.isValid());
    QVERIFY(m_app.xdotool({QStringLiteral("mousemove"), QString::number(overlay.center().x()),
                           QString::number(overlay.top() + 3)}));
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_app.xdotool({QStringLiteral("click"), QStringLiteral("1")});
            m_app.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            return QTest::qWaitFor(
                [&] { return !m_app.probe().value(QStringLiteral("overlayVisible")).toBool(); }, 500);
        },
        10000));
    // Back from the desktop's launcher, if the end of the reading did not bring it already.
    if (!QTest::qWaitFor([&] { return m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool(); },
                         2000))
        APP_VERIFY(m_app, launchAgain({}));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(window), before, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(settingsSheet()), sheetBefore, 5000);
}

void WindowJourneyTest::shortcutsAndCloseButtonReachPastTheSettingsSheet()
{
    m_app.seedSettings(AppDriver::returningUser());
    startApp();
    typeIntoScript(QStringLiteral("Unsaved "));
    const auto openSettings = [this] {
        QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
        QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("SettingsView")));
    };

    // The window's close button closes the sheet and asks about the unsaved script.
    openSettings();
    pressCloseButton(mainWindow());
    QVERIFY2(m_app.clickModalButton(QStringLiteral("Cancel")),
             "the close button did nothing behind the sheet");
    QTRY_COMPARE_WITH_TIMEOUT(settingsSheet(), 0ull, 10000);
    QVERIFY(m_app.process().state() == QProcess::Running);

    // Ctrl+S behind the sheet asks where to save.
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    openSettings();
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    QVERIFY2(m_app.waitForActiveWindow(QStringLiteral("QFileDialog")), "Ctrl+S did nothing behind the sheet");
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // The focus goes back to one of the program's windows; until it has, a key goes nowhere.
    QVERIFY(m_app.waitFor([](const QVariantMap& state) {
        const QString active = state.value(QStringLiteral("activeWindowClass")).toString();
        return !active.isEmpty() && active != QLatin1String("QFileDialog");
    }));
    QVERIFY(settingsSheet() != 0);

    // Ctrl+Q likewise, and Discard ends the program.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    quitThroughDiscard();
}

void WindowJourneyTest::quitFromTheOnboardingSheet()
{
    startApp();
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("onboardingVisible")).toBool(), 20000);
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QDialog")));
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    // The welcome script may count as unsaved work; then the question comes first.
    QElapsedTimer clock;
    clock.start();
    while (m_app.process().state() == QProcess::Running && clock.elapsed() < 10000) {
        if (m_app.probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard"))) {
            quitThroughDiscard();
            return;
        }
        m_app.process().waitForFinished(100);
    }
    QVERIFY2(m_app.process().state() == QProcess::NotRunning,
             "Ctrl+Q did nothing behind the onboarding sheet");
    QCOMPARE(m_app.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(WindowJourneyTest)
#include "tst_windowjourney.moc"
