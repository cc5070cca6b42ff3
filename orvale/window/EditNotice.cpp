/*
 * Shows a dark rounded label with white text at the top centre of its parent. showMessage sets
 * text, geometry and stacking, then starts a single-shot timer that hides the label again. While
 * the label is visible, a parent resize seen through the event filter places it anew.
 */
#include "orvale/window/EditNotice.h"

#include "orvale/app/Style.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int topMargin = 10;
constexpr int sideMargin = 16;
constexpr int maxWidth = 520;
constexpr double cornerRadius = 8;

} // namespace

EditNotice::EditNotice(QWidget* parent) : QLabel(parent)
{
    // The test probe finds it by this name.
    setObjectName(QStringLiteral("editNotice"));
    // The words come from the program, but whatever they quote stays plain text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(Style::font(12, QFont::Medium));
    setContentsMargins(14, 8, 14, 8);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    hide();
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(shownMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    // The parent must not be null: it is watched here and measured in place().
    parent->installEventFilter(this);
}

void EditNotice::showMessage(const QString& message)
{
    setText(message);
    setAccessibleName(message);
    place();
    show();
    raise();
    m_hideTimer.start();
}

bool EditNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void EditNotice::place()
{
    const QWidget* area = parentWidget();
    // A parent 800 wide gives a width of 520 at x 140; one 400 wide gives 368 at x 16.
    const int width = std::min(maxWidth, area->width() - 2 * sideMargin);
    const int height = heightForWidth(width);
    setGeometry((area->width() - width) / 2, topMargin, width, height > 0 ? height : sizeHint().height());
}

void EditNotice::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 32, 235));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // QLabel opens its own painter on this widget, so this one has to end before the text is drawn
    // over the ground.
    painter.end();
    QLabel::paintEvent(event);
}
