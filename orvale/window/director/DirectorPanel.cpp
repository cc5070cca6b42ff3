/*
 * Lays out a centred column that tells where the director page can be reached, and keeps it in
 * step with the service and the settings. refresh() rebuilds what can change: it asks
 * serverFailed(), then derives the plain address and, from that, the address with the token that
 * feeds the QR code. The constructor, replaced facilities, a show, a palette change, the two
 * director settings and the server's listeners lead to refresh(), while a change of the reading
 * state touches just the status line. The addresses are derived anew at each use, so a copy takes
 * the current token.
 */
#include "orvale/window/director/DirectorPanel.h"

#include "orvale/app/NetworkAddress.h"
#include "orvale/app/Pasteboard.h"
#include "orvale/app/QrCodeImage.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ServerAddress.h"
#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/remote/DirectorServer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int qrSide = 140;
constexpr double qrCornerRadius = 8;

QPushButton* plainButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px; }"));
    return button;
}

constexpr int failureWidth = 360;

} // namespace

DirectorPanel::DirectorPanel(QuilloraService& service, NotchSettings& settings, QWidget* parent)
    : QWidget(parent), m_service(service), m_settings(settings)
{
    // These must be set before the closing refresh(), which already calls them. An empty function
    // is allowed: without localIPAddress there is no address, without qrCodeImage no code, and
    // without copyToPasteboard a click on Copy does nothing.
    m_facilities = {[] { return localIPAddress(); }, [](const QString& text) { return qrCodeImage(text); },
                    [](const QString& text) { copyToPasteboard(text); }};

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), margins.top(), margins.right(), 20);
    layout->setAlignment(Qt::AlignHCenter);
    // This stretch and the one further down share the spare height equally, which centres the
    // content and holds the settings button at the bottom edge.
    layout->addStretch(1);

    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(QStringLiteral("Director Mode"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Style::font(22, QFont::Bold));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(Style::font(13));
    layout->addWidget(m_status, 0, Qt::AlignHCenter);

    m_failure = new QLabel(this);
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setFont(Style::font(13));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setVisible(false);
    layout->addWidget(m_failure, 0, Qt::AlignHCenter);

    m_qr = new QLabel(this);
    m_qr->setFixedSize(qrSide, qrSide);
    layout->addWidget(m_qr, 0, Qt::AlignHCenter);

    // A widget of its own lets refresh() hide the address and its copy button in one call.
    m_addressRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_addressRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_address = new QLabel(m_addressRow);
    m_address->setTextFormat(Qt::PlainText);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_address->setFont(Style::monoFont(13, QFont::DemiBold));
    row->addWidget(m_address, 0, Qt::AlignVCenter);
    m_copy = plainButton(m_addressRow);
    m_copy->setToolTip(QStringLiteral("Copy"));
    m_copy->setAccessibleName(QStringLiteral("Copy"));
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    layout->addWidget(m_addressRow, 0, Qt::AlignHCenter);

    layout->addStretch(1);

    m_settingsButton = plainButton(this);
    m_settingsButton->setText(QStringLiteral("Open Settings"));
    m_settingsButton->setFont(Style::font(12, QFont::Medium));
    layout->addWidget(m_settingsButton, 0, Qt::AlignHCenter);

    connect(m_copy, &QPushButton::clicked, this, &DirectorPanel::copyAddress);
    connect(m_settingsButton, &QPushButton::clicked, this, &DirectorPanel::openSettingsRequested);
    connect(&m_service, &QuilloraService::directorIsReadingChanged, this, &DirectorPanel::updateStatus);
    // The signal carries the key that changed; of the settings read here, just the port and the
    // mode can alter the address or the failure.
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::directorServerPort || key == NotchSettings::Key::directorModeEnabled)
            refresh();
    });
    // A restart makes a new token, and with it a new address to copy.
    connect(&m_service.directorServer(), &DirectorServer::listenersChanged, this, &DirectorPanel::refresh);
    refresh();
}

void DirectorPanel::setFacilities(Facilities facilities)
{
    m_facilities = std::move(facilities);
    refresh();
}

// Both listeners are needed: with HTTP listening but no WebSocket, the server counts as failed.
// With director mode off the answer is false, so directorAddress() can still give an address then.
bool DirectorPanel::serverFailed() const
{
    const DirectorServer& server = m_service.directorServer();
    return m_settings.directorModeEnabled() && !(server.hasHttpListener() && server.hasWebSocketListener());
}

std::optional<QString> DirectorPanel::directorAddress() const
{
    // An address where nothing listens would only send the director to an error page.
    if (serverFailed())
        return std::nullopt;
    const std::optional<QString> ip =
        m_facilities.localIPAddress ? m_facilities.localIPAddress() : std::nullopt;
    if (!ip)
        return std::nullopt;
    return serverAddress(*ip, int(m_settings.directorServerPort()));
}

std::optional<QString> DirectorPanel::directorAccessAddress() const
{
    const std::optional<QString> address = directorAddress();
    if (!address)
        return std::nullopt;
    // The leading :: picks the free function; the bare name would find this member, which takes no
    // arguments, and would not compile.
    return ::directorAccessAddress(*address, m_service.directorServer().authToken());
}

void DirectorPanel::updateStatus()
{
    m_status->setText(m_service.directorIsReading() ? QStringLiteral("Reading from director…")
                                                    : QStringLiteral("Waiting for director to send script…"));
}

void DirectorPanel::refresh()
{
    const QPalette& palette = this->palette();
    const double ratio = devicePixelRatioF();
    m_symbol->setPixmap(
        SymbolIcon::pixmap(QStringLiteral("megaphone.fill"), 40, Style::secondary(palette), ratio));
    m_copy->setIcon(
        QIcon(SymbolIcon::pixmap(QStringLiteral("doc.on.doc"), 11, Style::secondary(palette), ratio)));
    m_copy->setIconSize(QSize(13, 13));
    m_settingsButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
            .arg(Style::secondary(palette).name(QColor::HexArgb)));
    m_status->setStyleSheet(
        QStringLiteral("color: %1;").arg(Style::secondary(palette).name(QColor::HexArgb)));
    m_address->setStyleSheet(QStringLiteral("color: %1;").arg(appAccentColor().name(QColor::HexArgb)));
    updateStatus();

    // Said as the Director settings page says it.
    const bool failed = serverFailed();
    m_failure->setVisible(failed);
    if (failed) {
        QString reason = m_service.directorServer().lastError();
        // "Port in use" becomes "Port in use." while a reason that already ends in a full stop
        // stays as it is.
        if (reason.isEmpty())
            reason = QStringLiteral("It could not be started.");
        else if (!reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        m_failure->setText(QStringLiteral("The director server is not running. ") + reason);
        // The height follows from the text, so the fit has to come after setText().
        fitFailure();
    }

    const std::optional<QString> shown = directorAddress();
    m_addressRow->setVisible(shown.has_value());
    m_address->setText(shown.value_or(QString()));
    // A code needs an address, the facility and an image from it. If one is lacking, the label is
    // hidden and its old pixmap cleared, so no outdated token stays in it.
    std::optional<QImage> code;
    if (const std::optional<QString> access = directorAccessAddress(); access && m_facilities.qrCodeImage)
        code = m_facilities.qrCodeImage(*access);
    m_qr->setVisible(code.has_value());
    if (code)
        m_qr->setPixmap(qrCodePixmap(*code, qrSide, qrCornerRadius, ratio));
    else
        m_qr->clear();
}

void DirectorPanel::copyAddress()
{
    if (const std::optional<QString> access = directorAccessAddress();
        access && m_facilities.copyToPasteboard)
        m_facilities.copyToPasteboard(*access);
}

void DirectorPanel::fitFailure()
{
    const QMargins margins = layout()->contentsMargins();
    // At most failureWidth and at least 1: with margins of 10 on both sides, a panel 800 wide
    // gives 360, one 300 wide gives 280 and one 15 wide gives 1.
    const int width = std::max(1, std::min(failureWidth, this->width() - margins.left() - margins.right()));
    m_failure->setFixedSize(width, m_failure->heightForWidth(width));
}

void DirectorPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // isHidden() rather than !isVisible(): a label that is due to appear in a panel not yet on the
    // screen must be fitted as well.
    if (!m_failure->isHidden())
        fitFailure();
}

void DirectorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // None of the signals connected here reports a new IP address, so each show looks it up again.
    refresh();
}

void DirectorPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}
