#include "orvale/remote/DirectorServer.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/core/TextRules.h"
#include "orvale/remote/JsonWriter.h"
#include "orvale/remote/RemoteHub.h"
#include "orvale/remote/WebPages.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// Connections still waiting for their token are counted apart, so that a crowd that never
// sends one cannot keep the director out.
DirectorServer::DirectorServer(NotchSettings& settings, QObject* parent)
    : RemoteServer(settings,
                   {.cacheControl = "no-store",
                    .page = &pageHTML,
                    .port = &NotchSettings::directorServerPort,
                    .maxIncomingMessage = maxMessageBeforeAuth,
                    .maxUnsentBytes = maxUnsentBytes,
                    .maxConnections = maxConnections,
                    .maxWaiting = maxWaiting,
                    .maxWaitingPerClient = maxWaitingPerClient},
                   parent)
{
    m_commandTimer.setSingleShot(true);
    connect(&m_commandTimer, &QTimer::timeout, this, &DirectorServer::actOnWaitingCommand);
}

DirectorServer::~DirectorServer() = default;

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

int DirectorServer::authenticatedCount() const
{
    return hub().subscriberCount();
}

void DirectorServer::setFeed(DirectorFeed feed)
{
    m_feed = std::move(feed);
}

void DirectorServer::stop()
{
    RemoteServer::stop();
    m_commandTimer.stop();
    m_waitingCommand.reset();
    m_feed.contentActive = false;
}

void DirectorServer::acceptWebSocket(quint64 id)
{
    // Owned by the hub, so that it goes with the server rather than waiting out its time.
    auto* deadline = new QTimer(&hub());
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, id, deadline] {
        deadline->deleteLater();
        if (!hub().isSubscribed(id))
            hub().drop(id);
    });
    deadline->start(authDeadlineMs);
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

void DirectorServer::handleMessage(quint64 id, const QByteArray& message)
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
    if (!hub().contains(id))
        return;
    if (hub().isSubscribed(id)) {
        take(command);
        return;
    }
    if (command.type == QLatin1String("auth") && command.text && tokenMatches(m_authToken, *command.text)) {
        // Authenticated: from now on it receives the states. When others took every place
        // meanwhile it goes as a sixth would, and its page tries again.
        if (!hub().subscribe(id)) {
            hub().drop(id);
            return;
        }
        // A whole script may now arrive in one message.
        hub().setMaxIncomingMessage(id, maxMessageAfterAuth);
        // A director that comes in during a reading sees it at once, not at the next change.
        if (m_feed.contentActive) {
            const QByteArray bytes = encode(currentState());
            if (!bytes.isEmpty())
                hub().send(id, bytes);
        }
        return;
    }
    // Said in the close, so that a page can tell a refused token from a lost connection and
    // stop retrying what can only be refused again.
    hub().close(id, QWebSocketProtocol::CloseCodePolicyViolated);
}

void DirectorServer::take(const Command& command)
{
    const auto isType = [](const std::optional<Command>& c, QLatin1String type) {
        return c && c->type == type;
    };
    if (command.type == QLatin1String("setText")) {
        if (!command.text)
            return;
        // A new text replaces whatever was waiting, as it would replace that reading.
        m_waitingCommand = command;
    } else if (command.type == QLatin1String("updateText")) {
        if (!command.text || !command.readCharCount)
            return;
        if (isType(m_waitingCommand, QLatin1String("setText"))) {
            // The reading not begun yet begins with the edited text; a blank edit is ignored.
            if (!trimText(*command.text).isEmpty())
                m_waitingCommand->text = command.text;
        } else if (!isType(m_waitingCommand, QLatin1String("stop"))) {
            m_waitingCommand = command;
        }
    } else if (command.type == QLatin1String("stop")) {
        m_waitingCommand = command;
    } else {
        return;
    }
    if (!m_commandTimer.isActive())
        m_commandTimer.start(0);
}

void DirectorServer::actOnWaitingCommand()
{
    if (!m_waitingCommand)
        return;
    const Command command = *std::exchange(m_waitingCommand, std::nullopt);
    // Whatever arrives before this interval ends waits for it: a stream of messages costs one
    // command per interval, however fast it comes.
    m_commandTimer.start(commandIntervalMs);
    if (command.type == QLatin1String("setText"))
        emit setTextRequested(*command.text);
    else if (command.type == QLatin1String("updateText"))
        emit updateTextRequested(*command.text, *command.readCharCount);
    else
        emit stopRequested();
}

DirectorState DirectorServer::currentState() const
{
    SpeechRecognizer* recognizer = m_feed.speechRecognizer.data();
    const qint64 read = recognizer ? recognizer->recognizedCharCount() : 0;
    NotchSettings& store = settings();
    DirectorState state;
    state.words = m_feed.words;
    state.highlightedCharCount = std::min(m_feed.totalCharCount, read);
    state.totalCharCount = m_feed.totalCharCount;
    state.isActive = true;
    state.isDone = m_feed.totalCharCount > 0 && read >= m_feed.totalCharCount;
    state.isListening = recognizer && recognizer->isListening();
    state.fontColor = cssColor(store.fontColorPreset());
    state.cueColor = cssColor(store.cueColorPreset());
    state.lastSpokenText = recognizer ? recognizer->lastSpokenText() : QString();
    state.audioLevels = recognizer ? recognizer->audioLevels() : QVector<double>();
    return state;
}

void DirectorServer::broadcastState()
{
    if (!m_feed.contentActive || hub().connectionCount() == 0)
        return;
    broadcast(currentState());
}

void DirectorServer::broadcast(const DirectorState& state)
{
    if (hub().connectionCount() == 0)
        return;
    const QByteArray bytes = encode(state);
    if (bytes.isEmpty())
        return;
    if (m_lastBroadcastState && *m_lastBroadcastState == bytes)
        return;
    m_lastBroadcastState = bytes;
    // Only authenticated directors are subscribed. A page that stopped reading is let go; it
    // reconnects and gets the current state.
    hub().broadcast(bytes);
}

QByteArray DirectorServer::encode(const DirectorState& state)
{
    return JsonWriter::record(state);
}

QByteArray DirectorServer::pageHTML(int webSocketPort)
{
    return WebPages::directorPage(webSocketPort);
}
