#include "support/AppDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// A presenter reads from the prompter over the slides of another program, on the window managers
// people use (xfwm4 and openbox on the test command's X server): the slides going full screen after
// Start never bury the prompter, and a reading begun from a link leaves the keyboard with the
// slides. A stand-in presentation program prints the keys it gets.
class PresenterJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void prompterStaysAboveSlidesGoneFullScreen_data();
    void prompterStaysAboveSlidesGoneFullScreen();
    void linkReadingLeavesTheKeyboardWithTheSlides_data();
    void linkReadingLeavesTheKeyboardWithTheSlides();

private:
    void startApp(const QString& windowManager, const QString& look);
    // Starts the stand-in presentation program and waits until its window is on the screen;
    // m_slidesWindow and m_slidesTop then name it and the top-level that holds it.
    void showSlides(bool fullScreen);
    // The root's children, bottom to top, as the X server stacks them.
    QList<qulonglong> stackingOrder();
    // The window that has the X keyboard focus, as its top-level.
    qulonglong keyboardTopLevel();
    // The prompter's window is above the slides.
    bool prompterAbove(qulonglong slidesTopLevel);
    // Keys the slides got so far.
    QStringList slidesKeys();
    QVariantMap probe() { return m_app.probe(); }

    qulonglong topLevelOf(qulonglong window) { return m_app.topLevelOf(window); }
    bool isViewable(qulonglong window) { return m_app.isViewable(window); }

    AppDriver m_app;
    QProcess m_slides;
    qulonglong m_slidesWindow = 0;
    qulonglong m_slidesTop = 0;
    QByteArray m_slidesSaid;
};

void PresenterJourneyTest::initTestCase()
{
    APP_SKIP_IF_MISSING(AppDriver::testDesktopMissing({QStringLiteral("xfwm4"), QStringLiteral("openbox")}));
}

void PresenterJourneyTest::cleanup()
{
    if (m_slides.state() != QProcess::NotRunning) {
        m_slides.kill();
        m_slides.waitForFinished();
    }
    m_slidesSaid.clear();
    m_slidesWindow = 0;
    m_slidesTop = 0;
    m_app.stop();
}

void PresenterJourneyTest::cleanupTestCase()
{
    cleanup();
}

void PresenterJourneyTest::startApp(const QString& windowManager, const QString& look)
{
    APP_VERIFY(m_app, useTestDesktopWith(windowManager));
    APP_VERIFY(m_app, newHome());
    QFile settings(m_app.settingsFile());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Classic listening keeps the microphone out; the welcome script is the page.
    settings.write(
        ("[General]\norvale.hasSeenOnboarding=true\nlisteningMode=classic\nscrollSpeed=0.5\n" + look)
            .toUtf8());
    settings.close();
    APP_VERIFY(m_app, launch());
    QVERIFY(m_app.rootWindow());
}

void PresenterJourneyTest::showSlides(bool fullScreen)
{
    m_slides.setProcessEnvironment(m_app.environment());
    m_slides.setProcessChannelMode(QProcess::SeparateChannels);
    m_slides.start(qEnvironmentVariable("ORVALE_BINARY_DIR") +
                       QStringLiteral("/tests/app/orvale-test-slides"),
                   fullScreen ? QStringList{QStringLiteral("--fullscreen")} : QStringList{});
    QVERIFY(m_slides.waitForStarted());
    static const QRegularExpression told(QStringLiteral("window (\\d+)"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            m_slidesSaid += m_slides.readAllStandardOutput();
            m_slidesWindow = told.match(QString::fromUtf8(m_slidesSaid)).captured(1).toULongLong();
            return m_slidesWindow != 0;
        }(),
        20000);
    QTRY_VERIFY_WITH_TIMEOUT((m_slidesTop = topLevelOf(m_slidesWindow)) != 0 && isViewable(m_slidesWindow),
                             20000);
}

QList<qulonglong> PresenterJourneyTest::stackingOrder()
{
    // xwininfo lists the children from the top down.
    const QString tree =
        m_app.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "),
                                          QRegularExpression::MultilineOption);
    QList<qulonglong> order;
    for (auto it = child.globalMatch(tree.section(QStringLiteral("children:"), 1)); it.hasNext();)
        order.prepend(AppDriver::hexId(it.next().captured(1)));
    return order;
}

qulonglong PresenterJourneyTest::keyboardTopLevel()
{
    QString focus;
    if (!m_app.xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &focus))
        return 0;
    return topLevelOf(focus.trimmed().toULongLong());
}

bool PresenterJourneyTest::prompterAbove(qulonglong slidesTopLevel)
{
    const qulonglong prompter = probe().value(QStringLiteral("overlayWindowId")).toULongLong();
    const QList<qulonglong> order = stackingOrder();
    const qsizetype at = order.indexOf(prompter);
    const qsizetype slides = order.indexOf(slidesTopLevel);
    return prompter && at >= 0 && slides >= 0 && at > slides;
}

QStringList PresenterJourneyTest::slidesKeys()
{
    m_slidesSaid += m_slides.readAllStandardOutput();
    QStringList keys;
    for (const QString& line : QString::fromUtf8(m_slidesSaid).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("key ")))
            keys.append(line.mid(4));
    }
    return keys;
}

void PresenterJourneyTest::prompterStaysAboveSlidesGoneFullScreen_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<QString>("look");
    for (const QString& manager : {QStringLiteral("xfwm4"), QStringLiteral("openbox")}) {
        QTest::addRow("%s, pinned", qPrintable(manager)) << manager << QStringLiteral("overlayMode=pinned\n");
        QTest::addRow("%s, floating", qPrintable(manager))
            << manager << QStringLiteral("overlayMode=floating\n");
        QTest::addRow("%s, following the pointer", qPrintable(manager))
            << manager << QStringLiteral("overlayMode=floating\nfollowCursorWhenUndocked=true\n");
    }
}

void PresenterJourneyTest::prompterStaysAboveSlidesGoneFullScreen()
{
    QFETCH(QString, windowManager);
    QFETCH(QString, look);
    startApp(windowManager, look);
    if (QTest::currentTestFailed())
        return;
    // Start in the main window: a reading shown.
    QString where;
    QTRY_VERIFY_WITH_TIMEOUT(!(where = probe()
                                           .value(QStringLiteral("mainWindowButtons"))
                                           .toMap()
                                           .value(QStringLiteral("Start Reading"))
                                           .toString())
                                  .isEmpty(),
                             20000);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("ContentView"), 20000);
    APP_VERIFY(m_app, click({where.section(QLatin1Char(','), 0, 0).toInt(),
                             where.section(QLatin1Char(','), 1).toInt()}));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.prompterGeometry().isValid(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);

    // A moment later the slides go full screen, and the presenter works in them. (In its first
    // second the prompter takes back a keyboard that the window manager hands on from the hidden
    // main window.)
    QTest::qWait(1200);
    showSlides(true);
    if (QTest::currentTestFailed())
        return;
    const qulonglong slides = m_slidesWindow;
    const qulonglong slidesTop = m_slidesTop;
    QElapsedTimer sinceMapped;
    sinceMapped.start();
    QVERIFY(QTest::qWaitFor([&] { return prompterAbove(slidesTop); }, 1000));
    const qint64 raisedAfter = sinceMapped.elapsed();
    QVERIFY2(raisedAfter <= 1000,
             qPrintable(QStringLiteral("above the slides after %1 ms").arg(raisedAfter)));
    // The slides fill the screen.
    const QRect screen = m_app.windowGeometry(slides);
    QVERIFY2(screen.width() >= 1000 && screen.x() == 0 && screen.y() == 0,
             qPrintable(QStringLiteral("slides at %1,%2 %3x%4")
                            .arg(screen.x())
                            .arg(screen.y())
                            .arg(screen.width())
                            .arg(screen.height())));

    // The presenter clicks into the slides (the manager raises them again) and pages on.
    APP_VERIFY(m_app, xdotool({QStringLiteral("windowactivate"), QString::number(slides)}));
    QTRY_COMPARE_WITH_TIMEOUT(keyboardTopLevel(), slidesTop, 10000);
    APP_VERIFY(m_app, key(QStringLiteral("Right")));
    QTRY_COMPARE_WITH_TIMEOUT(slidesKeys(), QStringList{QStringLiteral("Right")}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(prompterAbove(slidesTop), 1000);
    QCOMPARE(keyboardTopLevel(), slidesTop);
    QVERIFY(probe().value(QStringLiteral("overlayVisible")).toBool());
    QVERIFY(isViewable(probe().value(QStringLiteral("overlayWindowId")).toULongLong()));

    // A click on the plate, and Esc closes the prompter as before; the look that follows the
    // pointer lets clicks through and closes with its stop button, centred at the top of the screen.
    if (!look.contains(QLatin1String("followCursorWhenUndocked=true"))) {
        APP_VERIFY(m_app, closePrompter());
        return;
    }
    APP_VERIFY(m_app, click({screen.center().x(), 8 + 18}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayVisible")).toBool(), 5000);
}

void PresenterJourneyTest::linkReadingLeavesTheKeyboardWithTheSlides_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<QString>("look");
    for (const QString& manager : {QStringLiteral("xfwm4"), QStringLiteral("openbox")}) {
        QTest::addRow("%s, pinned", qPrintable(manager)) << manager << QStringLiteral("overlayMode=pinned\n");
        QTest::addRow("%s, floating", qPrintable(manager))
            << manager << QStringLiteral("overlayMode=floating\n");
        QTest::addRow("%s, full screen", qPrintable(manager))
            << manager << QStringLiteral("overlayMode=fullscreen\n");
    }
}

void PresenterJourneyTest::linkReadingLeavesTheKeyboardWithTheSlides()
{
    QFETCH(QString, windowManager);
    QFETCH(QString, look);
    startApp(windowManager, look);
    if (QTest::currentTestFailed())
        return;
    showSlides(false);
    if (QTest::currentTestFailed())
        return;
    const qulonglong slides = m_slidesWindow;
    const qulonglong slidesTop = m_slidesTop;
    APP_VERIFY(m_app, xdotool({QStringLiteral("windowactivate"), QString::number(slides)}));
    QTRY_COMPARE_WITH_TIMEOUT(keyboardTopLevel(), slidesTop, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString().isEmpty(), 10000);

    // A link from another program starts a reading.
    APP_VERIFY(m_app, launchAgain({QStringLiteral("orvale://read?text=Good%20evening%20and%20welcome")}));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.prompterGeometry().isValid(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(isViewable(probe().value(QStringLiteral("overlayWindowId")).toULongLong()),
                             10000);

    // The presenter's next keys go on reaching the slides, through the moments the prompter
    // settles in.
    QStringList sent;
    for (int i = 0; i < 4; ++i) {
        APP_VERIFY(m_app, key(QStringLiteral("Right")));
        sent.append(QStringLiteral("Right"));
        QTRY_COMPARE_WITH_TIMEOUT(slidesKeys(), sent, 5000);
        QCOMPARE(keyboardTopLevel(), slidesTop);
        QTest::qWait(400);
    }
    QVERIFY(probe().value(QStringLiteral("overlayVisible")).toBool());
    QCOMPARE(probe().value(QStringLiteral("activeWindowClass")).toString(), QString());

    // Esc works after a click on the plate, as before.
    APP_VERIFY(m_app, closePrompter());
}

QTEST_MAIN(PresenterJourneyTest)
#include "tst_presenterjourney.moc"
