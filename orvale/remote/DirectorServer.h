#pragma once

#include "orvale/remote/DirectorState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class SpeechRecognizer;

// Lets a remote director send, edit and stop the script: a page on directorServerPort and
// a WebSocket channel on the next port, guarded by a per-start access token.
class DirectorServer : public QObject {
    Q_OBJECT
public:
    explicit DirectorServer(QObject* parent = nullptr);
    ~DirectorServer() override;

    QString authToken;
    QStringList words;
    qint64 totalCharCount = 0;
    QPointer<SpeechRecognizer> speechRecognizer;
    bool contentActive = false;

    std::function<void(const QString& text)> onSetText;
    std::function<void(const QString& text, qint64 readCharCount)> onUpdateText;
    std::function<void()> onStop;

    // 32 bytes of secure random as 64 lower-case hex digits; empty when no random source works.
    static QString generateAuthToken();

    virtual bool hasHttpListener() const;
    virtual bool hasBroadcastTimer() const;

    virtual void stop();
    virtual void startHTTPListener();
    virtual void startWebSocketListener();
    virtual void startBroadcastTimer();
    virtual void stopBroadcastTimer();
    virtual void sendState(const DirectorState& state);
};
