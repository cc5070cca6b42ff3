/*
 * Shows a server's address, QR code and port settings, or the reason why it is not running. The
 * constructor builds every widget once, connects them, and then calls sync(), which from then on
 * decides what is visible and what it says. The port is not kept here: it is read from the
 * settings each time, and typing writes it there, so a change of the setting comes back through
 * the changed signal to sync(). Server state is asked for through the hooks, so whoever sees the
 * listeners change has to call sync().
 */
#include "orvale/settings/ServerControls.h"

#include "orvale/app/Pasteboard.h"
#include "orvale/app/QrCodeImage.h"
#include "orvale/app/ServerAddress.h"
#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"
#include "orvale/settings/PlainButton.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SymbolView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int qrSide = 120;
constexpr double qrCornerRadius = 6;
constexpr int lowestPort = 1024;
// The port above the chosen one is shown as the WebSocket port, so the highest choice leaves room
// for 65535.
constexpr int highestPort = 65534;

using SettingsRows::Tone;

// The address box paints its own rounded accent tint.
class AddressBox : public QWidget {
public:
    explicit AddressBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = appAccentColor();
        tint.setAlphaF(0.08f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, tint);
    }
};

// An "info.circle" beside a line of 11-point secondary text.
QWidget* infoRow(QLabel*& text, const QString& line, QWidget* parent)
{
    // Returns the whole row for showing and hiding, and hands its label back through `text` so
    // that the line can be rewritten later.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        new SymbolView(QStringLiteral("info.circle"), 11, SettingsRows::toneColor(Tone::secondary), row), 0,
        Qt::AlignVCenter);
    text = SettingsRows::label(line, 11, QFont::Normal, Tone::secondary, row);
    text->setWordWrap(true);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

ServerControls::ServerControls(NotchSettings& settings, Options options, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_options(std::move(options)), m_hooks(std::move(hooks))
{
    auto* layout = SettingsRows::stack(14);
    setLayout(layout);
    layout->addWidget(SettingsRows::divider(this));

    m_qr = new QLabel(this);
    m_qr->setFixedSize(qrSide, qrSide);
    layout->addWidget(m_qr, 0, Qt::AlignHCenter);
    layout->addWidget(buildAddressBox());

    m_notice = SettingsRows::notice(QString(), this);
    // notice() returns only the box, so its label is looked up here for sync() to rewrite.
    m_noticeText = m_notice->findChild<QLabel*>();
    layout->addWidget(m_notice);

    m_noteRow = infoRow(m_noteText, m_options.note, this);
    // The note is fixed by the options, so its visibility is settled once here and sync() leaves
    // it alone.
    m_noteRow->setVisible(!m_options.note.isEmpty());
    layout->addWidget(m_noteRow);
    layout->addWidget(buildAdvanced());

    // Both calls use the widgets built above, so they have to come last.
    connectControls();
    sync();
}

QWidget* ServerControls::buildAddressBox()
{
    m_addressBox = new AddressBox(this);
    auto* addressRow = new QHBoxLayout(m_addressBox);
    addressRow->setContentsMargins(12, 12, 12, 12);
    addressRow->setSpacing(10);
    addressRow->addStretch(1);
    m_address = SettingsRows::label(QString(), 14, QFont::DemiBold, Tone::primary, m_addressBox, true);
    // Only the window text role is replaced in a copy of the label's palette, which takes the
    // place of the primary tone set by label().
    QPalette accent = m_address->palette();
    accent.setColor(QPalette::WindowText, appAccentColor());
    m_address->setPalette(accent);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addressRow->addWidget(m_address, 0, Qt::AlignVCenter);
    m_copy =
        new PlainButton(QString(), {.symbol = QStringLiteral("doc.on.doc"), .symbolSize = 11, .spacing = 0},
                        SettingsRows::toneColor(Tone::secondary), m_addressBox);
    m_copy->setToolTip(QStringLiteral("Copy"));
    m_copy->setAccessibleName(QStringLiteral("Copy"));
    addressRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    addressRow->addStretch(1);
    return m_addressBox;
}

QWidget* ServerControls::buildAdvanced()
{
    auto* advanced = new QWidget(this);
    auto* advancedLayout = SettingsRows::stack(0);
    advanced->setLayout(advancedLayout);
    m_advancedButton = new QToolButton(advanced);
    m_advancedButton->setText(QStringLiteral("Advanced"));
    m_advancedButton->setAutoRaise(true);
    m_advancedButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedButton->setArrowType(Qt::RightArrow);
    m_advancedButton->setFont(Style::font(12, QFont::Medium));
    QPalette muted = m_advancedButton->palette();
    muted.setColor(QPalette::ButtonText, SettingsRows::toneColor(Tone::secondary));
    m_advancedButton->setPalette(muted);
    advancedLayout->addWidget(m_advancedButton, 0, Qt::AlignLeft);

    m_advancedContent = new QWidget(advanced);
    auto* content = SettingsRows::stack(10);
    content->setContentsMargins(0, 8, 0, 0);
    // The layout has to be on m_advancedContent, and that member set, before buildPortBlock()
    // creates its widgets with it as their parent.
    m_advancedContent->setLayout(content);
    content->addLayout(buildPortBlock());
    m_portsRow = infoRow(m_portsNote, QString(), m_advancedContent);
    content->addWidget(m_portsRow);
    // Starts closed, in step with m_advancedOpen and the right-pointing arrow.
    m_advancedContent->setVisible(false);
    advancedLayout->addWidget(m_advancedContent);
    return advanced;
}

QLayout* ServerControls::buildPortBlock()
{
    auto* portBlock = SettingsRows::stack(6);
    portBlock->addWidget(
        SettingsRows::label(QStringLiteral("Port"), 13, QFont::Medium, Tone::secondary, m_advancedContent));
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    m_portField = new QLineEdit(m_advancedContent);
    m_portField->setFixedWidth(80);
    m_portField->setPlaceholderText(QStringLiteral("Port"));
    portRow->addWidget(m_portField, 0, Qt::AlignVCenter);
    QLabel* restartNote = SettingsRows::label(QStringLiteral("Restart required after change"), 11,
                                              QFont::Normal, Tone::tertiary, m_advancedContent);
    // Wraps rather than widening the page past the sheet.
    restartNote->setWordWrap(true);
    restartNote->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    portRow->addWidget(restartNote, 1, Qt::AlignVCenter);
    m_restart = new QPushButton(QStringLiteral("Restart"), m_advancedContent);
    // In a dialog a push button is an auto-default button and could be pressed by Return; this one
    // reacts only when it is used directly.
    m_restart->setAutoDefault(false);
    portRow->addWidget(m_restart, 0, Qt::AlignVCenter);
    portBlock->addLayout(portRow);
    return portBlock;
}

void ServerControls::connectControls()
{
    connect(m_copy, &QAbstractButton::clicked, this, &ServerControls::copyAddress);
    connect(m_advancedButton, &QToolButton::clicked, this, [this] { setAdvancedOpen(!m_advancedOpen); });
    // textEdited is emitted for the user's edits but not for setText(), so the text written by
    // syncPortField() is not stored again.
    connect(m_portField, &QLineEdit::textEdited, this, &ServerControls::setPort);
    m_portField->installEventFilter(this);
    connect(m_restart, &QPushButton::clicked, this, [this] {
        if (m_hooks.restart)
            m_hooks.restart();
    });
    // Covers a port typed here as well as one set elsewhere. Changes of other settings do not
    // rebuild the QR code.
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == m_options.portKey)
            sync();
    });
}

void ServerControls::setHost(const std::optional<QString>& host)
{
    // Only a missing host falls back to "localhost"; an empty string would be kept as it is.
    m_host = host.value_or(QStringLiteral("localhost"));
    sync();
}

int ServerControls::port() const
{
    return m_settings.value(m_options.portKey).toInt();
}

QString ServerControls::address() const
{
    return serverAddress(m_host, port());
}

// Reads the text digit by digit, so spaces, minus signs and non-ASCII digits are refused. "+9000"
// gives 9000, "80" is below the range and gives nothing, and so do "", "+" and "++9000".
std::optional<int> ServerControls::acceptedPort(const QString& text)
{
    QStringView digits(text);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        // For "999999" the value reaches 9999, then is held at 65535 instead of 99999, and the
        // next digit leaves it at 65535. That is above highestPort, so the check after the loop
        // refuses it. The loop still runs on, so a later letter is noticed too.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Held just above the range, so that long texts cannot overflow.
        value = std::min(value * 10 + (c.unicode() - u'0'), highestPort + 1);
    }
    if (value < lowestPort || value > highestPort)
        return std::nullopt;
    return value;
}

void ServerControls::setPort(const QString& text)
{
    // Runs on each edit. While "9000" is typed, "9", "90" and "900" are refused and the former
    // port stays stored; the fourth digit stores 9000.
    const std::optional<int> accepted = acceptedPort(text);
    if (!accepted)
        return;
    // Any key other than directorServerPort stores the browser port. The cast loses nothing, as an
    // accepted port is at most 65534.
    if (m_options.portKey == NotchSettings::Key::directorServerPort)
        m_settings.setDirectorServerPort(quint16(*accepted));
    else
        m_settings.setBrowserServerPort(quint16(*accepted));
}

bool ServerControls::isAdvancedOpen() const
{
    return m_advancedOpen;
}

// Keeps the flag, the arrow and the content's visibility in step; change the group's state only
// through here.
void ServerControls::setAdvancedOpen(bool open)
{
    m_advancedOpen = open;
    m_advancedButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // Text left over from an unfinished edit, such as "90", is replaced by the stored port before
    // the group is shown.
    if (open)
        syncPortField();
    m_advancedContent->setVisible(open);
}

void ServerControls::syncPortField()
{
    // A text that already reads as the stored port stays as typed ("+9000").
    if (acceptedPort(m_portField->text()) != port())
        m_portField->setText(QString::number(port()));
}

void ServerControls::sync()
{
    // Without the hook the server counts as not running.
    const bool running = m_hooks.isRunning && m_hooks.isRunning();
    const QString shown = address();
    m_addressBox->setVisible(running);
    m_address->setText(running ? shown : QString());
    std::optional<QImage> code;
    // The QR code carries the shared address, which can differ from the one shown in the label.
    // Without that hook both are the same.
    if (running)
        code = qrCodeImage(m_hooks.sharedAddress ? m_hooks.sharedAddress(shown) : shown);
    // Visibility follows the code itself, so the label takes no room while there is none.
    m_qr->setVisible(code.has_value());
    if (code)
        m_qr->setPixmap(qrCodePixmap(*code, qrSide, qrCornerRadius, devicePixelRatioF()));
    else
        m_qr->clear();

    m_notice->setVisible(!running);
    QString reason = m_hooks.lastError ? m_hooks.lastError() : QString();
    // Makes the reason a full sentence: "Port in use" becomes "Port in use.", a reason that
    // already ends in a full stop stays, and an empty one gets the general text.
    if (reason.isEmpty())
        reason = QStringLiteral("It could not be started.");
    else if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    m_noticeText->setText(m_options.notRunningTitle + QLatin1Char(' ') + reason);

    // Port arithmetic in int: the WebSocket port of 65534 is 65535, not 0.
    m_portsNote->setText(
        QStringLiteral("Uses ports %1 (HTTP) and %2 (WebSocket).").arg(port()).arg(port() + 1));
    m_portsRow->setVisible(running);
    syncPortField();
}

void ServerControls::copyAddress()
{
    // The button is hidden only at the next sync(), so the running state is asked for again at the
    // moment of the click.
    if (!(m_hooks.isRunning && m_hooks.isRunning()))
        return;
    const QString shown = address();
    // Builds the text the same way as the QR code in sync(), so that copying and scanning give the
    // same address; keep the two alike.
    copyToPasteboard(m_hooks.sharedAddress ? m_hooks.sharedAddress(shown) : shown);
}

bool ServerControls::eventFilter(QObject* watched, QEvent* event)
{
    // Every keystroke is stored already; Return in the port field does nothing more, so it
    // does not reach the sheet's Done either.
    if (watched == m_portField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // All other keys go on to the field, so typing and editing work as usual.
    return QWidget::eventFilter(watched, event);
}
