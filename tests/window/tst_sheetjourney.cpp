#include "support/AppDriver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

// The sheets of the main window on the window managers people use (xfwm4 and openbox on the test
// command's X server): the first-start onboarding and the settings sheet open centred on the main
// window, as its transients, and Esc reaches the settings sheet after a click on the main window
// behind it.
class SheetJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void onboardingOpensCentredOnTheMainWindow_data() { managers(); }
    void onboardingOpensCentredOnTheMainWindow();
    void escReachesTheSettingsSheetAfterAClickOnTheWindow_data() { managers(); }
    void escReachesTheSettingsSheetAfterAClickOnTheWindow();

private:
    void managers();
    void startApp(bool seenOnboarding);
    // The window manager's frame around the window, on the screen.
    QRect frameGeometry(qulonglong window);
    // Centred on the main window's frame, within a few pixels, and the main window's transient.
    bool centredOnMainWindow(qulonglong sheet);
    qulonglong transientFor(qulonglong window);
    bool isViewable(qulonglong window) { return m_app.isViewable(window); }
    QVariantMap probe() { return m_app.probe(); }

    AppDriver m_app;
    QString m_seen;
};

void SheetJourneyTest::initTestCase()
{
    APP_SKIP_IF_MISSING(AppDriver::testDesktopMissing({QStringLiteral("xfwm4"), QStringLiteral("openbox")}));
}

void SheetJourneyTest::managers()
{
    QTest::addColumn<QString>("windowManager");
    for (const char* manager : {"xfwm4", "openbox"})
        QTest::newRow(manager) << QString::fromLatin1(manager);
}

void SheetJourneyTest::cleanup()
{
    m_app.stop();
}

void SheetJourneyTest::startApp(bool seenOnboarding)
{
    QFETCH(QString, windowManager);
    APP_VERIFY(m_app, useTestDesktopWith(windowManager));
    APP_VERIFY(m_app, newHome());
    if (seenOnboarding) {
        QFile settings(m_app.settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\norvale.hasSeenOnboarding=true\n");
    }
    APP_VERIFY(m_app, launch());
}

QRect SheetJourneyTest::frameGeometry(qulonglong window)
{
    // The frame is the child of the root that holds the window.
    if (const qulonglong frame = m_app.topLevelOf(window))
        window = frame;
    const QString info =
        m_app.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto value = [&info](const char* name) {
        const QRegularExpression line(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

qulonglong SheetJourneyTest::transientFor(qulonglong window)
{
    const QString said = m_app.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                             QStringLiteral("WM_TRANSIENT_FOR")});
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    return AppDriver::hexId(id.match(said).captured(1));
}

bool SheetJourneyTest::centredOnMainWindow(qulonglong sheet)
{
    const qulonglong main = m_app.windowId(QStringLiteral("mainWindowId"));
    if (!isViewable(sheet) || !main)
        return false;
    const QRect window = frameGeometry(main);
    const QRect frame = frameGeometry(sheet);
    const QPoint off = frame.center() - window.center();
    m_seen =
        QStringLiteral("sheet frame %1,%2 %3x%4 on window frame %5,%6 %7x%8, transient for %9 (window %10)")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(window.x())
            .arg(window.y())
            .arg(window.width())
            .arg(window.height())
            .arg(transientFor(sheet))
            .arg(main);
    return std::abs(off.x()) <= 3 && std::abs(off.y()) <= 3 && transientFor(sheet) == main;
}

void SheetJourneyTest::onboardingOpensCentredOnTheMainWindow()
{
    startApp(false);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("onboardingVisible")).toBool(), 20000);
    qulonglong sheet = 0;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = m_app.sheet(QStringLiteral("QDialog"))) != 0, 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(centredOnMainWindow(sheet), qPrintable(m_seen), 5000);
    // And it stays there.
    QTest::qWait(500);
    QVERIFY2(centredOnMainWindow(sheet), qPrintable(m_seen));
}

void SheetJourneyTest::escReachesTheSettingsSheetAfterAClickOnTheWindow()
{
    startApp(true);
    if (QTest::currentTestFailed())
        return;
    const qulonglong main = m_app.windowId(QStringLiteral("mainWindowId"));
    APP_VERIFY(m_app, xdotool({QStringLiteral("windowactivate"), QString::number(main)}));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    APP_VERIFY(m_app, key(QStringLiteral("ctrl+comma")));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("SettingsView")));
    qulonglong sheet = 0;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = m_app.sheet(QStringLiteral("SettingsView"))) != 0, 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(centredOnMainWindow(sheet), qPrintable(m_seen), 5000);

    // A click on the main window beside the sheet, then Esc.
    const QRect window = frameGeometry(main);
    const QRect frame = frameGeometry(sheet);
    const QPoint origin = m_app.windowOrigin(main);
    QPoint beside(origin.x() + 8, window.center().y());
    QVERIFY2(!frame.contains(beside), qPrintable(m_seen));
    APP_VERIFY(m_app, click(beside));
    // Whatever the manager did with the click, the keyboard is the sheet's once it has settled.
    QString focus;
    QTRY_VERIFY2_WITH_TIMEOUT(
        m_app.xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &focus) &&
            focus.trimmed().toULongLong() == sheet,
        qPrintable(
            QStringLiteral("the keyboard is in window %1, the sheet is %2").arg(focus.trimmed()).arg(sheet)),
        5000);
    APP_VERIFY(m_app, key(QStringLiteral("Escape")));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.sheet(QStringLiteral("SettingsView")), qulonglong(0), 5000);
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
}

QTEST_GUILESS_MAIN(SheetJourneyTest)
#include "tst_sheetjourney.moc"
