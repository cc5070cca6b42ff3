// Runs the real viewer and director servers on loopback-reachable ports with a recogniser
// driven by commands, for the browser tests and the viewer benchmark. Commands arrive as
// JSON lines on standard input; events leave as JSON lines on standard output.
//
//   {"cmd":"startViewer","port":P}            {"cmd":"stopViewer"}
//   {"cmd":"startDirector","port":P,"token":T} {"cmd":"restartDirector","token":T}
//   {"cmd":"read","text":S,"hasNext":B}        {"cmd":"end"}
//   {"cmd":"mode","value":"classic"}          {"cmd":"speed","value":3}
//   {"cmd":"count","value":N}                 {"cmd":"levels","values":[...]}
//   {"cmd":"listening","value":B}             {"cmd":"spoken","text":S}
//   {"cmd":"advance","charsPerTick":N}        {"cmd":"status"}        {"cmd":"quit"}

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"
#include "orvale/core/TextRules.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Compact JSON contains no line breaks, so one event is exactly one line. Output to a pipe is
// block buffered; without the flush the driver could wait for an event that is still held here.
void emitEvent(const QJsonObject& event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Owns the recogniser and both servers, all on one settings object that must outlive it, as only a
// reference is kept. Commands and director signals end in the same private reading methods, so a
// text set by a director also reaches a running viewer.
class TestServer : public QObject {
public:
    explicit TestServer(NotchSettings& settings)
        : m_settings(settings), m_recognizer(settings), m_viewer(settings), m_director(settings)
    {
        // The event goes out before the text is examined, so the driver hears of a blank text too,
        // although startDirectorReading then returns at once.
        connect(&m_director, &DirectorServer::setTextRequested, this, [this](const QString& text) {
            emitEvent({{"event", "setText"}, {"text", text}});
            startDirectorReading(text);
        });
        connect(&m_director, &DirectorServer::updateTextRequested, this,
                [this](const QString& text, qint64 count) {
                    // The count is only reported. updateDirectorReading takes the position from
                    // the recogniser instead.
                    emitEvent({{"event", "updateText"}, {"text", text}, {"readCharCount", count}});
                    updateDirectorReading(text);
                });
        connect(&m_director, &DirectorServer::stopRequested, this, [this] {
            emitEvent({{"event", "stop"}});
            endReading();
        });
        // How late the main thread runs a 100 ms timer: what every broadcast tick waits for.
        m_probe.setTimerType(Qt::PreciseTimer);
        // The first timeout has nothing to measure from and only starts the clock. Each later one
        // stores the milliseconds since the one before, about 100 when the loop is on time.
        connect(&m_probe, &QTimer::timeout, this, [this] {
            if (m_probeClock.isValid())
                m_intervals.push_back(double(m_probeClock.nsecsElapsed()) / 1e6);
            m_probeClock.start();
        });
        m_probe.start(100);
        connect(&m_advance, &QTimer::timeout, this, [this] {
            m_recognizer.setRecognizedCharCount(m_recognizer.recognizedCharCount() + m_charsPerTick);
            // m_tick % 7 runs from 0 to 6, so the level climbs from 0.2 to 0.2 + 0.6 * 6 / 7,
            // about 0.71, and then drops back.
            m_recognizer.pushAudioLevel(0.2 + 0.6 * double(m_tick++ % 7) / 7.0);
        });
    }

    // Ends with a done event for every command, an unknown one included, so the driver can wait
    // for it. What a command emits directly, such as listening or status, comes before its done.
    void handle(const QJsonObject& command)
    {
        const QString cmd = command.value("cmd").toString();
        if (cmd == "startViewer") {
            m_settings.setBrowserServerPort(quint16(command.value("port").toInt()));
            m_viewer.stop();
            m_viewer.startHttpListener();
            m_viewer.startWebSocketListener();
            reportListeners("viewer", m_viewer.hasHttpListener(), m_viewer.hasWebSocketListener());
        } else if (cmd == "stopViewer") {
            m_viewer.stop();
        } else if (cmd == "startDirector" || cmd == "restartDirector") {
            // restartDirector may leave out the port and so keep the one in the settings. Without
            // this check the missing value would be read as 0 and overwrite it.
            if (command.contains("port"))
                m_settings.setDirectorServerPort(quint16(command.value("port").toInt()));
            m_director.stop();
            // Set between stop and start, so the new listeners come up with the new token already
            // in place.
            m_director.setAuthToken(command.value("token").toString());
            m_director.startHttpListener();
            m_director.startWebSocketListener();
            reportListeners("director", m_director.hasHttpListener(), m_director.hasWebSocketListener());
        } else if (cmd == "read") {
            startViewerReading(command.value("text").toString(), command.value("hasNext").toBool());
        } else if (cmd == "end") {
            endReading();
        } else if (cmd == "mode") {
            // A name that yields no mode leaves the setting as it is, and done is still sent.
            if (const auto mode = optionFromName<ListeningMode>(command.value("value").toString()))
                m_settings.setListeningMode(*mode);
        } else if (cmd == "speed") {
            m_settings.setScrollSpeed(command.value("value").toDouble());
        } else if (cmd == "count") {
            m_recognizer.setRecognizedCharCount(command.value("value").toInteger());
        } else if (cmd == "levels") {
            for (const QJsonValue& level : command.value("values").toArray())
                m_recognizer.pushAudioLevel(level.toDouble());
        } else if (cmd == "listening") {
            m_recognizer.setIsListening(command.value("value").toBool());
        } else if (cmd == "spoken") {
            m_recognizer.setLastSpokenText(command.value("text").toString());
        } else if (cmd == "advance") {
            m_charsPerTick = command.value("charsPerTick").toInteger();
            // Zero, a negative number or a missing value stops the simulated speech. A positive
            // one starts the timer, or restarts it with the new step.
            if (m_charsPerTick > 0)
                m_advance.start(100);
            else
                m_advance.stop();
        } else if (cmd == "status") {
            // The two loop figures cover the gaps stored since the last resetLoop, or since the
            // start if there was none.
            emitEvent({{"event", "status"},
                       {"viewers", m_viewer.connectionCount()},
                       {"directors", m_director.connectionCount()},
                       {"authenticated", m_director.authenticatedCount()},
                       {"recognizedCharCount", m_recognizer.recognizedCharCount()},
                       {"loopIntervalP99Ms", intervalPercentile(0.99)},
                       {"loopIntervalMaxMs", intervalPercentile(1.0)}});
        } else if (cmd == "resetLoop") {
            // The probe clock keeps running, so the first gap stored after this began before the
            // reset.
            m_intervals.clear();
        } else if (cmd == "quit") {
            // This only asks the event loop to end, so the done event below is still written.
            QCoreApplication::quit();
        }
        emitEvent({{"event", "done"}, {"cmd", cmd}});
    }

private:
    double intervalPercentile(double p) const
    {
        // Must come before size() - 1, which would wrap round on an empty vector because the size
        // is unsigned.
        if (m_intervals.empty())
            return 0;
        std::vector<double> sorted = m_intervals;
        std::sort(sorted.begin(), sorted.end());
        // Adding 0.5 before the cast rounds to the nearest index. With 101 gaps, 0.99 gives 99.5
        // and so index 99, the second largest, while 1.0 gives index 100, the largest.
        return sorted.at(std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5)));
    }

    // The page and the WebSocket have separate listeners, so one can fail alone, for instance when
    // its port is taken; hence two flags.
    void reportListeners(const char* server, bool page, bool webSocket)
    {
        emitEvent({{"event", "listening"}, {"server", server}, {"page", page}, {"webSocket", webSocket}});
    }

    void startViewerReading(const QString& text, bool hasNext)
    {
        const QStringList words = splitTextIntoWords(trimText(text));
        // Done before the check for a viewer, so a read command resets the position even when no
        // viewer is running.
        m_recognizer.setRecognizedCharCount(0);
        if (!m_viewer.hasHttpListener())
            return;
        m_viewer.setFeed({.words = words,
                          .totalCharCount = totalCharCount(words),
                          .hasNextPage = hasNext,
                          .speechRecognizer = &m_recognizer,
                          .contentActive = true});
        m_viewer.startBroadcastTimer();
    }

    void startDirectorReading(const QString& text)
    {
        const QString trimmed = trimText(text);
        if (trimmed.isEmpty())
            return;
        const QStringList words = splitTextIntoWords(trimmed);
        // The recogniser gets the same trimmed string that the words are split from, so that
        // character counts mean the same in both.
        m_recognizer.start(trimmed);
        m_recognizer.setRecognizedCharCount(0);
        m_director.setFeed({.words = words,
                            .totalCharCount = totalCharCount(words),
                            .speechRecognizer = &m_recognizer,
                            .contentActive = true});
        m_director.startBroadcastTimer();
        // Mirrors the text to the viewer, without a next page. It does nothing more than reset the
        // count again if no viewer is listening.
        startViewerReading(trimmed, false);
    }

    // Swaps the words under a running reading and keeps the position reached. Blank text is
    // ignored, and so is an update with no active director feed, so one that arrives after a stop
    // cannot revive the reading.
    void updateDirectorReading(const QString& text)
    {
        const QString trimmed = trimText(text);
        if (trimmed.isEmpty() || !m_director.feed().contentActive)
            return;
        const QStringList words = splitTextIntoWords(trimmed);
        m_recognizer.updateText(trimmed, m_recognizer.recognizedCharCount());
        // Changing a copy of the current feed keeps its other fields, such as the recogniser
        // pointer and contentActive.
        DirectorFeed director = m_director.feed();
        director.words = words;
        director.totalCharCount = totalCharCount(words);
        m_director.setFeed(director);
        if (m_viewer.hasHttpListener()) {
            BrowserFeed viewer = m_viewer.feed();
            viewer.words = words;
            viewer.totalCharCount = director.totalCharCount;
            // Progress measured in the old words does not carry over to the new ones.
            viewer.timerWordProgress = 0;
            m_viewer.setFeed(viewer);
        }
    }

    // Serves both the end command and a director's stop. With the timers stopped no tick would
    // tell the pages that reading is over, so the inactive state is sent explicitly.
    void endReading()
    {
        m_director.setFeed({});
        m_director.stopBroadcastTimer();
        m_director.broadcast(DirectorState::inactive());
        m_viewer.setFeed({});
        m_viewer.stopBroadcastTimer();
        m_viewer.broadcast(BrowserState::inactive());
    }

    NotchSettings& m_settings;
    // Declared before the servers, whose feeds point to it: members are destroyed in reverse
    // order, so both servers go first.
    SpeechRecognizer m_recognizer;
    BrowserServer m_viewer;
    DirectorServer m_director;
    QTimer m_advance;
    QTimer m_probe;
    QElapsedTimer m_probeClock;
    std::vector<double> m_intervals;
    qint64 m_charsPerTick = 0;
    int m_tick = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Settings changed by commands land in a directory that is removed at exit. It is declared
    // before the settings so that it outlives them.
    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    TestServer server(settings);

    // Keeps an unfinished line between reads, since one read may deliver half a command or several
    // at once.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Covers end of input (0) and a read error (-1). A descriptor at end of input stays
        // readable, so the notifier would fire again if it were left enabled.
        if (n <= 0) {
            // The driver went away: nothing may be left running.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(n));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            // A line that is not a JSON object is dropped without a done event.
            if (document.isObject())
                server.handle(document.object());
        }
    });
    // The notifier already exists at this point, and commands sent early wait in the pipe until
    // the loop runs.
    emitEvent({{"event", "ready"}});
    return app.exec();
}
