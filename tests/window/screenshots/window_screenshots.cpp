// Renders the main window, the about sheet and each onboarding step into PNG files for
// review: window_screenshots <output folder>. Run under a real X server (Xvfb).
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/window/AboutView.h"
#include "orvale/window/ContentView.h"
#include "orvale/window/Motion.h"
#include "orvale/window/OnboardingView.h"
#include "speech/FakeSpeechEngine.h"

#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/ManualScheduler.h"

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Saves the top left of the whole screen, not of one window, so sheets that are windows of their
// own are in the picture.
void grab(const QString& folder, const QString& name)
{
    // Keeps the event loop running so that the last changes are laid out and painted before the
    // screen is read.
    QTest::qWait(300);
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    // The limit of 1400 by 900 is in logical pixels and the pixmap is in device pixels: at a ratio
    // of 2 up to 2800 by 1800 are kept. A smaller screen is saved whole.
    shot.copy(0, 0, std::min(shot.width(), 1400 * int(shot.devicePixelRatio())),
              std::min(shot.height(), 900 * int(shot.devicePixelRatio())))
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);
    Motion::setEnabled(false);

    testsupport::TestSettings settings;
    settings.setSpeechLocale(QStringLiteral("en_US"));
    QuilloraService service(settings, QuilloraService::Parts{});

    ContentView window(service, settings);
    window.move(40, 40);
    window.resize(980, 640);
    window.show();
    service.script().setPages(
        {ContentView::defaultText(),
         QStringLiteral("Thank you all for coming tonight. [pause] Let me start with a story about "
                        "the first time I spoke in public.\n\nIt did not go well."),
         QStringLiteral("Questions and answers\n\nKeep answers short. [smile]")});
    service.script().setCurrentFileURL(QUrl::fromLocalFile(QStringLiteral("/home/user/Keynote Talk.orvale")));
    // No saved pages against three present ones makes the document count as changed, so its title
    // carries the mark.
    service.script().setSavedPages({});
    // Page indexes start at 0, so this marks the second page as read.
    service.script().setReadPages({1});
    grab(folder, QStringLiteral("window-three-pages"));

    // The window has already appeared, so this single empty page is not replaced by the welcome
    // text as it would be on a first show.
    service.script().setPages({QString()});
    service.script().setCurrentFileURL({});
    service.script().setSavedPages({QString()});
    grab(folder, QStringLiteral("window-empty"));
    service.script().setPages({ContentView::defaultText()});

    // Dictating: a speaking voice's levels from a file and a recogniser that the tool drives.
    auto speech = std::make_shared<FakeSpeechBackend>();
    auto voice = std::make_shared<WavAudio>();
    voice->sampleRate = 48000;
    voice->channelCount = 1;
    // One second of a tone near 382 Hz (0.05 * 48000 / 2π). The slower sine makes it swell about
    // five times a second, up to a peak of 0.12, so the levels vary as in speech.
    for (int i = 0; i < 48000; ++i)
        voice->samples.push_back(float(0.12 * std::abs(std::sin(i / 3000.0)) * std::sin(i * 0.05)));
    auto files = std::make_shared<FileAudioBackend>(voice, FileAudioPacing::lockstep);
    window.dictation().setParts({speech, files, std::make_shared<ManualScheduler>()});
    service.script().setPages({QStringLiteral("Notes for Monday:\n\n")});
    QTextCursor caret = window.findChild<QPlainTextEdit*>()->textCursor();
    // textCursor() returns a copy, so the move takes effect only once setTextCursor() hands it
    // back.
    caret.movePosition(QTextCursor::End);
    window.findChild<QPlainTextEdit*>()->setTextCursor(caret);
    QApplication::processEvents();
    window.toggleDictation();
    // Gives queued work of the start a chance to run before the current capture and recogniser are
    // used.
    QApplication::processEvents();
    files->current()->pump(40);
    FakeSpeechEngine::say(speech->engine->current(), QStringLiteral("thank you all for coming"));
    grab(folder, QStringLiteral("window-dictating"));
    window.toggleDictation();
    service.script().setPages({ContentView::defaultText()});

    window.setShowAbout(true);
    grab(folder, QStringLiteral("about-sheet"));
    window.setShowAbout(false);

    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* onboarding = new OnboardingView([] {}, [] {}, &sheet);
    layout->addWidget(onboarding);
    // open() returns at once, unlike exec(), so the loop below can take its shots while the sheet
    // is up.
    sheet.open();
    // Each shot comes before the click that moves on, so the first shows the sheet as opened. The
    // third click follows the last shot, and both callbacks given to the view are empty.
    for (int step = 0; step < 3; ++step) {
        grab(folder, QStringLiteral("onboarding-step-%1").arg(step + 1));
        onboarding->primaryButton()->click();
    }
    return 0;
}
