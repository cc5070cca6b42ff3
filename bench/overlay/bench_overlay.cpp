// Measures the CPU time the overlay costs: 10 s of a floating panel following a moving
// pointer, and 10 s of a word-tracking page being highlighted in the pinned overlay, each
// printed as CPU seconds per second of wall time. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise. Usage: bench_overlay [seconds per case]

#include "speech/RecognizerFakes.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// The desktop's screens, with a pointer that circles the first screen.
class CirclingPointer : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override { return ScreenSource::system().screens(); }
    std::optional<int> mainScreenIndex() const override { return ScreenSource::system().mainScreenIndex(); }
    QPointF pointerPosition() const override
    {
        const double t = double(m_clock.elapsed()) / 1000.0;
        return QPointF(600 + 300 * std::cos(t * 2), 400 + 200 * std::sin(t * 2));
    }
    void start() { m_clock.start(); }

private:
    QElapsedTimer m_clock;
};

double processSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runFor(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void report(const char* name, double cpu, double wall)
{
    std::printf("%-34s cpu %.3f s over %.2f s wall: %.1f %% of one core\n", name, cpu, wall,
                100.0 * cpu / wall);
}

QString pageText()
{
    QStringList words;
    for (int i = 0; i < 160; ++i)
        words.append(QStringLiteral("word%1").arg(i % 37));
    return words.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("bench.ini"))));
    CirclingPointer pointer;
    pointer.start();
    // Listens without any audio: the microphone delivers nothing and the engine hears nothing.
    RecognizerFakes silent;
    NotchOverlayController controller(settings, std::make_unique<SpeechRecognizer>(settings, silent.parts()));
    controller.setScreenSource(&pointer);

    {
        settings.setOverlayMode(OverlayMode::floating);
        settings.setFollowCursorWhenUndocked(true);
        controller.show(pageText(), false, [] {});
        runFor(1);
        QElapsedTimer wall;
        wall.start();
        const double cpu = processSeconds();
        runFor(seconds);
        report("pointer following", processSeconds() - cpu, double(wall.elapsed()) / 1000.0);
        controller.dismiss();
        runFor(1);
    }

    {
        settings.setOverlayMode(OverlayMode::pinned);
        settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
        settings.setListeningMode(ListeningMode::wordTracking);
        const QString text = pageText();
        controller.show(text, false, [] {});
        runFor(1);
        // A reader at about three words a second: one word's worth of characters every 330 ms.
        SpeechRecognizer& recognizer = controller.speechRecognizer();
        const QStringList words = text.split(QLatin1Char(' '));
        int word = 0;
        qint64 count = 0;
        QTimer reader;
        reader.setInterval(330);
        QObject::connect(&reader, &QTimer::timeout, &reader, [&] {
            if (word < words.size() - 1) {
                count += words.at(word).size() + 1;
                ++word;
                recognizer.setRecognizedCharCount(count);
                recognizer.pushAudioLevel(0.2 + 0.1 * (word % 3));
            }
        });
        reader.start();
        QElapsedTimer wall;
        wall.start();
        const double cpu = processSeconds();
        runFor(seconds);
        report("word-tracking page highlighted", processSeconds() - cpu, double(wall.elapsed()) / 1000.0);
        reader.stop();
        controller.dismiss();
        runFor(1);
    }
    return 0;
}
