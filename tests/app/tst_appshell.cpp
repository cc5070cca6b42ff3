/*
 * Checks how the application shell ties windows, menus, documents, readings and quitting together.
 * A test makes a ShellFixture, which puts a real AppShell on the service of ServiceFixture with
 * reduced windows, then usually launches it and acts through menu actions, URLs, the clipboard or
 * the window. Results are read from the recorded prompts, the overlay's texts, the script's pages
 * and the counted quits. Much of the shell's work happens on a later turn of the event loop, so
 * expected changes are awaited with QTRY macros, and checks that nothing happens come after a
 * short wait.
 */
#include "FileSizeLimit.h"
#include "NotesFixtures.h"
#include "ServiceFixtures.h"

#include "orvale/app/AppLauncher.h"
#include "orvale/app/AppShell.h"
#include "orvale/app/UpdaterService.h"
#include "orvale/core/AppSignals.h"
#include "orvale/platform/dbus/DesktopInstance.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The onboarding walkthrough reduced to its two ways out.
class StubOnboarding : public QWidget {
public:
    // Clicking a button just runs its callback. The widget does not close anything itself, so a
    // sheet that disappears after a click was taken away by the shell.
    StubOnboarding(std::function<void()> onFinish, std::function<void()> onSkip)
    {
        auto* layout = new QVBoxLayout(this);
        finish = new QPushButton(QStringLiteral("Finish"), this);
        skip = new QPushButton(QStringLiteral("Skip"), this);
        layout->addWidget(finish);
        layout->addWidget(skip);
        connect(finish, &QPushButton::clicked, this, [onFinish] { onFinish(); });
        connect(skip, &QPushButton::clicked, this, [onSkip] { onSkip(); });
    }
    QPushButton* finish;
    QPushButton* skip;
};

// A main window that, like a generic Qt window, offers View and Window menus.
QMainWindow* stubMainWindow()
{
    auto* window = new QMainWindow;
    // One of the two menus to be pruned is written with a mnemonic mark, "&View", and the other
    // without, "Window", so the pruning has to cope with both.
    window->menuBar()->addMenu(QStringLiteral("&Edit"));
    window->menuBar()->addMenu(QStringLiteral("&View"));
    window->menuBar()->addMenu(QStringLiteral("Window"));
    return window;
}

// A shell whose effects on the outside are caught. The order of the members matters: defaults
// takes its path from the folder in service, and the shell refers to service, defaults and
// updater, so it is declared after them and destroyed before them.
struct ShellFixture {
    explicit ShellFixture(bool seenOnboarding = true)
        : defaults(service.dir.filePath(QStringLiteral("defaults.ini"))),
          updater(std::make_unique<NullUpdater>(), QVariant(QStringLiteral("ORVALE_UPDATE_KEY_PLACEHOLDER")))
    {
        // Written before the shell exists, so that launch() already finds the flag and shows no
        // onboarding sheet.
        if (seenOnboarding)
            defaults.write(QString::fromLatin1(AppShell::onboardingKey), true);
        AppShell::Factories factories;
        factories.createMainWindow = [] { return stubMainWindow(); };
        // The shell decides when this is called; until then onboarding is null. As a QPointer it
        // becomes null again once the widget is deleted.
        factories.createOnboarding = [this](std::function<void()> onFinish, std::function<void()> onSkip) {
            onboarding = new StubOnboarding(std::move(onFinish), std::move(onSkip));
            return onboarding;
        };
        shell = std::make_unique<AppShell>(*service.service, defaults, updater, factories);
        // Kept before the next line replaces it, for the test that needs the event loop to end for
        // real.
        realQuit = shell->quitApplication;
        // Counting instead of quitting keeps the test process alive and shows a second, unwanted
        // quit as well.
        shell->quitApplication = [this] { ++quits; };
        shell->openExternally = [this](const QUrl& url) { opened.append(url); };
    }

    ServiceFixture service;
    QSettingsBackend defaults;
    UpdaterService updater;
    std::unique_ptr<AppShell> shell;
    QPointer<StubOnboarding> onboarding;
    int quits = 0;
    QList<QUrl> opened;
    // The shell's own way of ending the process.
    std::function<void()> realQuit;
};

// Mnemonic marks are dropped, so "&Edit" is compared as "Edit".
QStringList menuTitles(QMainWindow* window)
{
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles.append(action->text().remove(QLatin1Char('&')));
    return titles;
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot with the same name. Each run makes its
// own fixture, so pages, settings and prompts start afresh; the clipboard and the environment
// belong to the process and carry over from one run to the next.
class AppShellTest : public QObject {
    Q_OBJECT
private slots:
    void menus_data();
    void menus();
    void menuPruningAndNoFullScreen();
    void commandsReachTheirTargets();
    void onboarding_data();
    void onboarding();
    void closeAndQuit_data();
    void closeAndQuit();
    void sessionEnd_data();
    void sessionEnd();
    void urlLaunchShowsNoWindow();
    void reopenBringsTheWindowBack();
    void externalDocumentAsksFirst_data();
    void externalDocumentAsksFirst();
    void untouchedWelcomeIsReplacedUnasked_data();
    void untouchedWelcomeIsReplacedUnasked();
    void untouchedWelcomeStillAsksAtQuit();
    void filesFromOutsideAreNeverLinks_data();
    void filesFromOutsideAreNeverLinks();
    void windowComesBackWhenNothingElseIsShown_data();
    void windowComesBackWhenNothingElseIsShown();
    void emptyClipboardIsAnsweredInAnAlert();
    void openedDocumentCarriesTheActivationToken();
    void quitGivesBackTheModeADirectorSetAside();
    void quitEndsTheEventLoopWithStatusZero_data();
    void quitEndsTheEventLoopWithStatusZero();
    void readingHidesTheMainWindowsOnTheNextTurn();
    void servicesEntryNeedsPlainText_data();
    void servicesEntryNeedsPlainText();
    void requestsWaitWhileAQuestionIsOpen();
    void settingsThatCannotBeStoredAreToldOnce();
};

void AppShellTest::menus_data()
{
    // Commands travel as int, a type Qt Test can store without further declaration, and are cast
    // back in the test.
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shortcut");
    using C = AppShell::Command;
    QTest::newRow("open") << int(C::open) << QStringLiteral("Open File or Presentation\u2026")
                          << QStringLiteral("Ctrl+O");
    QTest::newRow("save") << int(C::save) << QStringLiteral("Save") << QStringLiteral("Ctrl+S");
    QTest::newRow("save as") << int(C::saveAs) << QStringLiteral("Save As\u2026")
                             << QStringLiteral("Ctrl+Shift+S");
    QTest::newRow("settings") << int(C::settings) << QStringLiteral("Settings\u2026")
                              << QStringLiteral("Ctrl+,");
    QTest::newRow("quit") << int(C::quit) << QStringLiteral("Quit") << QStringLiteral("Ctrl+Q");
    // An empty shortcut means the action must have none, since an empty key sequence turns into an
    // empty string.
    QTest::newRow("help") << int(C::help) << QStringLiteral("orvale Help") << QString();
    QTest::newRow("updates") << int(C::checkForUpdates) << QStringLiteral("Check for Updates\u2026")
                             << QString();
    QTest::newRow("about") << int(C::about) << QStringLiteral("About orvale") << QString();
}

void AppShellTest::menus()
{
    QFETCH(int, command);
    QFETCH(QString, title);
    QFETCH(QString, shortcut);
    ShellFixture f;
    f.shell->launch({});
    QAction* action = f.shell->action(AppShell::Command(command));
    QVERIFY(action);
    QCOMPARE(action->text(), title);
    QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
    // With the fixture's updater the update check cannot be used, so that action has to be
    // disabled while the other rows' actions are enabled.
    QCOMPARE(action->isEnabled(), AppShell::Command(command) != AppShell::Command::checkForUpdates);
}

void AppShellTest::menuPruningAndNoFullScreen()
{
    ShellFixture f;
    f.shell->launch({});
    QMainWindow* window = f.shell->mainWindow();
    QVERIFY(window->isVisible());
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Straight after launch the window's own three menus are still there, with File put before
    // them and Help after them.
    QCOMPARE(menuTitles(window),
             (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                          QStringLiteral("Window"), QStringLiteral("Help")}));
    // The pruning comes on a later turn of the event loop, so the shorter list is awaited rather
    // than compared at once.
    QTRY_COMPARE(menuTitles(window),
                 (QStringList{QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Help")}));
    QCOMPARE(f.shell->mainWindows(), QList<QWidget*>{window});
}

void AppShellTest::commandsReachTheirTargets()
{
    ShellFixture f;
    f.shell->launch({});
    // The spies have to exist before the actions are triggered, because they count just what is
    // emitted from then on. The signals come from one object shared by the process.
    QSignalSpy about(&AppSignals::instance(), &AppSignals::openAboutRequested);
    QSignalSpy settings(&AppSignals::instance(), &AppSignals::openSettingsRequested);
    f.shell->action(AppShell::Command::about)->trigger();
    f.shell->action(AppShell::Command::settings)->trigger();
    QCOMPARE(about.count(), 1);
    QCOMPARE(settings.count(), 1);

    // Save without a file asks for one; with a file it writes there without asking.
    f.service.service->script().setPages({QStringLiteral("text")});
    const QString path = f.service.dir.filePath(QStringLiteral("saved.orvale"));
    f.service.prompts->saveLocation = path;
    f.shell->action(AppShell::Command::save)->trigger();
    QCOMPARE(f.service.prompts->asked, QStringList{QStringLiteral("save:Untitled.orvale")});
    // Makes the script differ from the file again. Without this the check for unsaved changes
    // below would pass on the strength of the first save alone.
    f.service.service->script().setPages({QStringLiteral("more text")});
    f.shell->action(AppShell::Command::save)->trigger();
    QCOMPARE(f.service.prompts->asked.size(), 1);
    QVERIFY(!f.service.service->script().hasUnsavedChanges());

    // No help page is installed beside a build: nothing is opened.
    f.shell->action(AppShell::Command::help)->trigger();
    QCOMPARE(f.opened, QList<QUrl>());
}

void AppShellTest::onboarding_data()
{
    QTest::addColumn<bool>("seen");
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("seenAfter");
    QTest::newRow("finish") << false << QStringLiteral("finish") << true;
    QTest::newRow("skip") << false << QStringLiteral("skip") << true;
    // Closing the sheet by other means than its two buttons leaves the flag unset.
    QTest::newRow("dismissed otherwise") << false << QStringLiteral("reject") << false;
    QTest::newRow("already seen") << true << QString() << true;
}

void AppShellTest::onboarding()
{
    QFETCH(bool, seen);
    QFETCH(QString, way);
    QFETCH(bool, seenAfter);
    ShellFixture f(seen);
    f.shell->launch({});
    if (seen) {
        // The sheet would open on a later turn, so its absence proves something only after the
        // event loop has had a chance to run.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!f.shell->onboardingSheet());
        return;
    }
    QTRY_VERIFY(f.shell->onboardingSheet());
    QDialog* sheet = f.shell->onboardingSheet();
    QCOMPARE(sheet->parentWidget(), f.shell->mainWindow());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QTRY_VERIFY(sheet->isVisible());
    // A fixed sheet centred over the window.
    QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
    QVERIFY(!(sheet->windowFlags() & Qt::WindowMaximizeButtonHint));
    // Centres of integer rectangles are rounded, so a small difference is allowed, counted over
    // both axes together.
    QVERIFY((sheet->geometry().center() - f.shell->mainWindow()->geometry().center()).manhattanLength() <= 2);
    if (way == QLatin1String("finish"))
        f.onboarding->finish->click();
    else if (way == QLatin1String("skip"))
        f.onboarding->skip->click();
    else
        sheet->reject();
    // For the two buttons this also shows that the shell closes the sheet, as the stub only
    // reports the click.
    QTRY_VERIFY(!f.shell->onboardingSheet());
    QCOMPARE(readStoredFlag(f.defaults, QString::fromLatin1(AppShell::onboardingKey)), seenAfter);
}

void AppShellTest::closeAndQuit_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("viaQuit");
    QTest::addColumn<bool>("quits");
    using A = Prompts::UnsavedAnswer;
    // Both ways of leaving go through the same four cases, which makes eight rows. In the save
    // case no location is set, so the file panel counts as dismissed and quitting is called off.
    for (bool viaQuit : {false, true}) {
        const char* how = viaQuit ? "quit command" : "close";
        QTest::addRow("%s, unchanged", how) << false << int(A::cancel) << viaQuit << true;
        QTest::addRow("%s, changed, cancel", how) << true << int(A::cancel) << viaQuit << false;
        QTest::addRow("%s, changed, discard", how) << true << int(A::discard) << viaQuit << true;
        QTest::addRow("%s, changed, save, panel dismissed", how) << true << int(A::save) << viaQuit << false;
    }
}

void AppShellTest::closeAndQuit()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, viaQuit);
    QFETCH(bool, quits);
    ShellFixture f;
    f.shell->launch({});
    if (changed)
        f.service.service->script().setPages({QStringLiteral("unsaved")});
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer(answer);
    // Both branches have to end in the same decision. close() returns false even when the
    // application is going to quit, because the shell refuses the close event and treats it as a
    // wish to quit.
    if (viaQuit)
        f.shell->action(AppShell::Command::quit)->trigger();
    else
        QVERIFY(!f.shell->mainWindow()->close());
    QTRY_COMPARE(f.quits, quits ? 1 : 0);
    // An expected count of 0 is met before anything has happened, and a count of 1 could still
    // grow. The wait and the second comparison catch a quit that comes late or twice.
    QTest::qWait(10);
    QCOMPARE(f.quits, quits ? 1 : 0);
    // The question belongs to changed pages alone; unchanged ones must not raise it, whatever
    // answer is prepared.
    QCOMPARE(f.service.prompts->asked.contains(QStringLiteral("unsaved")), changed);
    // The window is never closed by the close button.
    QVERIFY(f.shell->mainWindow()->isVisible());
}

void AppShellTest::sessionEnd_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayEnd");
    using A = Prompts::UnsavedAnswer;
    QTest::newRow("unchanged pages") << false << int(A::cancel) << true;
    QTest::newRow("changed, cancel keeps the session") << true << int(A::cancel) << false;
    QTest::newRow("changed, discard") << true << int(A::discard) << true;
    // As with quitting, choosing to save and then dismissing the file panel keeps the session,
    // since the pages would otherwise be lost.
    QTest::newRow("changed, save, panel dismissed") << true << int(A::save) << false;
}

void AppShellTest::sessionEnd()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, mayEnd);
    ShellFixture f;
    f.shell->launch({});
    if (changed)
        f.service.service->script().setPages({QStringLiteral("unsaved")});
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer(answer);
    // The answer is needed as the return value, so the question is asked within the call and
    // nothing has to be awaited.
    QCOMPARE(f.shell->allowSessionEnd(), mayEnd);
    QCOMPARE(f.service.prompts->asked.contains(QStringLiteral("unsaved")), changed);
    // The shell only says whether the session may end; it must not quit by itself here, even when
    // the answer is yes.
    QCOMPARE(f.quits, 0);
}

void AppShellTest::urlLaunchShowsNoWindow()
{
    ShellFixture f;
    LaunchArguments arguments;
    arguments.urls = {QUrl(QStringLiteral("orvale://read?text=From%20a%20link"))};
    f.shell->launch(arguments);
    QVERIFY(f.service.service->launchedExternally());
    // The text arrives decoded: "From%20a%20link" is shown as "From a link".
    QCOMPARE(f.service.overlay->shown, QStringList{QStringLiteral("From a link")});
    // Gives the shell time to show the window by mistake; without the wait the next check could
    // pass too early.
    QTest::qWait(10);
    QVERIFY(!f.shell->mainWindow()->isVisible());
}

void AppShellTest::reopenBringsTheWindowBack()
{
    ShellFixture f;
    LaunchArguments arguments;
    arguments.urls = {QUrl(QStringLiteral("orvale://read?text=Hi"))};
    f.shell->launch(arguments);
    // A second link while the application runs must not count as the user opening it, so the flag
    // stays set until reopen().
    f.shell->openURLs({QUrl(QStringLiteral("orvale://read?text=Again"))});
    QVERIFY(f.service.service->launchedExternally());
    f.shell->reopen();
    QVERIFY(!f.service.service->launchedExternally());
    QVERIFY(f.shell->mainWindow()->isVisible());
}

void AppShellTest::externalDocumentAsksFirst_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    using A = Prompts::UnsavedAnswer;
    QTest::newRow("unchanged pages") << false << int(A::cancel) << true;
    QTest::newRow("changed, cancel") << true << int(A::cancel) << false;
    QTest::newRow("changed, discard") << true << int(A::discard) << true;
}

void AppShellTest::externalDocumentAsksFirst()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    ShellFixture f;
    f.shell->launch({});
    // Hidden first, so that the visible window at the end is the work of the opened document and
    // not left over from launch.
    f.shell->mainWindow()->hide();
    const QString path = f.service.dir.filePath(QStringLiteral("talk.orvale"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A document is a JSON array with one string for each page, so this one has a single page.
    file.write("[\"from the file manager\"]");
    file.close();
    if (changed)
        f.service.service->script().setPages({QStringLiteral("typed")});
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer(answer);
    f.shell->openURLs({QUrl::fromLocalFile(path)});
    // The question, when there is one, is asked on the main window once it is on the screen.
    if (changed)
        QTRY_VERIFY(f.service.prompts->asked.contains(QStringLiteral("unsaved")));
    // For changed pages this runs after the question was seen. Otherwise the cancelled row, which
    // expects the pages to stay "typed", would be met before the request was handled.
    QTRY_COMPARE(f.service.service->script().pages(),
                 QStringList{opened ? QStringLiteral("from the file manager") : QStringLiteral("typed")});
    QVERIFY(f.shell->mainWindow()->isVisible());
    QVERIFY(!f.service.service->launchedExternally());
}

void AppShellTest::untouchedWelcomeIsReplacedUnasked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("opened");
    // The name has a dot inside, so the kind of file must be taken from the last suffix, not from
    // what follows the first dot.
    QTest::newRow("a document over the welcome script") << QStringLiteral("Q3.final.orvale") << false << true;
    QTest::newRow("a presentation over the welcome script") << QStringLiteral("deck.pptx") << false << true;
    QTest::newRow("a document over the edited welcome, cancelled")
        << QStringLiteral("Q3.final.orvale") << true << false;
    QTest::newRow("a presentation over the edited welcome, cancelled")
        << QStringLiteral("deck.pptx") << true << false;
}

void AppShellTest::untouchedWelcomeIsReplacedUnasked()
{
    QFETCH(QString, name);
    QFETCH(bool, edited);
    QFETCH(bool, opened);
    ShellFixture f;
    f.shell->launch({});
    ScriptModel& script = f.service.service->script();
    // Puts the welcome script in place as a first start does; the call reports whether it did so.
    // One changed page text below is enough to make it the user's own.
    QVERIFY(script.showWelcome(QStringLiteral("Welcome to orvale!")));
    if (edited)
        script.setPageText(0, QStringLiteral("Welcome to orvale! And my own words."));
    const QString path = f.service.dir.filePath(name);
    if (name.endsWith(QLatin1String(".pptx"))) {
        // A presentation has to be a real archive with notes: the text of the notes body becomes
        // the page that is compared below.
        ZipWriter zip = presentationSkeleton();
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                    notesSlideXml(paragraph(QStringLiteral("from the file manager"))));
        QVERIFY(zip.writeTo(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[\"from the file manager\"]");
    }
    // Cancel is the telling answer: if the shell did ask about an untouched welcome, the document
    // would not be opened and the row would fail.
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::cancel;
    f.shell->openURLs({QUrl::fromLocalFile(path)});
    if (opened) {
        QTRY_COMPARE(script.pages(), QStringList{QStringLiteral("from the file manager")});
        QVERIFY(!f.service.prompts->asked.contains(QStringLiteral("unsaved")));
        QVERIFY(!script.hasUnsavedChanges());
    } else {
        QTRY_VERIFY(f.service.prompts->asked.contains(QStringLiteral("unsaved")));
        // The pages already have the expected text, so time is left for a replacement that should
        // not come.
        QTest::qWait(100);
        QCOMPARE(script.pages(), QStringList{QStringLiteral("Welcome to orvale! And my own words.")});
    }
    QVERIFY(f.service.prompts->alerts.isEmpty());
    QVERIFY(f.shell->mainWindow()->isVisible());
}

void AppShellTest::untouchedWelcomeStillAsksAtQuit()
{
    ShellFixture f;
    f.shell->launch({});
    QVERIFY(f.service.service->script().showWelcome(QStringLiteral("Welcome to orvale!")));
    // The same state that lets a document replace the script unasked does not let the application
    // quit unasked.
    QVERIFY(f.service.service->script().holdsUntouchedWelcome());
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::cancel;
    QVERIFY(!f.shell->requestQuit());
    // Exactly one question, and no file panel after it, because the answer was to cancel.
    QCOMPARE(f.service.prompts->asked, QStringList{QStringLiteral("unsaved")});
    QCOMPARE(f.quits, 0);
}

void AppShellTest::filesFromOutsideAreNeverLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asFileUrl");
    QTest::addColumn<bool>("opened");
    QTest::newRow("document") << QStringLiteral("talk.orvale") << false << true;
    QTest::newRow("document in capitals") << QStringLiteral("TALK.ORVALE") << false << true;
    QTest::newRow("document in mixed case") << QStringLiteral("talk.Orvale") << true << true;
    QTest::newRow("a text file") << QStringLiteral("notes.txt") << false << false;
    QTest::newRow("a presentation") << QStringLiteral("deck.pptx") << true << true;
    QTest::newRow("a presentation in capitals") << QStringLiteral("DECK.PPTX") << false << true;
}

void AppShellTest::filesFromOutsideAreNeverLinks()
{
    QFETCH(QString, name);
    QFETCH(bool, asFileUrl);
    QFETCH(bool, opened);
    ShellFixture f;
    f.shell->launch({});
    const QString path = f.service.dir.filePath(name);
    // Compared without regard to case, so that DECK.PPTX gets an archive too and not the JSON text
    // below.
    if (name.endsWith(QLatin1String(".pptx"), Qt::CaseInsensitive)) {
        // Imported as Open does.
        ZipWriter zip = presentationSkeleton();
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                    notesSlideXml(paragraph(QStringLiteral("from the file manager"))));
        QVERIFY(zip.writeTo(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // notes.txt gets the same valid content as the documents, so its refusal can rest on the
        // name alone.
        file.write("[\"from the file manager\"]");
    }
    const QStringList before = f.service.service->script().pages();
    const QUrl url = asFileUrl ? QUrl(QStringLiteral("file://") + path) : QUrl::fromLocalFile(path);
    // With discard, a question about unsaved changes could not be what keeps a file from opening.
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::discard;
    f.shell->openURLs({url});
    if (opened)
        QTRY_COMPARE(f.service.service->script().pages(),
                     QStringList{QStringLiteral("from the file manager")});
    if (!opened) {
        // A refused file is answered with one alert that names it, and the pages stay as they were
        // before the request.
        QTRY_COMPARE(f.service.prompts->alerts.size(), 1);
        QCOMPARE(f.service.service->script().pages(), before);
        QVERIFY2(f.service.prompts->alerts[0].informativeText.contains(name),
                 qPrintable(f.service.prompts->alerts[0].informativeText));
    }
    // The windows stay as they were.
    QVERIFY(!f.service.service->launchedExternally());
    // Lets a pending hide of the window take place before it is checked. The empty overlay after
    // it shows that the file was not read out as a link's text would be.
    QTest::qWait(0);
    QVERIFY(f.shell->mainWindow()->isVisible());
    QVERIFY(f.service.overlay->shown.isEmpty());
}

void AppShellTest::windowComesBackWhenNothingElseIsShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a link's reading ends") << QStringLiteral("link");
    QTest::newRow("a clipboard reading ends") << QStringLiteral("clipboard");
    QTest::newRow("a link with an empty text") << QStringLiteral("empty link");
    QTest::newRow("a document from outside is cancelled") << QStringLiteral("cancelled document");
    QTest::newRow("a director's text replaced the reading") << QStringLiteral("director");
}

void AppShellTest::windowComesBackWhenNothingElseIsShown()
{
    QFETCH(QString, how);
    ShellFixture f;
    QuilloraService& service = *f.service.service;
    LaunchArguments arguments;
    // "%20" decodes to a single space, which counts as nothing to read.
    if (how == QLatin1String("empty link"))
        arguments.urls = {QUrl(QStringLiteral("orvale://read?text=%20"))};
    else if (how != QLatin1String("clipboard"))
        arguments.urls = {QUrl(QStringLiteral("orvale://read?text=From%20a%20link"))};
    if (how == QLatin1String("cancelled document")) {
        const QString path = f.service.dir.filePath(QStringLiteral("talk.orvale"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[\"other\"]");
        file.close();
        // The link and the document come with the same launch. The pages are changed beforehand,
        // so the document raises the question, and the prepared cancel leaves the link's reading
        // as the only thing shown.
        arguments.urls.append(QUrl::fromLocalFile(path));
        service.script().setPages({QStringLiteral("typed")});
        f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::cancel;
    }
    if (how == QLatin1String("clipboard")) {
        auto* data = new QMimeData;
        data->setText(QStringLiteral("From the clipboard"));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        arguments.readClipboard = true;
    }
    f.shell->launch(arguments);
    QMainWindow* window = f.shell->mainWindow();
    // No reading begins in this row, so the window has to appear without a dismissal, and the
    // remaining steps do not apply.
    if (how == QLatin1String("empty link")) {
        QTRY_VERIFY(window->isVisible());
        QVERIFY(f.service.overlay->shown.isEmpty());
        return;
    }
    QTRY_VERIFY(service.isReading());
    // The window must be seen hidden first; only then does its return after the dismissal show
    // anything.
    QTRY_VERIFY(!window->isVisible());
    if (how == QLatin1String("director"))
        service.startDirectorReading(QStringLiteral("The director's words"));
    // Ends the reading from the overlay's side, as closing it on the screen would.
    f.service.overlay->dismiss();
    QTRY_VERIFY(!service.isReading());
    QTRY_VERIFY(window->isVisible());
}

void AppShellTest::emptyClipboardIsAnsweredInAnAlert()
{
    ShellFixture f;
    auto* data = new QMimeData;
    // An image alone leaves the clipboard filled but without text, so the alert is about missing
    // text rather than missing content.
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    LaunchArguments arguments;
    arguments.readClipboard = true;
    f.shell->launch(arguments);
    QTRY_COMPARE(f.service.prompts->alerts.size(), 1);
    QCOMPARE(f.service.prompts->alerts[0].message, QStringLiteral("No text found on pasteboard"));
    // The launch was for a reading that did not come about, so the window has to appear instead.
    QTRY_VERIFY(f.shell->mainWindow()->isVisible());
}

void AppShellTest::openedDocumentCarriesTheActivationToken()
{
    ShellFixture f;
    f.shell->launch({});
    DesktopInstance instance(QStringLiteral("org.orvale.OrvaleShellTest"));
    connectDesktopInstance(instance, *f.shell);
    const QString path = f.service.dir.filePath(QStringLiteral("talk.orvale"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[\"from the file manager\"]");
    file.close();
    // Removed before the request, so that the value found later can only come from it, and again
    // at the end, so that later tests do not inherit it.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    // Emitting the signal directly takes the path of a second start or a file manager's request
    // without a message on the bus.
    emit instance.openRequested({QUrl::fromLocalFile(path).toString()}, QStringLiteral("token-from-files"));
    QTRY_COMPARE(f.service.service->script().pages(), QStringList{QStringLiteral("from the file manager")});
    QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-from-files"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void AppShellTest::quitGivesBackTheModeADirectorSetAside()
{
    ShellFixture f;
    f.shell->launch({});
    NotchSettings& settings = f.service.settings;
    // Set to a mode other than the one a director's reading uses; otherwise the return to it could
    // not be told from no change at all.
    settings.setListeningMode(ListeningMode::classic);
    f.service.service->startDirectorReading(QStringLiteral("The director's words"));
    QCOMPARE(settings.listeningMode(), ListeningMode::wordTracking);
    // The fixture's prompts cancel by default, so success also means that no question about
    // unsaved changes was raised.
    QVERIFY(f.shell->requestQuit());
    QCOMPARE(f.quits, 1);
    QCOMPARE(settings.listeningMode(), ListeningMode::classic);
    QVERIFY(!f.service.service->directorIsReading());
}

void AppShellTest::quitEndsTheEventLoopWithStatusZero_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("viaQuit");
    QTest::newRow("quit command, unchanged") << false << true;
    QTest::newRow("quit command, changed, discard") << true << true;
    QTest::newRow("close button, changed, discard") << true << false;
}

void AppShellTest::quitEndsTheEventLoopWithStatusZero()
{
    QFETCH(bool, changed);
    QFETCH(bool, viaQuit);
    ShellFixture f;
    // This test is about the event loop ending, so the counting function is replaced by the
    // shell's own.
    f.shell->quitApplication = f.realQuit;
    f.shell->launch({});
    QVERIFY(QTest::qWaitForWindowExposed(f.shell->mainWindow()));
    if (changed)
        f.service.service->script().setPages({QStringLiteral("unsaved")});
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::discard;
    // Queued now but run once exec() below has started the loop, as a quit before that would have
    // no loop to end.
    QTimer::singleShot(0, f.shell.get(), [&f, viaQuit] {
        if (viaQuit)
            f.shell->action(AppShell::Command::quit)->trigger();
        else
            f.shell->mainWindow()->close();
    });
    // A quit that does not end the loop would keep it running until this gives up.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // The odd status makes the comparison with 0 fail, so a quit that does nothing ends in a
    // failed test and not in a hanging one.
    connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    giveUp.start(3000);
    QCOMPARE(QApplication::exec(), 0);
    // Ending the loop may close windows on its way; that must not ask the question a second time.
    QCOMPARE(f.service.prompts->asked.count(QStringLiteral("unsaved")), changed ? 1 : 0);
    QVERIFY(f.shell->isQuitting());
}

void AppShellTest::readingHidesTheMainWindowsOnTheNextTurn()
{
    ShellFixture f;
    f.shell->launch({});
    // A window that does not belong to the shell's main windows. It must stay on the screen when
    // the reading hides those.
    QWidget panel;
    panel.show();
    QMainWindow* window = f.shell->mainWindow();
    QVERIFY(window->isVisible());
    f.service.service->readText(QStringLiteral("go"));
    // Still visible directly after the call: the hiding waits for the next turn of the event loop.
    QVERIFY(window->isVisible());
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(panel.isVisible());
}

void AppShellTest::servicesEntryNeedsPlainText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QStringList>("shown");
    // A copied file offers a list of URLs. Qt can also present such a list as text, so the shell
    // has to tell it from real plain text.
    QTest::newRow("a file manager's copy") << QStringLiteral("addresses") << true << QStringList();
    QTest::newRow("an image") << QStringLiteral("image") << true << QStringList();
    QTest::newRow("plain text") << QStringLiteral("text") << false << QStringList{QStringLiteral("Read me")};
    // Empty text is text all the same: it gives no error, yet nothing is shown.
    QTest::newRow("empty text") << QStringLiteral("empty") << false << QStringList();
}

void AppShellTest::servicesEntryNeedsPlainText()
{
    QFETCH(QString, kind);
    QFETCH(bool, error);
    QFETCH(QStringList, shown);
    ShellFixture f;
    f.shell->launch({});
    auto* data = new QMimeData;
    if (kind == QLatin1String("addresses"))
        data->setUrls({QUrl::fromLocalFile(f.service.dir.filePath(QStringLiteral("notes.txt")))});
    else if (kind == QLatin1String("image"))
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    else
        data->setText(kind == QLatin1String("text") ? QStringLiteral("Read me") : QString());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    // The returned value is the error message; an empty optional means that text was found.
    const std::optional<QString> answer = f.shell->readClipboard();
    QCOMPARE(answer.has_value(), error);
    if (error)
        QCOMPARE(*answer, QStringLiteral("No text found on pasteboard"));
    // Gives a reading time to reach the overlay, and in the rows that expect none, time to show up
    // by mistake.
    QTest::qWait(10);
    QCOMPARE(f.service.overlay->shown, shown);
}

void AppShellTest::requestsWaitWhileAQuestionIsOpen()
{
    ShellFixture f;
    f.shell->launch({});
    QStringList ran;
    f.shell->queueRequest([&ran] { ran.append(QStringLiteral("before")); });
    QTRY_COMPARE(ran, QStringList{QStringLiteral("before")});

    QMessageBox question(QMessageBox::Warning, QString(), QStringLiteral("A question"), QMessageBox::Ok,
                         f.shell->mainWindow());
    QStringList ranWhileOpen;
    // Timers bound to the question fire inside the nested event loop that exec() runs, which is
    // how requests can arrive while it is open.
    QTimer::singleShot(0, &question, [&] {
        f.shell->queueRequest([&ran] { ran.append(QStringLiteral("first")); });
        f.shell->queueRequest([&ran] { ran.append(QStringLiteral("second")); });
    });
    // The delay leaves the queued requests ample time to run wrongly. The list is copied before
    // the question closes, because they may run as soon as it has gone.
    QTimer::singleShot(400, &question, [&] {
        ranWhileOpen = ran;
        question.done(QMessageBox::Ok);
    });
    question.exec();
    QCOMPARE(ranWhileOpen, QStringList{QStringLiteral("before")});
    // Both waiting requests run after the question, in the order they were queued.
    QTRY_COMPARE(ran,
                 (QStringList{QStringLiteral("before"), QStringLiteral("first"), QStringLiteral("second")}));

    // Once quitting is decided nothing further runs.
    f.service.prompts->unsavedAnswer = Prompts::UnsavedAnswer::discard;
    QVERIFY(f.shell->requestQuit());
    f.shell->queueRequest([&ran] { ran.append(QStringLiteral("late")); });
    QTest::qWait(20);
    // Still before, first and second: the request queued after the decision to quit was dropped.
    QCOMPARE(ran.size(), 3);
}

void AppShellTest::settingsThatCannotBeStoredAreToldOnce()
{
    ShellFixture f;
    {
        // With a limit of 0 no byte can be written to a file. The inner scope puts the old limit
        // back before the checks, so it covers just the two writes.
        FileSizeLimit full(0);
        // If the limit could not be set, the writes would succeed and the test would say nothing.
        QVERIFY(full.active());
        f.defaults.write(QStringLiteral("notchWidth"), 400.0);
        f.defaults.write(QStringLiteral("notchWidth"), 410.0);
    }
    // Not from inside the write: a control may be in the middle of its event.
    QVERIFY(f.service.prompts->alerts.isEmpty());
    // Two failed writes lead to one alert, shown on a later turn.
    QTRY_COMPARE(f.service.prompts->alerts.size(), 1);
    QCOMPARE(f.service.prompts->alerts[0].message, QStringLiteral("Settings can't be saved"));
    QVERIFY(f.service.prompts->alerts[0].informativeText.startsWith(
        QStringLiteral("Changes to settings last only until orvale quits.")));
    {
        FileSizeLimit full(0);
        // Another failure after the alert was shown must stay silent; the count below remains 1.
        f.defaults.write(QStringLiteral("notchWidth"), 420.0);
    }
    QCoreApplication::processEvents();
    QCOMPARE(f.service.prompts->alerts.size(), 1);
}

// Supplies main() and the application object. The moc output has to be included after it because
// the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(AppShellTest)
#include "tst_appshell.moc"
