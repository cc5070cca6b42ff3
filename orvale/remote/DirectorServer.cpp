#include "orvale/remote/DirectorServer.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/remote/JsonWriter.h"
#include "orvale/remote/RemoteTransport.h"
#include "orvale/remote/WebPages.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int tickMs = 100;

} // namespace

DirectorServer::DirectorServer(QObject* parent) : QObject(parent)
{
    init();
}

DirectorServer::DirectorServer(NotchSettings& settings, QObject* parent)
    : QObject(parent), m_settings(&settings)
{
    init();
}

void DirectorServer::init()
{
    m_transport = new RemoteTransport(RemoteTransport::Options{QByteArrayLiteral("no-store"),
                                                               [](int port) { return pageHTML(port); },
                                                               maxMessageBeforeAuth},
                                      this);
    connect(m_transport, &RemoteTransport::listenersChanged, this, &DirectorServer::listenersChanged);
    connect(m_transport, &RemoteTransport::webSocketAdmitted, this, &DirectorServer::acceptWebSocket);
}

DirectorServer::~DirectorServer() = default;

NotchSettings& DirectorServer::settings() const
{
    return m_settings ? *m_settings : NotchSettings::shared();
}

QString DirectorServer::generateAuthToken()
{
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0)
            return {};
        filled += size_t(n);
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
}

bool DirectorServer::tokenMatches(const QString& expected, const QString& given)
{
    if (expected.isEmpty())
        return false;
    const QByteArray a = expected.toUtf8();
    const QByteArray b = given.toUtf8();
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

bool DirectorServer::hasHttpListener() const
{
    return m_transport->hasPageListener();
}

bool DirectorServer::hasWebSocketListener() const
{
    return m_transport->hasWebSocketListener();
}

bool DirectorServer::hasBroadcastTimer() const
{
    return m_broadcastTimer != nullptr;
}

QString DirectorServer::lastError() const
{
    return m_transport->lastError();
}

int DirectorServer::pagePort() const
{
    return m_transport->pagePort();
}

int DirectorServer::webSocketPort() const
{
    return m_transport->webSocketPort();
}

void DirectorServer::stop()
{
    stopBroadcastTimer();
    m_transport->stop();
    const QList<Connection> connections = std::exchange(m_connections, {});
    m_authenticated.clear();
    for (const Connection& connection : connections) {
        if (connection.socket) {
            connection.socket->disconnect(this);
            connection.socket->abort();
            connection.socket->deleteLater();
        }
    }
    if (!connections.isEmpty())
        emit connectionCountChanged();
    contentActive = false;
}

void DirectorServer::startHTTPListener()
{
    m_transport->startPageListener(int(settings().directorServerPort()));
}

void DirectorServer::startWebSocketListener()
{
    m_transport->startWebSocketListener(int(settings().directorServerPort()) + 1);
}

void DirectorServer::acceptWebSocket(QWebSocket* socket)
{
    // Connections still waiting for their token count towards the limit.
    if (m_connections.size() >= maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    const quint64 id = m_nextId++;
    m_connections.append(Connection{socket, id});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& message) { handleMessage(message.toUtf8(), id); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& message) { handleMessage(message, id); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { removeConnection(id); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, id] { removeConnection(id); });
    QTimer::singleShot(authDeadlineMs, socket, [this, id] {
        if (!m_authenticated.contains(id))
            cancel(id);
    });
    emit connectionCountChanged();
}

QWebSocket* DirectorServer::socketFor(quint64 id) const
{
    for (const Connection& connection : m_connections) {
        if (connection.id == id)
            return connection.socket;
    }
    return nullptr;
}

void DirectorServer::cancel(quint64 id)
{
    if (QWebSocket* socket = socketFor(id))
        socket->abort();
    removeConnection(id);
}

void DirectorServer::removeConnection(quint64 id)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [id](const Connection& connection) { return connection.id == id; });
    if (it == m_connections.end())
        return;
    const QPointer<QWebSocket> socket = it->socket;
    m_connections.erase(it);
    m_authenticated.remove(id);
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    emit connectionCountChanged();
}

std::optional<DirectorServer::Command> DirectorServer::decode(const QByteArray& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    Command command;
    command.type = type.toString();

    const QJsonValue text = object.value(QLatin1String("text"));
    if (text.isString())
        command.text = text.toString();
    else if (!text.isUndefined() && !text.isNull())
        return std::nullopt;

    const QJsonValue count = object.value(QLatin1String("readCharCount"));
    if (count.isDouble()) {
        const double number = count.toDouble();
        // Integers only, and only those a double holds exactly.
        if (number != std::floor(number) || std::fabs(number) > 9007199254740992.0)
            return std::nullopt;
        command.readCharCount = qint64(number);
    } else if (!count.isUndefined() && !count.isNull()) {
        return std::nullopt;
    }
    return command;
}

void DirectorServer::handleMessage(const QByteArray& message, quint64 id)
{
    const std::optional<Command> command = decode(message);
    if (!command)
        return;
    // Acted on one turn later, in arrival order.
    QPointer<DirectorServer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, command = *command, id] {
            if (self)
                self->act(command, id);
        },
        Qt::QueuedConnection);
}

void DirectorServer::act(const Command& command, quint64 id)
{
    QWebSocket* socket = socketFor(id);
    if (!socket)
        return;
    if (m_authenticated.contains(id)) {
        if (command.type == QLatin1String("setText")) {
            if (command.text && onSetText)
                onSetText(*command.text);
        } else if (command.type == QLatin1String("updateText")) {
            if (command.text && command.readCharCount && onUpdateText)
                onUpdateText(*command.text, *command.readCharCount);
        } else if (command.type == QLatin1String("stop")) {
            if (onStop)
                onStop();
        }
        return;
    }
    if (command.type == QLatin1String("auth") && command.text && tokenMatches(authToken, *command.text)) {
        m_authenticated.insert(id);
        // A whole script may now arrive in one message.
        socket->setMaxAllowedIncomingFrameSize(maxMessageAfterAuth);
        socket->setMaxAllowedIncomingMessageSize(maxMessageAfterAuth);
        // A director that comes in during a reading sees it at once, not at the next change.
        if (contentActive) {
            const QByteArray bytes = encode(currentState());
            if (!bytes.isEmpty())
                sendTo(socket, bytes);
        }
        return;
    }
    cancel(id);
}

void DirectorServer::startBroadcastTimer()
{
    stopBroadcastTimer();
    auto* timer = new QTimer(this);
    timer->setInterval(tickMs);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &DirectorServer::broadcastState);
    timer->start();
    m_broadcastTimer = timer;
}

void DirectorServer::stopBroadcastTimer()
{
    if (m_broadcastTimer) {
        m_broadcastTimer->stop();
        delete m_broadcastTimer.data();
    }
}

DirectorState DirectorServer::currentState() const
{
    SpeechRecognizer* recognizer = speechRecognizer.data();
    const qint64 read = recognizer ? recognizer->recognizedCharCount() : 0;
    NotchSettings& store = settings();
    DirectorState state;
    state.words = words;
    state.highlightedCharCount = std::min(totalCharCount, read);
    state.totalCharCount = totalCharCount;
    state.isActive = true;
    state.isDone = totalCharCount > 0 && read >= totalCharCount;
    state.isListening = recognizer && recognizer->isListening();
    state.fontColor = cssColor(store.fontColorPreset());
    state.cueColor = cssColor(store.cueColorPreset());
    state.lastSpokenText = recognizer ? recognizer->lastSpokenText() : QString();
    state.audioLevels = recognizer ? recognizer->audioLevels() : QVector<double>();
    return state;
}

void DirectorServer::broadcastState()
{
    if (!contentActive || m_connections.isEmpty())
        return;
    sendState(currentState());
}

void DirectorServer::sendState(const DirectorState& state)
{
    if (m_connections.isEmpty())
        return;
    const QByteArray bytes = encode(state);
    if (bytes.isEmpty())
        return;
    if (m_lastBroadcastState && *m_lastBroadcastState == bytes)
        return;
    m_lastBroadcastState = bytes;
    QList<QPointer<QWebSocket>> targets;
    for (const Connection& connection : m_connections) {
        if (m_authenticated.contains(connection.id))
            targets.append(connection.socket);
    }
    for (const QPointer<QWebSocket>& socket : targets) {
        if (socket)
            sendTo(socket, bytes);
    }
}

void DirectorServer::sendTo(QWebSocket* socket, const QByteArray& bytes)
{
    // A page that stopped reading is let go; it reconnects and gets the current state.
    if (socket->bytesToWrite() > std::max<qint64>(maxUnsentBytes, 3 * qint64(bytes.size()))) {
        for (const Connection& connection : m_connections) {
            if (connection.socket == socket) {
                cancel(connection.id);
                return;
            }
        }
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(bytes));
}

QByteArray DirectorServer::encode(const DirectorState& state)
{
    JsonWriter json;
    json.beginObject();
    json.key("words");
    json.value(state.words);
    json.key("highlightedCharCount");
    json.value(state.highlightedCharCount);
    json.key("totalCharCount");
    json.value(state.totalCharCount);
    json.key("isActive");
    json.value(state.isActive);
    json.key("isDone");
    json.value(state.isDone);
    json.key("isListening");
    json.value(state.isListening);
    json.key("fontColor");
    json.value(state.fontColor);
    json.key("cueColor");
    json.value(state.cueColor);
    json.key("lastSpokenText");
    json.value(state.lastSpokenText);
    json.key("audioLevels");
    json.value(state.audioLevels);
    json.endObject();
    return json.result();
}

QByteArray DirectorServer::pageHTML(int webSocketPort)
{
    return WebPages::directorPage(webSocketPort);
}

QByteArray DirectorServer::pageResponse() const
{
    return m_transport->pageResponse(webSocketPort());
}
