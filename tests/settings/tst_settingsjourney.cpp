#include "support/AppDriver.h"

#include <cstdlib>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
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
    void sheetStaysClearOfThePreview_data();
    void sheetStaysClearOfThePreview();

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

void TestSettingsJourney::sheetStaysClearOfThePreview_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("notchWidth");
    QTest::addColumn<int>("textAreaHeight");
    QTest::newRow("100 %") << QStringLiteral("1") << 340 << 150;
    QTest::newRow("100 %, the preview wide and tall") << QStringLiteral("1") << 500 << 350;
    QTest::newRow("200 %") << QStringLiteral("2") << 340 << 150;
}

void TestSettingsJourney::sheetStaysClearOfThePreview()
{
    QFETCH(QString, scale);
    QFETCH(int, notchWidth);
    QFETCH(int, textAreaHeight);
    m_app.stop();
    APP_VERIFY(m_app, newHome());
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true},
                        {QStringLiteral("listeningMode"), QStringLiteral("classic")},
                        {QStringLiteral("notchWidth"), notchWidth},
                        {QStringLiteral("textAreaHeight"), textAreaHeight}});
    m_app.setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), scale);
    APP_VERIFY(m_app, start());
    APP_VERIFY(m_app, waitForMainWindow());
    const qulonglong main = m_app.windowId(QStringLiteral("mainWindowId"));
    const QRect windowBefore = m_app.windowGeometry(m_app.frameOf(main));
    xdotool({"windowactivate", "--sync", QString::number(main)});
    QTRY_COMPARE_WITH_TIMEOUT(m_app.windowId(QStringLiteral("activeWindowId")), main, 10000);
    xdotool({"key", "--clearmodifiers", "ctrl+comma"});
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("SettingsView"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("previewArea")).toString().isEmpty(), 10000);

    // The preview is in the program's own pixels; the X server counts the screen's.
    const int factor = scale.toInt();
    const auto previewOnScreen = [&] {
        const QStringList area =
            probe().value(QStringLiteral("previewArea")).toString().split(QLatin1Char(','));
        return area.size() == 4 ? QRect(area[0].toInt() * factor, area[1].toInt() * factor,
                                        area[2].toInt() * factor, area[3].toInt() * factor)
                                : QRect();
    };
    const auto sheetOnScreen = [&] {
        return m_app.windowGeometry(m_app.frameOf(m_app.sheet(QStringLiteral("SettingsView"))));
    };
    // Placed once the window manager has framed the sheet.
    QTRY_VERIFY2_WITH_TIMEOUT(
        !previewOnScreen().isEmpty() && !sheetOnScreen().isEmpty() &&
            !sheetOnScreen().intersects(previewOnScreen()),
        qPrintable(QStringLiteral("the sheet at %1,%2 %3x%4 under the preview at %5,%6 %7x%8")
                       .arg(sheetOnScreen().x())
                       .arg(sheetOnScreen().y())
                       .arg(sheetOnScreen().width())
                       .arg(sheetOnScreen().height())
                       .arg(previewOnScreen().x())
                       .arg(previewOnScreen().y())
                       .arg(previewOnScreen().width())
                       .arg(previewOnScreen().height())),
        10000);
    // Whole on the screen: the footer with Done is in sight.
    const QRect screen(0, 0, 1920, 1080);
    QVERIFY(screen.contains(sheetOnScreen()));
    const QString folder = qEnvironmentVariable("ORVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        m_app.run(QStringLiteral("import"),
                  {QStringLiteral("-window"), QStringLiteral("root"),
                   QDir(folder).filePath(QStringLiteral("settings-clear-of-preview-%1-%2x%3.png")
                                             .arg(scale)
                                             .arg(notchWidth)
                                             .arg(textAreaHeight))});

    // Done: the window goes back where it was (within a screen pixel of the program's own).
    const QString sheet = QString::number(m_app.sheet(QStringLiteral("SettingsView")));
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), sheet, 5000);
    // Again if the first Return came before the sheet had the keyboard.
    QVERIFY(QTest::qWaitFor(
        [&] {
            xdotool({"key", "--clearmodifiers", "Return"});
            return QTest::qWaitFor([&] { return m_app.windowId(QStringLiteral("activeWindowId")) == main; },
                                   1500);
        },
        10000));
    const auto backHome = [&] {
        const QRect now = m_app.windowGeometry(m_app.frameOf(main));
        return now.size() == windowBefore.size() && std::abs(now.x() - windowBefore.x()) < factor &&
               std::abs(now.y() - windowBefore.y()) < factor;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(backHome(), "the window did not go back", 5000);
    m_app.stop();
}

QTEST_MAIN(TestSettingsJourney)
#include "tst_settingsjourney.moc"
