#include "support/AppDriver.h"

#include <QSettings>
#include <QTest>

// The real application under a window manager, driven by xdotool as a person would: open the
// settings sheet with Ctrl+comma, choose the largest text size, close the sheet with Return,
// then read a text and see the prompter use that size.
class TestSettingsJourney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fontSizeChosenInTheSheetReachesTheNextReading();

private:
    QVariantMap probe() { return m_app.probe(); }
    // A window's X id from the probe, as xdotool takes it; "0" while it is not on the screen.
    QString windowId(const QString& key) { return QString::number(m_app.windowId(key)); }
    QString xdotool(const QStringList& arguments)
    {
        QString output;
        m_app.xdotool(arguments, &output, 15000);
        return output;
    }

    AppDriver m_app;
};

void TestSettingsJourney::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled(
            {QStringLiteral("openbox"), QStringLiteral("xdotool"), QStringLiteral("xprop")}, &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, useTestDesktop());
    APP_VERIFY(m_app, newHome());
    // The onboarding sheet would stand in front of the main window; classic listening keeps the
    // microphone out of the reading.
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true},
                        {QStringLiteral("listeningMode"), QStringLiteral("classic")}});
    APP_VERIFY(m_app, start());
    APP_VERIFY(m_app, waitForMainWindow());
}

void TestSettingsJourney::cleanupTestCase()
{
    m_app.stop();
}

void TestSettingsJourney::fontSizeChosenInTheSheetReachesTheNextReading()
{
    QString main;
    QTRY_VERIFY_WITH_TIMEOUT((main = windowId(QStringLiteral("mainWindowId"))) != QLatin1String("0"), 10000);
    QCOMPARE(xdotool({"getwindowname", main}), QStringLiteral("Untitled \u2014 orvale"));
    xdotool({"windowactivate", "--sync", main});
    QTRY_COMPARE_WITH_TIMEOUT(windowId(QStringLiteral("activeWindowId")), main, 10000);
    xdotool({"key", "--clearmodifiers", "ctrl+comma"});
    // The sheet is modal, so it is the active window once it is up.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("SettingsView"), 10000);
    QString sheet;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = windowId(QStringLiteral("activeWindowId"))) != QLatin1String("0"),
                             5000);
    QCOMPARE(xdotool({"getwindowname", sheet}), QStringLiteral("Settings"));
    QVERIFY(m_app.waitFor([](const QVariantMap& state) {
        return state.value(QStringLiteral("sheetPages")).toMap().value(QStringLiteral("SettingsView")) ==
               QLatin1String("AppearancePage");
    }));

    // The sheet opens on Appearance; the fourth size card ("XL") sits at the right end of the
    // second row of cards: sidebar 156, page padding 16, four cards 72 wide and 8 apart.
    xdotool({"mousemove", "--window", sheet, "448", "184"});
    xdotool({"click", "1"});
    const QString file = m_app.settingsFile();
    const auto stored = [&file] {
        return QSettings(file, QSettings::IniFormat).value(QStringLiteral("fontSizePreset")).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QStringLiteral("xl"), 5000);

    // Return reaches Done wherever the focus is.
    xdotool({"key", "--window", sheet, "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(windowId(QStringLiteral("activeWindowId")), main, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), main, 5000);
    QCOMPARE(stored(), QStringLiteral("xl"));

    // The next reading draws its text at the chosen size (24 points, set as pixels).
    APP_VERIFY(m_app, launchAgain({QStringLiteral("orvale://read?text=Settings%20reach%20the%20prompter")}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              QStringList({"Settings", "reach", "the", "prompter"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayTextPixelSize")).toInt(), 24, 5000);
}

QTEST_MAIN(TestSettingsJourney)
#include "tst_settingsjourney.moc"
