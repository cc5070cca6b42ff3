#pragma once

#include "orvale/remote/BrowserState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class SpeechRecognizer;

// Publishes the prompter to browsers: a page on browserServerPort and a WebSocket
// stream of states on the next port. The constructor starts nothing.
class BrowserServer : public QObject {
    Q_OBJECT
public:
    explicit BrowserServer(QObject* parent = nullptr);
    ~BrowserServer() override;

    // The session feed, written by the reading service.
    QStringList words;
    qint64 totalCharCount = 0;
    bool hasNextPage = false;
    QPointer<SpeechRecognizer> speechRecognizer;
    double timerWordProgress = 0;
    bool contentActive = false;

    // Present exactly while the page listener exists.
    virtual bool hasHttpListener() const;
    virtual bool hasBroadcastTimer() const;

    virtual void stop();
    virtual void startHTTPListener();
    virtual void startWebSocketListener();
    virtual void startBroadcastTimer();
    // Invalidates and clears the broadcast timer.
    virtual void stopBroadcastTimer();
    virtual void broadcast(const BrowserState& state);
};
