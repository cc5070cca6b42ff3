// Opens each overlay surface on the current display with a sample page and saves a
// screenshot of every screen: pinned, floating and full-screen overlays, and the mirrored
// external display. With "motion" it instead stops each overlay animation half-way and saves
// a screenshot of it (run once with and once without a compositor).
// Usage: overlay_shots <output folder> [motion]

#include "speech/RecognizerFakes.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Keeps the event loop running for the given time, so timers, animations and repaints go on; a
// plain sleep would stop them, and the shots would show a stale state.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Window id 0 stands for the whole screen, so the shot includes the backdrop and anything else on
// it. The name "pinned" gives pinned-screen0.png, pinned-screen1.png and so on; an existing file
// of that name is overwritten.
void shoot(const QString& folder, const QString& name)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QPixmap shot = screens.at(i)->grabWindow(0);
        shot.save(QDir(folder).filePath(QStringLiteral("%1-screen%2.png").arg(name).arg(i)));
    }
}

// A desktop stand-in behind the panels, so that what they leave see-through shows.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Runs from the top left to the bottom right corner, so the colour differs from place to
        // place and, with the lines every 40 pixels, shows through a translucent panel.
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(70, 110, 160));
        gradient.setColorAt(1, QColor(170, 120, 90));
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor(255, 255, 255, 120));
        for (int y = 0; y < height(); y += 40)
            painter.drawLine(0, y, width(), y);
    }
};

// The counts passed to read() are positions in this text, with the cue and the spaces included: 40
// falls in "Tonight", 60 in "small", 80 in "teleprompter" and 100 in "listens". Changing the words
// moves those places.
const QString sample = QStringLiteral(
    "Good evening and welcome. [pause] Tonight we look at how a small team built a teleprompter "
    "that listens to the reader and follows every word, so the speaker never loses the place "
    "and never has to touch a key while talking to the camera.");

// Stops the panel's animation of that name at `ms` after its start and lets it repaint.
void freeze(QWidget* panel, const char* name, int ms)
{
    // A missing panel or animation is passed over without a message, and the next shot then shows
    // whatever state the overlay is in.
    if (!panel)
        return;
    auto* animation = panel->findChild<QAbstractAnimation*>(QLatin1String(name));
    if (!animation)
        return;
    // Only a running animation can be paused. Once paused it keeps its time while the event loop
    // runs on, so the shot does not depend on how quickly it is taken.
    if (animation->state() == QAbstractAnimation::Running)
        animation->pause();
    // Also works on an animation that is already paused, which lets one animation be frozen at
    // several points in turn.
    animation->setCurrentTime(ms);
    wait(80);
}

// Undoes a freeze by jumping to the end. A paused animation that runs forward stops there and
// emits finished(), so what waits for its end can go on; left paused, it would hold the overlay
// half-way.
void finish(QWidget* panel, const char* name)
{
    if (!panel)
        return;
    if (auto* animation = panel->findChild<QAbstractAnimation*>(QLatin1String(name)))
        animation->setCurrentTime(animation->totalDuration());
    wait(50);
}

// Each scene follows one pattern: trigger a change, freeze its animation, take the shot, then
// finish the animation before the next trigger. Settings and page state carry over from scene to
// scene, so the order of the scenes matters.
void shootMotion(const QString& folder, NotchOverlayController& overlay, NotchSettings& settings,
                 SpeechRecognizer& recognizer, const QString& sample)
{
    OverlayContent& content = overlay.overlayContent();
    // Plays the recogniser's part: position, last spoken words and a full set of levels. The
    // levels are uneven but the same on each run: 0.15, 0.50, 0.35 and so on, never above 0.60.
    const auto read = [&recognizer](qint64 count) {
        recognizer.setRecognizedCharCount(count);
        recognizer.setLastSpokenText(QStringLiteral("good evening and welcome tonight we look"));
        for (int i = 0; i < SpeechRecognizer::levelCount; ++i)
            recognizer.pushAudioLevel(0.15 + 0.5 * ((i * 7) % 10) / 10.0);
    };
    settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
    settings.setAutoNextPage(true);
    settings.setAutoNextPageDelay(5);

    settings.setOverlayMode(OverlayMode::pinned);
    overlay.show(sample, true, [] {});
    wait(50);
    freeze(overlay.panel(), "open", 200);
    shoot(folder, QStringLiteral("motion-pinned-growing"));
    // The animation is still paused from the first freeze, so this only moves it on from 200 to
    // 475 ms.
    freeze(overlay.panel(), "open", 475);
    shoot(folder, QStringLiteral("motion-pinned-content-fading-in"));
    finish(overlay.panel(), "open");
    read(60);
    wait(300);
    content.setShowPagePicker(true);
    freeze(overlay.panel(), "bodyTransition", 175);
    shoot(folder, QStringLiteral("motion-pinned-picker-fading-in"));
    finish(overlay.panel(), "bodyTransition");
    content.setShowPagePicker(false);
    // Closing the picker runs the same animation as the done state below; it is brought to its end
    // here so that the next freeze catches the new transition.
    finish(overlay.panel(), "bodyTransition");
    read(content.totalCharCount());
    freeze(overlay.panel(), "bodyTransition", 250);
    shoot(folder, QStringLiteral("motion-pinned-done-growing"));
    finish(overlay.panel(), "bodyTransition");
    wait(1100);
    freeze(overlay.panel(), "countdownChange", 150);
    shoot(folder, QStringLiteral("motion-pinned-countdown-changing"));
    finish(overlay.panel(), "countdownChange");
    // Going back to the start of the page leaves the done state, which brings the text in again.
    read(0);
    freeze(overlay.panel(), "bodyTransition", 250);
    shoot(folder, QStringLiteral("motion-pinned-text-entering"));
    finish(overlay.panel(), "bodyTransition");
    overlay.dismiss();
    freeze(overlay.panel(), "close", 250);
    shoot(folder, QStringLiteral("motion-pinned-collapsing"));
    wait(600);

    settings.setOverlayMode(OverlayMode::floating);
    overlay.show(sample, true, [] {});
    wait(50);
    read(40);
    freeze(overlay.panel(), "appear", 150);
    shoot(folder, QStringLiteral("motion-floating-appearing"));
    finish(overlay.panel(), "appear");
    // Fetched before dismiss(), so that the panel can still be reached while it goes away. It must
    // still exist after the short wait, because freeze() only tests for null.
    QWidget* floating = overlay.panel();
    overlay.dismiss();
    wait(20);
    freeze(floating, "appear", 125);
    shoot(folder, QStringLiteral("motion-floating-disappearing"));
    wait(600);

    // The floating mode is still set from the scene before; only following the pointer is added.
    settings.setFollowCursorWhenUndocked(true);
    overlay.show(sample, true, [] {});
    wait(400);
    shoot(folder, QStringLiteral("motion-stop-button"));
    overlay.dismiss();
    wait(600);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool motion = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("motion");
    QDir().mkpath(folder);

    QList<Backdrop*> backdrops;
    for (QScreen* screen : QGuiApplication::screens()) {
        // The backdrops have no parent, so both ways out of main delete them, while the
        // application object still exists. They are shown before any overlay is opened.
        auto* backdrop = new Backdrop;
        // Without the window manager the backdrop gets no frame and is not moved or resized, so it
        // covers exactly the geometry of its screen.
        backdrop->setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        backdrop->setGeometry(screen->geometry());
        backdrop->show();
        backdrops.append(backdrop);
    }

    QTemporaryDir dir;
    // A settings file in a temporary folder keeps the user's own settings out of the shots and
    // unchanged by them. The folder is declared first and so removed last.
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("shots.ini"))));
    // Listens without any audio; the shots set what it has read.
    RecognizerFakes still;
    NotchOverlayController overlay(settings, std::make_unique<SpeechRecognizer>(settings, still.parts()));
    ExternalDisplayController external(settings);
    // The controller was handed the recogniser, so this reference and the pointer given to the
    // external display are good only while overlay lives.
    SpeechRecognizer& recognizer = overlay.speechRecognizer();
    overlay.overlayContent().setPageCount(3);
    overlay.overlayContent().setPagePreviews({QStringLiteral("Good evening and welcome."),
                                              QStringLiteral("The second page"), QStringLiteral("Thanks")});

    if (motion) {
        shootMotion(folder, overlay, settings, recognizer, sample);
        qDeleteAll(backdrops);
        return 0;
    }

    const auto read = [&recognizer](qint64 count) {
        recognizer.setRecognizedCharCount(count);
        recognizer.setLastSpokenText(QStringLiteral("good evening and welcome tonight we look"));
        for (int i = 0; i < SpeechRecognizer::levelCount; ++i)
            recognizer.pushAudioLevel(0.15 + 0.5 * ((i * 7) % 10) / 10.0);
    };

    settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
    settings.setOverlayMode(OverlayMode::pinned);
    overlay.show(sample, true, [] {});
    wait(900);
    read(60);
    wait(700);
    shoot(folder, QStringLiteral("pinned"));
    overlay.overlayContent().setShowPagePicker(true);
    wait(300);
    shoot(folder, QStringLiteral("pinned-picker"));
    overlay.overlayContent().setShowPagePicker(false);
    overlay.dismiss();
    // Short enough to catch the panel on its way out; the longer wait after the shot lets it go
    // before the next mode is set.
    wait(300);
    shoot(folder, QStringLiteral("pinned-closing"));
    wait(400);

    settings.setOverlayMode(OverlayMode::floating);
    overlay.show(sample, true, [] {});
    wait(700);
    read(80);
    wait(700);
    shoot(folder, QStringLiteral("floating"));
    read(overlay.overlayContent().totalCharCount());
    wait(800);
    // Renders the widget itself instead of the screen, so neither the backdrop nor other windows
    // appear in the picture. Without a panel no file is written.
    if (QWidget* panel = overlay.panel())
        panel->grab().save(QDir(folder).filePath(QStringLiteral("floating-done-panel.png")));
    overlay.dismiss();
    wait(600);

    settings.setFollowCursorWhenUndocked(true);
    QCursor::setPos(QPoint(700, 300));
    overlay.show(sample, true, [] {});
    wait(700);
    read(80);
    // Moves the pointer 200 pixels right and 100 down after the panel has opened, so the shot
    // shows the panel having followed and not merely where it opened.
    QCursor::setPos(QPoint(900, 400));
    wait(700);
    shoot(folder, QStringLiteral("following"));
    overlay.dismiss();
    wait(600);
    // Settings outlast a scene, so this one is put back before the full-screen and mirrored shots.
    settings.setFollowCursorWhenUndocked(false);

    settings.setOverlayMode(OverlayMode::fullscreen);
    overlay.show(sample, true, [] {});
    wait(500);
    read(100);
    wait(800);
    shoot(folder, QStringLiteral("fullscreen"));
    // Set before the count reaches the end, so the done state is drawn for a last page; the
    // floating done shot above leaves a next page in place.
    overlay.overlayContent().setHasNextPage(false);
    read(overlay.overlayContent().totalCharCount());
    wait(800);
    if (QWidget* panel = overlay.panel())
        panel->grab().save(QDir(folder).filePath(QStringLiteral("fullscreen-done-panel.png")));
    overlay.dismiss();
    wait(600);

    settings.setOverlayMode(OverlayMode::pinned);
    settings.setExternalDisplayMode(ExternalDisplayMode::mirror);
    settings.setMirrorAxis(MirrorAxis::horizontal);
    overlay.show(sample, true, [] {});
    // Taken from the overlay so that both displays split the page alike. They also share the
    // recogniser, so the one read(100) below moves both.
    const QStringList words = overlay.overlayContent().words();
    external.show(&recognizer, words, overlay.overlayContent().totalCharCount(), true);
    wait(800);
    read(100);
    wait(800);
    shoot(folder, QStringLiteral("external-mirrored"));
    if (QWidget* panel = external.panel())
        panel->grab().save(QDir(folder).filePath(QStringLiteral("external-mirrored-panel.png")));
    external.hide();
    overlay.dismiss();
    wait(600);
    qDeleteAll(backdrops);
    return 0;
}
