// Opens each overlay surface on the current display with a sample page and saves a
// screenshot of every screen: pinned, floating and full-screen overlays, and the mirrored
// external display. Usage: overlay_shots <output folder>

#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/speech/SpeechRecognizer.h"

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

class StillRecognizer : public SpeechRecognizer {
public:
    void start(const QString& text) override
    {
        loadText(text);
        setIsListening(true);
    }
    void stop() override { setIsListening(false); }
    void resume() override { setIsListening(true); }
    void cleanupRecognition() override {}
    void stopAudioEngine() override {}
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(70, 110, 160));
        gradient.setColorAt(1, QColor(170, 120, 90));
        painter.fillRect(rect(), gradient);
        painter.setPen(QColor(255, 255, 255, 120));
        for (int y = 0; y < height(); y += 40)
            painter.drawLine(0, y, width(), y);
    }
};

const QString sample = QStringLiteral(
    "Good evening and welcome. [pause] Tonight we look at how a small team built a teleprompter "
    "that listens to the reader and follows every word, so the speaker never loses the place "
    "and never has to touch a key while talking to the camera.");

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    QList<Backdrop*> backdrops;
    for (QScreen* screen : QGuiApplication::screens()) {
        auto* backdrop = new Backdrop;
        backdrop->setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        backdrop->setGeometry(screen->geometry());
        backdrop->show();
        backdrops.append(backdrop);
    }

    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("shots.ini"))));
    NotchOverlayController overlay(std::make_unique<StillRecognizer>());
    overlay.setSettings(&settings);
    ExternalDisplayController external;
    external.setSettings(&settings);
    SpeechRecognizer& recognizer = overlay.speechRecognizer();
    overlay.overlayContent().setPageCount(3);
    overlay.overlayContent().setPagePreviews({QStringLiteral("Good evening and welcome."),
                                              QStringLiteral("The second page"), QStringLiteral("Thanks")});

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
    if (QWidget* panel = overlay.panel())
        panel->grab().save(QDir(folder).filePath(QStringLiteral("floating-done-panel.png")));
    overlay.dismiss();
    wait(600);

    settings.setFollowCursorWhenUndocked(true);
    QCursor::setPos(QPoint(700, 300));
    overlay.show(sample, true, [] {});
    wait(700);
    read(80);
    QCursor::setPos(QPoint(900, 400));
    wait(700);
    shoot(folder, QStringLiteral("following"));
    overlay.dismiss();
    wait(600);
    settings.setFollowCursorWhenUndocked(false);

    settings.setOverlayMode(OverlayMode::fullscreen);
    overlay.show(sample, true, [] {});
    wait(500);
    read(100);
    wait(800);
    shoot(folder, QStringLiteral("fullscreen"));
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
