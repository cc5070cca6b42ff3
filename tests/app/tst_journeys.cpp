/*
 * Runs the program as a separate process and checks whole journeys, from the first start through
 * typing, saving, opening and link reading to quitting. One AppDriver serves all the tests: its
 * desktop is brought up once, while each test or data row gets a new home and ends with the
 * program stopped. Seeded settings have to be in that home before the program starts. After that,
 * keys and clicks go in through the driver, and the results are polled from the probe, the window
 * classes and the files on disk. Polling matters because the program works in its own time: each
 * key press must wait for the state it relies on.
 */
#include "NotesFixtures.h"
#include "support/AppDriver.h"
#include "support/FreePorts.h"
#include "support/StateWaits.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QWebSocket>

#include <sys/resource.h>

#include <csignal>

// What a person does with the real program: an X server of the test's own with a window
// manager, a private session bus, fresh settings for every journey, keys and clicks from
// xdotool. The program's state is read through its test probe on the bus.
class JourneysTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these three by name: initTestCase runs once before the tests, init and cleanup
    // around every test and around every row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();
    void firstStartWriteSaveAndQuit();
    void quitWithUnsavedPagesAndDiscard();
    void secondLaunchIsAnsweredWhileTheQuestionIsOpen();
    void saveAsCompletesTheDocumentExtension();
    void filesFromOutside_data();
    void filesFromOutside();
    void firstStartWithADocumentOpensIt();
    void openOverTheUntouchedWelcomeScript();
    void windowComesBackAfterALinkReading();
    void emptyLinkAndEmptyClipboardKeepTheWindow_data();
    void emptyLinkAndEmptyClipboardKeepTheWindow();
    void quitDuringADirectorSessionKeepsTheListeningMode();
    void saveThatDoesNotFitKeepsTheFileAndTheProgram();

private:
    // `fileSizeLimit`: the program's files end there, as on a full disk (0: no limit).
    void startApp(const QStringList& arguments = {}, rlim_t fileSizeLimit = 0);
    // Like the other helpers it stands outside the slots, because Qt Test would run a private slot
    // without arguments as a test. The xdotool result is not checked, so callers poll for the
    // title they expect.
    QString activeWindowName();
    void leaveOnboarding();
    // Asks the probe anew on each call, so it can stand inside a QTRY macro, which evaluates its
    // expression again until it fits.
    QStringList pages() { return m_app.probe(QStringLiteral("pages")).toStringList(); }
    // A document, or for ".pptx" a presentation, whose one page reads "from the file manager".
    void writeOutsideFile(const QString& name);
    // No question or alert comes up within the time.
    bool noQuestionFor(int ms);
    bool questionHas(const QString& button)
    {
        return m_app.probe(QStringLiteral("modalButtons")).toMap().contains(button);
    }

    // A member, not a local of each test, so that the desktop begun in initTestCase lasts through
    // all the tests.
    AppDriver m_app;
};

// The name alone decides the content. "notes.txt" gets the same bytes as "TALK.ORVALE", so when
// filesFromOutside sees one refused and the other opened, the difference can only come from the
// name.
void JourneysTest::writeOutsideFile(const QString& name)
{
    const QString path = m_app.homeFile(name);
    if (name.endsWith(QLatin1String(".pptx"), Qt::CaseInsensitive)) {
        // The sentence goes into the slide's notes, and the tests expect it back as the text of
        // the page.
        ZipWriter zip = presentationSkeleton();
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                    notesSlideXml(paragraph(QStringLiteral("from the file manager"))));
        QVERIFY(zip.writeTo(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One page in the document format: a JSON array with one string. The file is closed when
    // `file` goes out of scope, so it is complete on disk before the caller starts the program.
    file.write("[\"from the file manager\"]");
}

// Success always takes the full time, failure returns at the first sign. It looks about every 100
// ms, so 1000 ms means some ten looks at most, and a question that came and went between two of
// them would not be noticed.
bool JourneysTest::noQuestionFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // Both signs are read from one snapshot, so they describe the same moment. Either is
        // enough: a modal text, or a message box as the active window.
        const QVariantMap state = m_app.probe();
        if (!state.value(QStringLiteral("modalText")).toString().isEmpty() ||
            state.value(QStringLiteral("activeWindowClass")).toString() == QLatin1String("QMessageBox"))
            return false;
        QTest::qWait(100);
    }
    return true;
}

// A QSKIP here skips every test of the class, so a machine without these tools reports a skip and
// not a row of failures.
void JourneysTest::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                    QStringLiteral("xdotool"), QStringLiteral("xprop"),
                                    QStringLiteral("dbus-daemon")},
                                   &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, startOwnDesktop());
}

void JourneysTest::init()
{
    // Settings start afresh: a home of its own, so the walkthrough shows again.
    APP_VERIFY(m_app, newHome());
    // startApp may have left a file size limit in the shared driver. Without this reset, the
    // programs of later tests would start under it too.
    m_app.setChildProcessModifier({});
}

// Qt Test calls this after a failed test as well, so a program left behind by an early return does
// not run on into the next test.
void JourneysTest::cleanup()
{
    m_app.stop();
}

// Returns once the main window is up, so it does not suit a start that keeps the window hidden;
// windowComesBackAfterALinkReading calls start() itself for that reason. A failed check in here
// leaves only this helper, not the calling test.
void JourneysTest::startApp(const QStringList& arguments, rlim_t fileSizeLimit)
{
    if (fileSizeLimit > 0) {
        // Has to be set before start(). The limit is captured by value because the lambda runs
        // later, for the child; the test's own process keeps its limits and can still write large
        // files. An ignored signal and the resource limits both survive exec, so they hold in the
        // program.
        m_app.setChildProcessModifier([fileSizeLimit] {
            // A write past the limit then fails with an error instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            // The current values are read first so that the hard limit stays as it is. Only the
            // soft limit is lowered, which lets saveThatDoesNotFitKeepsTheFileAndTheProgram raise
            // it again later without special rights.
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    APP_VERIFY(m_app, start(arguments));
    APP_VERIFY(m_app, waitForMainWindow());
}

QString JourneysTest::activeWindowName()
{
    QString name;
    m_app.xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &name);
    return name;
}

// Needs a start where the walkthrough shows, so not one with `orvale.hasSeenOnboarding` seeded. It
// ends with the keyboard in the script editor, which is why callers can type straight away.
void JourneysTest::leaveOnboarding()
{
    QVERIFY(m_app.waitFor(
        [](const QVariantMap& state) { return state.value(QStringLiteral("onboardingVisible")).toBool(); }));
    // Visible is not enough: xdotool sends keys to the window with the focus, so a Return sent
    // before the dialog is active would go elsewhere.
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QDialog")));
    // Next, Next, Get started: Return presses the primary button.
    for (int step = 0; step < 3; ++step) {
        // Waits for steps 0, 1 and 2 in turn before each Return. Three presses in a row without
        // this could reach a step that is not ready for them.
        QVERIFY(m_app.waitFor([step](const QVariantMap& state) {
            return state.value(QStringLiteral("onboardingStep")).toInt() == step;
        }));
        QVERIFY(m_app.key(QStringLiteral("Return")));
    }
    QVERIFY(m_app.waitFor(
        [](const QVariantMap& state) { return !state.value(QStringLiteral("onboardingVisible")).toBool(); }));
    // The keyboard lands in the script editor.
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
}

void JourneysTest::firstStartWriteSaveAndQuit()
{
    startApp();
    leaveOnboarding();
    const QString sentence = QStringLiteral("This sentence was typed by a person.");
    // Selects the whole welcome script, so the typed sentence replaces it and the pages can be
    // compared exactly.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QVERIFY(
        m_app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), sentence}));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("pages")).toStringList(),
                              QStringList{sentence}, 10000);

    // The script has no file yet, so Save has to ask for a name.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QFileDialog")));
    // The name field has the focus with the proposed name selected.
    const QString path = m_app.homeFile(QStringLiteral("talk.orvale"));
    QVERIFY(m_app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), path}));
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is compared: the one page as a JSON array with one string, with no line break
    // or anything else after it.
    QCOMPARE(file.readAll(), (QStringLiteral("[\"") + sentence + QStringLiteral("\"]")).toUtf8());
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    // The title is the file name without its extension, an em dash and the program's name:
    // "talk.orvale" gives "talk", then the dash, then "orvale".
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("talk \u2014 orvale"), 10000);

    // Everything is saved by now, so quitting must lead to the exit with no button clicked on the
    // way.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    APP_VERIFY(m_app, waitForCleanExit());
}

void JourneysTest::quitWithUnsavedPagesAndDiscard()
{
    startApp();
    leaveOnboarding();
    // The welcome script is not selected here, so the words go in at its start and the rest of the
    // text stays behind them.
    QVERIFY(m_app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                           QStringLiteral("Unsaved ")}));
    // The edit must have reached the program before Ctrl+Q, otherwise there might be nothing
    // unsaved to ask about. value(0) gives an empty string for an empty list, so a probe without
    // pages only means another try.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe()
                                 .value(QStringLiteral("pages"))
                                 .toStringList()
                                 .value(0)
                                 .startsWith(QStringLiteral("Unsaved ")),
                             10000);
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    APP_VERIFY(m_app, clickModalButton(QStringLiteral("Discard")));
    APP_VERIFY(m_app, waitForCleanExit());
}

void JourneysTest::secondLaunchIsAnsweredWhileTheQuestionIsOpen()
{
    startApp();
    leaveOnboarding();
    QVERIFY(m_app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                           QStringLiteral("Unsaved ")}));
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe()
                                 .value(QStringLiteral("pages"))
                                 .toStringList()
                                 .value(0)
                                 .startsWith(QStringLiteral("Unsaved ")),
                             10000);
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    // The question has to be open before the second launch begins, since the test is about that
    // overlap.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")),
        20000);

    const QString document = m_app.homeFile(QStringLiteral("doc.orvale"));
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[\"from the file manager\"]");
    // Closed by hand because `file` lives until the end of the test, and text still in its buffer
    // would be missing when another process reads the document.
    file.close();
    QProcess second;
    // The driver's environment puts the second launch on the same private bus as the first. With
    // the test's own environment it would not meet the running program there.
    second.setProcessEnvironment(m_app.environment());
    // Error output goes straight to the test's own, so messages from the second launch show up in
    // the log.
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(m_app.binary(), {document});
    // It waits 10 s for the running instance's answer, then ends with 1: with 0, the answer came
    // while the question stayed open.
    QVERIFY2(second.waitForFinished(testsupport::untilDone), "the second launch did not end");
    QCOMPARE(second.exitCode(), 0);
    // The question is still open; the document waits for it.
    QVERIFY(m_app.probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")));

    // The waiting document must not hold the program back: Discard still answers the quit question
    // and leads to a clean exit.
    APP_VERIFY(m_app, clickModalButton(QStringLiteral("Discard")));
    APP_VERIFY(m_app, waitForCleanExit());
}

void JourneysTest::saveAsCompletesTheDocumentExtension()
{
    startApp();
    leaveOnboarding();
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QFileDialog")));
    // A name with a dot of its own: the dialog's default suffix would leave it as typed.
    const QString typed = m_app.homeFile(QStringLiteral("Q3.final"));
    QVERIFY(m_app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), typed}));
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    // The typed "Q3.final" becomes "Q3.final.orvale": ".final" is taken as part of the name and
    // not as an extension.
    const QString written = typed + QStringLiteral(".orvale");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written), 10000);
    // Checked only after the completed name exists. Before the save had happened, the absence of
    // the bare name would prove nothing.
    QVERIFY(!QFile::exists(typed));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    // Only the last extension is cut from the title, so ".final" stays.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("Q3.final \u2014 orvale"), 10000);
}

void JourneysTest::filesFromOutside_data()
{
    // `isDocument` tells which outcome the row expects: the file's page in the editor, or a
    // message with the welcome script left in place. The row in capitals shows that the case of
    // the extension does not matter.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDocument");
    QTest::newRow("a document in capitals") << QStringLiteral("TALK.ORVALE") << true;
    QTest::newRow("a text file") << QStringLiteral("notes.txt") << false;
    QTest::newRow("a presentation") << QStringLiteral("deck.pptx") << true;
}

void JourneysTest::filesFromOutside()
{
    QFETCH(QString, name);
    QFETCH(bool, isDocument);
    writeOutsideFile(name);
    // Marks the walkthrough as seen, since this test does not go through it and its dialog would
    // come up over the window. It must be written before the start.
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    // Given on the command line at first start, as "Open With" does.
    startApp({name});
    if (isDocument) {
        // It takes the untouched welcome script's place without a question; a presentation
        // is imported as Open does.
        QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("pages")).toStringList(),
                                  QStringList{QStringLiteral("from the file manager")}, 10000);
        QVERIFY(noQuestionFor(1000));
    } else {
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QMessageBox")));
        // The refusal has to name the file, so that the person can tell which one was meant.
        const QString said = m_app.probe().value(QStringLiteral("modalInformativeText")).toString();
        QVERIFY2(said.contains(name), qPrintable(said));
        APP_VERIFY(m_app, clickModalButton(QStringLiteral("OK")));
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
        // A refused file changes nothing: there is still one page, and it is the welcome script.
        QCOMPARE(m_app.probe().value(QStringLiteral("pages")).toStringList().size(), 1);
        QVERIFY(m_app.probe()
                    .value(QStringLiteral("pages"))
                    .toStringList()
                    .constFirst()
                    .startsWith(QStringLiteral("Welcome")));
    }
    // Holds for all the rows: a file on the command line is an ordinary start with a window, not a
    // reading asked for from outside, so the prompter has no words.
    QVERIFY(m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool());
    QVERIFY(!m_app.probe().value(QStringLiteral("launchedExternally")).toBool());
    QVERIFY(m_app.probe().value(QStringLiteral("overlayWords")).toStringList().isEmpty());
}

void JourneysTest::firstStartWithADocumentOpensIt()
{
    // A first start, as a file manager's double-click makes it: the walkthrough is still to come.
    writeOutsideFile(QStringLiteral("Q3.final.orvale"));
    startApp({m_app.homeFile(QStringLiteral("Q3.final.orvale"))});
    QTRY_COMPARE_WITH_TIMEOUT(pages(), QStringList{QStringLiteral("from the file manager")}, 10000);
    // Opening a file is not an edit. If it counted as one, the quit at the end would stop at a
    // question.
    QVERIFY(!m_app.probe(QStringLiteral("unsaved")).toBool());
    QVERIFY(noQuestionFor(1500));
    // The walkthrough comes over the document, and leaves it open.
    leaveOnboarding();
    // The three Returns must all have gone to the walkthrough. One that reached the editor would
    // have changed the page.
    QCOMPARE(pages(), QStringList{QStringLiteral("from the file manager")});
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    APP_VERIFY(m_app, waitForCleanExit());
}

void JourneysTest::openOverTheUntouchedWelcomeScript()
{
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    startApp();
    // The welcome script must be in place before the document is handed over, because replacing it
    // is what the test looks at.
    QTRY_VERIFY_WITH_TIMEOUT(pages().value(0).startsWith(QStringLiteral("Welcome")), 10000);
    // The file manager hands the document to the running program through D-Bus Open.
    writeOutsideFile(QStringLiteral("Q3.final.orvale"));
    APP_VERIFY(m_app, launchAgain({m_app.homeFile(QStringLiteral("Q3.final.orvale"))}));
    QTRY_COMPARE_WITH_TIMEOUT(pages(), QStringList{QStringLiteral("from the file manager")}, 10000);
    QVERIFY(noQuestionFor(1500));
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));

    // Edited, the script is asked about, on the main window: the question is its sheet.
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
    // This edit makes the difference between the two halves: the first document replaced the
    // script without a question, the next one has to ask.
    QVERIFY(m_app.type(QStringLiteral("Mine ")));
    // Waits until the edit counts as unsaved. A document handed over sooner could still find the
    // script untouched and replace it silently.
    QTRY_VERIFY_WITH_TIMEOUT(m_app.probe(QStringLiteral("unsaved")).toBool(), 10000);
    writeOutsideFile(QStringLiteral("other.orvale"));
    APP_VERIFY(m_app, launchAgain({m_app.homeFile(QStringLiteral("other.orvale"))}));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.probe(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Cancel")), 10000);
    const QRect window = m_app.windowGeometry(m_app.windowId(QStringLiteral("mainWindowId")));
    // The probe gives each button as its label with a screen position "x,y". A value such as
    // "640,400" splits into two parts, which the size check confirms before at[0] and at[1] are
    // read.
    const QStringList at = m_app.probe(QStringLiteral("modalButtons"))
                               .toMap()
                               .value(QStringLiteral("Cancel"))
                               .toString()
                               .split(QLatin1Char(','));
    QCOMPARE(at.size(), 2);
    QVERIFY2(window.contains(QPoint(at[0].toInt(), at[1].toInt())),
             qPrintable(QStringLiteral("Cancel at %1 is not over the window at %2,%3 %4x%5")
                            .arg(at.join(QLatin1Char(',')))
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())));
    // Cancel turns the new document down, so the edited script has to stay.
    APP_VERIFY(m_app, clickModalButton(QStringLiteral("Cancel")));
    QTRY_VERIFY_WITH_TIMEOUT(pages().value(0).startsWith(QStringLiteral("Mine ")), 10000);
}

void JourneysTest::windowComesBackAfterALinkReading()
{
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    // Calls start() directly, as startApp would wait for a main window that a link reading keeps
    // hidden. The %20 in the link are spaces, so the prompter gets four words.
    APP_VERIFY(m_app, start({QStringLiteral("orvale://read?text=Read%20from%20a%20link")}));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("overlayWords")).toStringList(),
                              (QStringList{QStringLiteral("Read"), QStringLiteral("from"),
                                           QStringLiteral("a"), QStringLiteral("link")}),
                              20000);
    QVERIFY(!m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool());
    // The prompter hangs from the top edge, centred; a click gives it the keyboard for Esc.
    bool closed = false;
    // A click or key may come before the prompter can take it, so the whole sequence is tried up
    // to 20 times. Each try waits at most a second for the main window and stops as soon as it
    // shows. The xdotool results are ignored because only the window's return counts.
    for (int attempt = 0; attempt < 20 && !closed; ++attempt) {
        m_app.xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("12")});
        m_app.xdotool({QStringLiteral("click"), QStringLiteral("1")});
        m_app.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        closed = QTest::qWaitFor(
            [this] { return m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool(); }, 1000);
    }
    QVERIFY2(closed, "the main window did not come back after the reading");
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
}

void JourneysTest::emptyLinkAndEmptyClipboardKeepTheWindow_data()
{
    // An empty `alert` means that no message is expected: the empty link just shows the window,
    // while the empty clipboard is reported first.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("alert");
    QTest::newRow("an empty link") << QStringLiteral("orvale://read?text=") << QString();
    QTest::newRow("an empty clipboard")
        << QStringLiteral("--read-clipboard") << QStringLiteral("No text found on pasteboard");
}

void JourneysTest::emptyLinkAndEmptyClipboardKeepTheWindow()
{
    QFETCH(QString, argument);
    QFETCH(QString, alert);
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    startApp({argument});
    if (!alert.isEmpty()) {
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QMessageBox")));
        QVERIFY(m_app.probe().value(QStringLiteral("modalText")).toString().contains(alert));
        APP_VERIFY(m_app, clickModalButton(QStringLiteral("OK")));
    }
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    // The window could still be hidden a moment after it became active. Without this pause, the
    // check below might pass too early.
    QTest::qWait(500);
    QVERIFY(m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool());

    // The same asked of the running program by a second launch.
    int code = 0;
    // The first message was closed and the main window active again before this point, so a
    // message box seen from here on belongs to the second launch.
    APP_VERIFY(m_app, launchAgain({argument}, &code));
    if (!alert.isEmpty()) {
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("QMessageBox")));
        QVERIFY(m_app.probe().value(QStringLiteral("modalText")).toString().contains(alert));
        APP_VERIFY(m_app, clickModalButton(QStringLiteral("OK")));
    }
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    QTest::qWait(500);
    QVERIFY(m_app.probe().value(QStringLiteral("mainWindowVisible")).toBool());
}

void JourneysTest::quitDuringADirectorSessionKeepsTheListeningMode()
{
    // Two neighbouring ports are needed: the setting holds the first, and the director's socket is
    // on the one after it. Zero means that no pair was found.
    const int port = testsupport::freePortPair();
    QVERIFY(port);
    // The mode is seeded as "classic", which differs from the one the session sets, so that a
    // change and its undoing can both be seen.
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true},
                        {QStringLiteral("directorModeEnabled"), true},
                        {QStringLiteral("directorServerPort"), port},
                        {QStringLiteral("listeningMode"), QStringLiteral("classic")}});
    startApp();
    QString token;
    // The assignment inside the condition is deliberate: each try reads the token again, and the
    // one that ends the wait is left in `token` for the messages below.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(token = m_app.probe().value(QStringLiteral("directorToken")).toString()).isEmpty(), 10000);

    // The director's page: the access token, then a script.
    QWebSocket director;
    director.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port + 1)));
    QTRY_COMPARE_WITH_TIMEOUT(director.state(), QAbstractSocket::ConnectedState, 10000);
    director.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(token));
    director.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"Directed words\"}"));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("overlayWords")).toStringList(),
                              (QStringList{QStringLiteral("Directed"), QStringLiteral("words")}), 10000);
    // Shows that the session really changed the mode in the file. Without this, the comparison
    // with "classic" at the end would also pass if nothing had ever been changed and put back.
    QCOMPARE(QSettings(m_app.settingsFile(), QSettings::IniFormat)
                 .value(QStringLiteral("listeningMode"))
                 .toString(),
             QStringLiteral("wordTracking"));

    // Ctrl+Q quits from any of the program's windows, the prompter's too.
    QTRY_VERIFY_WITH_TIMEOUT(!m_app.probe().value(QStringLiteral("activeWindowClass")).toString().isEmpty(),
                             20000);
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    // The welcome script is unsaved work.
    APP_VERIFY(m_app, clickModalButton(QStringLiteral("Discard")));
    // The settings file is read again only after the program has ended, when it can no longer
    // write to it.
    APP_VERIFY(m_app, waitForCleanExit());
    // The person's own mode is there at the next start.
    QCOMPARE(QSettings(m_app.settingsFile(), QSettings::IniFormat)
                 .value(QStringLiteral("listeningMode"))
                 .toString(),
             QStringLiteral("classic"));
}

void JourneysTest::saveThatDoesNotFitKeepsTheFileAndTheProgram()
{
    // The settings fit under the limit; the document does not.
    startApp({}, 8192);
    leaveOnboarding();
    const QString document = m_app.homeFile(QStringLiteral("talk.orvale"));
    // 2400 times "word " is 12000 characters, 11999 after trimming. With the brackets and quotes
    // the file has 12003 bytes, well over the limit of 8192. The test can write it because the
    // limit is only on the program.
    const QString page = QStringLiteral("word ").repeated(2400).trimmed();
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((QStringLiteral("[\"") + page + QStringLiteral("\"]")).toUtf8());
    file.close();
    // Read back from the disk as the reference for every later check. If it cannot be read it is
    // empty, while fileNow then gives "unreadable", so two failed reads never compare as equal.
    const QByteArray before = [&] {
        QFile f(document);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    APP_VERIFY(m_app, launchAgain({document}));
    // The welcome script may count as unsaved work: then its question comes first.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.probe().value(QStringLiteral("pages")).toStringList() == QStringList{page} ||
            m_app.probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")),
        10000);
    if (m_app.probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")))
        APP_VERIFY(m_app, clickModalButton(QStringLiteral("Discard")));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("pages")).toStringList(), QStringList{page},
                              10000);
    APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
    // Moves to the end of the page so that the typed text is appended there and `edited` can be
    // compared exactly.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")}));
    QVERIFY(m_app.xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral(" end")}));
    const QStringList edited{page + QStringLiteral(" end")};
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("pages")).toStringList(), edited, 10000);

    // Opens the file anew on each call, so it sees what is on disk at that moment, even if a save
    // put a new file in its place.
    const auto fileNow = [&] {
        QFile f(document);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    };
    // Used after both failed saves. A failed check inside the lambda returns only from the lambda,
    // so each call is followed by a look at currentTestFailed().
    const auto dismissSaveFailure = [&] {
        QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("modalText")).toString(),
                                  QStringLiteral("Failed to save file"), 10000);
        QCOMPARE(fileNow(), before);
        // A click: the window manager may not have given the new question the keyboard yet.
        APP_VERIFY(m_app, clickModalButton(QStringLiteral("OK")));
        APP_VERIFY(m_app, waitForActiveWindow(QStringLiteral("ContentView")));
        // A failed save must not mark the text as saved, or the next quit would drop it without
        // asking.
        QVERIFY(m_app.probe().value(QStringLiteral("unsaved")).toBool());
    };
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    dismissSaveFailure();
    if (QTest::currentTestFailed())
        return;

    // Quit, Save: the save fails, so the program stays with the edited text.
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    APP_VERIFY(m_app, clickModalButton(QStringLiteral("Save")));
    dismissSaveFailure();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_app.process().state(), QProcess::Running);
    QCOMPARE(m_app.probe().value(QStringLiteral("pages")).toStringList(), edited);
    QCOMPARE(fileNow(), before);

    // Room again: Save writes the new text.
    rlimit unlimited{};
    // The first call only reads the program's limits, as no new ones are given. The second raises
    // the soft limit to the hard one, which startApp left alone, and so lifts the limit while the
    // program runs.
    QCOMPARE(::prlimit(pid_t(m_app.process().processId()), RLIMIT_FSIZE, nullptr, &unlimited), 0);
    unlimited.rlim_cur = unlimited.rlim_max;
    QCOMPARE(::prlimit(pid_t(m_app.process().processId()), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    // The file is read only after the program reports the text as saved, so the comparison cannot
    // meet a save that is still under way.
    QTRY_VERIFY_WITH_TIMEOUT(!m_app.probe().value(QStringLiteral("unsaved")).toBool(), 10000);
    QCOMPARE(fileNow(), (QStringLiteral("[\"") + edited[0] + QStringLiteral("\"]")).toUtf8());
    QVERIFY(m_app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    APP_VERIFY(m_app, waitForCleanExit());
}

// The test process itself needs no display: the windows belong to the program, which runs on the X
// server begun in initTestCase.
QTEST_GUILESS_MAIN(JourneysTest)
#include "tst_journeys.moc"
