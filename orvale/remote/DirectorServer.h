#pragma once

#include "orvale/remote/DirectorState.h"
#include "orvale/remote/RemoteServer.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

class NotchSettings;
class SpeechRecognizer;

// What the reading service tells the director server about the director's reading.
struct DirectorFeed {
    QStringList words{};
    qint64 totalCharCount = 0;
    QPointer<SpeechRecognizer> speechRecognizer{};
    // While false, ticks send nothing and a newly admitted director is sent no state.
    bool contentActive = false;
};

// Lets a remote director send, edit and stop the script: a page on directorServerPort and
// a WebSocket channel on the next port, guarded by a per-start access token. The page
// itself carries no token: the director's address holds it in its fragment.
class DirectorServer : public RemoteServer {
    Q_OBJECT
public:
    // The settings store is not owned.
    explicit DirectorServer(NotchSettings& settings, QObject* parent = nullptr);
    ~DirectorServer() override;

    // Authenticated directors at once.
    static constexpr int maxConnections = 5;
    // Connections waiting for their token, at once and from one client.
    static constexpr int maxWaiting = 32;
    static constexpr int maxWaitingPerClient = 4;
    static constexpr int authDeadlineMs = 5'000;
    static constexpr quint64 maxMessageBeforeAuth = 8 * 1024;
    static constexpr quint64 maxMessageAfterAuth = 1024 * 1024;
    static constexpr qint64 maxUnsentBytes = 1024 * 1024;
    // Directors' commands are acted on at most once per interval, the newest winning; the
    // page itself sends at most one edit per 300 ms.
    static constexpr int commandIntervalMs = 250;

    // The token a director must send first; empty admits nobody.
    void setAuthToken(const QString& token) { m_authToken = token; }
    const QString& authToken() const { return m_authToken; }

    void setFeed(DirectorFeed feed);
    const DirectorFeed& feed() const { return m_feed; }

    // 32 bytes of secure random as 64 lower-case hex digits; empty when no random source works.
    static QString generateAuthToken();
    // Constant-time comparison; an empty expected token matches nothing.
    static bool tokenMatches(const QString& expected, const QString& given);

    int authenticatedCount() const;
    const std::optional<QByteArray>& lastBroadcastState() const { return m_lastBroadcastState; }

    // Also ends the feed's reading.
    void stop() override;
    // Sends the state to every authenticated director, unless it is the one sent last.
    void broadcast(const DirectorState& state);

    // One tick: sends the current state when it changed.
    void broadcastState() override;
    DirectorState currentState() const;

    static QByteArray encode(const DirectorState& state);
    static QByteArray pageHTML(int webSocketPort);

signals:
    // An authenticated director's commands, at most one per commandIntervalMs.
    void setTextRequested(const QString& text);
    void updateTextRequested(const QString& text, qint64 readCharCount);
    void stopRequested();

private:
    struct Command {
        QString type;
        std::optional<QString> text;
        std::optional<qint64> readCharCount;
    };

    void acceptWebSocket(quint64 id) override;
    void handleMessage(quint64 id, const QByteArray& message) override;
    void act(const Command& command, quint64 id);
    // Folds a director's command into the one waiting, as if both had been acted on.
    void take(const Command& command);
    void actOnWaitingCommand();
    static std::optional<Command> decode(const QByteArray& message);

    QString m_authToken;
    DirectorFeed m_feed;
    std::optional<QByteArray> m_lastBroadcastState;
    std::optional<Command> m_waitingCommand;
    // Fires at once for a command after a quiet interval, then closes the next interval.
    QTimer m_commandTimer;
};
