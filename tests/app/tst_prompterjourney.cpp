#include "remote/RemoteTestSupport.h"
#include "support/AppDriver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <optional>

// The prompter as a person meets it on the real program: an X server of the test's own with a
// window manager, a private session bus, keys and clicks from xdotool. Where the reading word
// is drawn and comes to rest is read through the program's test probe; screenshots go to
// ORVALE_SCREENSHOT_DIR when it is set.
class PrompterJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void escRightAfterStartClosesThePrompter_data();
    void escRightAfterStartClosesThePrompter();
    void pickerThenEscKeepsTheReadingWordInView();
    void clockIsSeenWholeInThePinnedPrompter_data();
    void clockIsSeenWholeInThePinnedPrompter();
    void directorReadingHasNoPageButtonAndKeepsThePlaceOnAnEdit();

private:
    struct Panel {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    void writeSettings(const QString& lines);
    void startApp(const QStringList& pages);
    QVariantMap probe() { return m_app.probe(); }
    bool xdotool(const QStringList& arguments, QString* output = nullptr)
    {
        return m_app.xdotool(arguments, output);
    }
    void clickMainButton(const QString& name);
    std::optional<Panel> pinnedPanel();
    // The reading word comes to rest inside the text area.
    bool readingWordInView();
    // What readingWordInView() saw last.
    QString m_readingWordSeen;
    void screenshot(const QString& name);

    AppDriver m_app;
};

namespace {

// A page of many lines, so that the reading soon goes far below the first ones.
QString longPage()
{
    QStringList words;
    for (int i = 0; i < 240; ++i)
        words << QStringLiteral("harbour%1").arg(i);
    return words.join(QLatin1Char(' '));
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

} // namespace

void PrompterJourneyTest::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                    QStringLiteral("xdotool"), QStringLiteral("xprop"),
                                    QStringLiteral("dbus-daemon"), QStringLiteral("xev")},
                                   &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, startOwnDesktop());
}

void PrompterJourneyTest::init()
{
    APP_VERIFY(m_app, newHome());
}

void PrompterJourneyTest::cleanup()
{
    m_app.stop();
}

void PrompterJourneyTest::writeSettings(const QString& lines)
{
    QFile settings(m_app.settingsFile());
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(("[General]\norvale.hasSeenOnboarding=true\n" + lines).toUtf8());
}

void PrompterJourneyTest::startApp(const QStringList& pages)
{
    const QString document = m_app.homeFile(QStringLiteral("talk.orvale"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringList quoted;
        for (const QString& page : pages)
            quoted << QLatin1Char('"') + page + QLatin1Char('"');
        file.write((QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8());
    }
    APP_VERIFY(m_app, start({document}));
    APP_VERIFY(m_app, waitForMainWindow());
    // The document takes the place of the untouched welcome script without a question.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), pages, 10000);
}

void PrompterJourneyTest::clickMainButton(const QString& name)
{
    // Its place is known once the window manager has placed and focused the window.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("ContentView"), 20000);
    QString where;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(where = probe().value(QStringLiteral("mainWindowButtons")).toMap().value(name).toString())
             .isEmpty(),
        10000);
    const QStringList xy = where.split(QLatin1Char(','));
    QCOMPARE(xy.size(), 2);
    QVERIFY(xdotool(
        {QStringLiteral("mousemove"), xy.at(0), xy.at(1), QStringLiteral("click"), QStringLiteral("1")}));
}

std::optional<PrompterJourneyTest::Panel> PrompterJourneyTest::pinnedPanel()
{
    // The pinned prompter hangs from the top edge of the screen; the main window does not.
    const QRect frame = m_app.prompterGeometry();
    if (frame.y() == 0 && frame.height() > 60 && frame.height() < 400)
        return Panel{.x = frame.x(), .y = frame.y(), .width = frame.width(), .height = frame.height()};
    return std::nullopt;
}

bool PrompterJourneyTest::readingWordInView()
{
    const QVariantMap state = probe();
    // Where the word comes to rest, not where it is drawn this instant: in a fast timed reading
    // the drawn text trails every step of the place by its animation, for a moment into the faded
    // bottom edge.
    const double y = state.value(QStringLiteral("overlayReadingWordRestY")).toDouble();
    const double height = state.value(QStringLiteral("overlayTextHeight")).toDouble();
    m_readingWordSeen = QStringLiteral("word %1 comes to rest at %2 of %3 (drawn at %4), text shown: %5")
                            .arg(state.value(QStringLiteral("overlayReadingWord")).toLongLong())
                            .arg(y)
                            .arg(height)
                            .arg(state.value(QStringLiteral("overlayReadingWordY")).toDouble())
                            .arg(state.value(QStringLiteral("overlayTextVisible")).toBool());
    if (!state.value(QStringLiteral("overlayTextVisible")).toBool())
        return false;
    // Inside the text area, clear of the faded edges.
    return y > 0.05 * height && y < 0.95 * height;
}

void PrompterJourneyTest::screenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("ORVALE_SCREENSHOT_DIR");
    if (folder.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        return;
    m_app.run(QStringLiteral("import"),
              {QStringLiteral("-window"), QStringLiteral("root"), QDir(folder).filePath(name + ".png")});
}

void PrompterJourneyTest::escRightAfterStartClosesThePrompter_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("pinned") << QStringLiteral("overlayMode=pinned\n");
    QTest::newRow("floating") << QStringLiteral("overlayMode=floating\n");
    QTest::newRow("following the pointer")
        << QStringLiteral("overlayMode=floating\nfollowCursorWhenUndocked=true\n");
    QTest::newRow("full screen") << QStringLiteral("overlayMode=fullscreen\n");
}

void PrompterJourneyTest::escRightAfterStartClosesThePrompter()
{
    QFETCH(QString, look);
    writeSettings(QStringLiteral("listeningMode=classic\nscrollSpeed=0.5\n") + look);
    startApp({QStringLiteral("The keeper climbed the stairs every night.")});
    clickMainButton(QStringLiteral("Start Reading"));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);
    // On the screen: the program's only viewable windows are the prompter's.
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        !probe().value(QStringLiteral("mainWindowVisible")).toBool() &&
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(m_app.process().processId())},
                    &shown) &&
            !shown.isEmpty(),
        10000);
    // No click on the prompter first.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayVisible")).toBool(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 5000);

    // With the prompter gone, another program gets its Esc.
    QProcess other;
    other.setProcessEnvironment(m_app.environment());
    other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("escwitness"),
                                        QStringLiteral("-event"), QStringLiteral("keyboard")});
    QVERIFY(other.waitForStarted());
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^escwitness$")},
                                     &window) &&
                                 !window.isEmpty(),
                             10000);
    window = window.section(QLatin1Char('\n'), 0, 0);
    QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen += other.readAllStandardOutput()).contains("(keysym 0xff1b, Escape)"),
                             5000);
    stopProcess(other);
}

void PrompterJourneyTest::pickerThenEscKeepsTheReadingWordInView()
{
    // Timed reading, fast, so the place is soon many lines down the page.
    writeSettings(QStringLiteral("listeningMode=classic\nscrollSpeed=12\noverlayMode=pinned\n"));
    startApp({longPage(), QStringLiteral("The second page.")});
    clickMainButton(QStringLiteral("Start Reading"));
    std::optional<Panel> panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = pinnedPanel()).has_value(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayReadingWord")).toLongLong() >= 40, 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(readingWordInView(), qPrintable(m_readingWordSeen), 2000);

    // Hold the page button (third from the right in the bottom bar) for 0.8 s: the picker.
    const QString x = QString::number(panel->x + panel->width - 104);
    const QString y = QString::number(panel->y + panel->height - 22);
    QVERIFY(xdotool({QStringLiteral("mousemove"), x, y, QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(800);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayShowPagePicker")).toBool(), 5000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayShowPagePicker")).toBool(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(readingWordInView(), qPrintable(m_readingWordSeen), 2000);
    // And it stays with the reading.
    QTest::qWait(1500);
    QTRY_VERIFY2_WITH_TIMEOUT(readingWordInView(), qPrintable(m_readingWordSeen), 2000);
    screenshot(QStringLiteral("prompter-after-picker"));
}

void PrompterJourneyTest::clockIsSeenWholeInThePinnedPrompter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("classic") << QStringLiteral("classic");
    QTest::newRow("word tracking") << QStringLiteral("wordTracking");
}

void PrompterJourneyTest::clockIsSeenWholeInThePinnedPrompter()
{
    QFETCH(QString, mode);
    // Transparency off, as it starts; no panel at the top of this screen.
    writeSettings(QStringLiteral("listeningMode=%1\nscrollSpeed=0.5\noverlayMode=pinned\n").arg(mode));
    startApp({QStringLiteral("The keeper climbed the stairs every night and lit the lamp.")});
    clickMainButton(QStringLiteral("Start Reading"));
    std::optional<Panel> panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = pinnedPanel()).has_value(), 10000);
    const auto rect = [this](const char* key) {
        const QStringList parts = probe().value(QString::fromLatin1(key)).toString().split(QLatin1Char(','));
        return parts.size() == 4
                   ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                   : QRect();
    };
    // Once the plate has grown out of the notch and the text has faded in.
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayTextVisible")).toBool() &&
                                 rect("overlayPlateGeometry").width() == panel->width,
                             10000);
    const QRect screen(0, 0, 1280, 800);
    const QRect clock = rect("overlayClockGeometry");
    const QRect plate = rect("overlayPlateGeometry");
    const QRect text = rect("overlayTextGeometry");
    const QString seen = QStringLiteral("clock %1,%2 %3x%4, plate %5,%6 %7x%8, text from %9")
                             .arg(clock.x())
                             .arg(clock.y())
                             .arg(clock.width())
                             .arg(clock.height())
                             .arg(plate.x())
                             .arg(plate.y())
                             .arg(plate.width())
                             .arg(plate.height())
                             .arg(text.y());
    QVERIFY2(!clock.isEmpty(), qPrintable(seen));
    QVERIFY2(screen.contains(clock), qPrintable(seen));
    QVERIFY2(plate.contains(clock), qPrintable(seen));
    // The text, drawn opaque over the plate, lies below it.
    QVERIFY2(!clock.intersects(text), qPrintable(seen));
    screenshot(QStringLiteral("prompter-clock-") + mode);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
}

void PrompterJourneyTest::directorReadingHasNoPageButtonAndKeepsThePlaceOnAnEdit()
{
    const int port = remotetest::freePortPair();
    QVERIFY(port);
    writeSettings(QStringLiteral("listeningMode=classic\noverlayMode=pinned\ndirectorModeEnabled=true\n"
                                 "directorServerPort=%1\n")
                      .arg(port));
    startApp({QStringLiteral("My own first page."), QStringLiteral("My own second page.")});
    // A reading from a link shows the user's two pages in its page strip; closed again.
    APP_VERIFY(m_app, launchAgain({QStringLiteral("orvale://read?text=Linked%20words")}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayPageCount")).toLongLong(), 2LL, 10000);
    APP_VERIFY(m_app, closePrompter());

    // A director sends a long text.
    QString token;
    QTRY_VERIFY_WITH_TIMEOUT(!(token = probe().value(QStringLiteral("directorToken")).toString()).isEmpty(),
                             10000);
    remotetest::Client director;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            director.open(port + 1);
            return director.waitOpen();
        }(),
        20000);
    director.socket.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(token));
    const QString text = longPage();
    director.socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"%1\"}").arg(text));
    std::optional<Panel> panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = pinnedPanel()).has_value(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList().size(), 240,
                              10000);
    QCOMPARE(probe().value(QStringLiteral("overlayPageCount")).toLongLong(), 1LL);
    // No page button: holding where it would be opens no picker.
    const QString buttonX = QString::number(panel->x + panel->width - 104);
    const QString buttonY = QString::number(panel->y + panel->height - 22);
    QVERIFY(xdotool(
        {QStringLiteral("mousemove"), buttonX, buttonY, QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(800);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTest::qWait(500);
    QVERIFY(!probe().value(QStringLiteral("overlayShowPagePicker")).toBool());

    // Scrolled far down by hand while not listening, a tap on a word there moves the place to it.
    const QString textX = QString::number(panel->x + 60);
    // The middle of the text, on a line (the top band above the text holds the clock).
    const QStringList textArea =
        probe().value(QStringLiteral("overlayTextGeometry")).toString().split(QLatin1Char(','));
    QCOMPARE(textArea.size(), 4);
    const QString textY = QString::number(textArea[1].toInt() + textArea[3].toInt() / 2);
    QVERIFY(xdotool({QStringLiteral("mousemove"), textX, textY, QStringLiteral("click"),
                     QStringLiteral("--repeat"), QStringLiteral("300"), QStringLiteral("--delay"),
                     QStringLiteral("5"), QStringLiteral("5")}));
    QTest::qWait(500);
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayReadingWord")).toLongLong() >= 60, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(readingWordInView(), 2000);

    // The director edits the end of the text: the place stays in view.
    director.socket.sendTextMessage(
        QStringLiteral("{\"type\":\"updateText\",\"text\":\"%1 and good night\",\"readCharCount\":0}")
            .arg(text));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList().size(), 243,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(readingWordInView(), 2000);
    QTest::qWait(1000);
    QTRY_VERIFY2_WITH_TIMEOUT(readingWordInView(), qPrintable(m_readingWordSeen), 2000);
    screenshot(QStringLiteral("prompter-after-live-edit"));
}

QTEST_GUILESS_MAIN(PrompterJourneyTest)
#include "tst_prompterjourney.moc"
