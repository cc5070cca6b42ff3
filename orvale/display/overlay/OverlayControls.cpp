#include "orvale/display/overlay/OverlayControls.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace OverlayControls {

Metrics Metrics::notch()
{
    Metrics m;
    m.waveformWidth = 80;
    m.clipWaveform = true;
    m.countdownFontSize = 22;
    m.titleFontSize = 11;
    m.titlePaddingBelow = 2;
    m.numberFontSize = 12;
    m.numberBoxWidth = 20;
    m.previewFontSize = 12;
    m.rowGap = 8;
    m.rowPaddingVertical = 4;
    m.rowPaddingHorizontal = 8;
    m.rowCornerRadius = 6;
    m.footerFontSize = 10;
    m.columnGap = 6;
    m.columnPaddingHorizontal = 12;
    m.columnPaddingVertical = 8;
    return m;
}

Metrics Metrics::floating()
{
    Metrics m;
    m.waveformWidth = 160;
    m.clipWaveform = false;
    m.countdownFontSize = 28;
    m.titleFontSize = 13;
    m.titlePaddingBelow = 4;
    m.numberFontSize = 14;
    m.numberBoxWidth = 24;
    m.previewFontSize = 13;
    m.rowGap = 10;
    m.rowPaddingVertical = 6;
    m.rowPaddingHorizontal = 10;
    m.rowCornerRadius = 8;
    m.footerFontSize = 11;
    m.columnGap = 6;
    m.columnPaddingHorizontal = 16;
    m.columnPaddingVertical = 12;
    return m;
}

QString lastWords(const QString& text, int count)
{
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (count <= 0)
        return {};
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - count)).join(QLatin1Char(' '));
}

QList<int> pickerRows(qint64 pageCount, const QStringList& previews)
{
    QList<int> rows;
    for (qint64 i = 0; i < pageCount; ++i) {
        const QString preview = i < previews.size() ? previews.at(i) : QString();
        if (!preview.isEmpty())
            rows.append(int(i));
    }
    return rows;
}

double progressFraction(qint64 count, qint64 total)
{
    if (total < 1)
        return 0;
    return double(count) / double(total);
}

QColor dimWhite(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

ButtonLook pageButton(bool hasNextPage)
{
    return hasNextPage ? ButtonLook{PromptIcon::forward, dimWhite(0.6)}
                       : ButtonLook{PromptIcon::backwardEnd, dimWhite(0.6)};
}

ButtonLook modeButton(ListeningMode mode, bool isPaused, bool isListening)
{
    if (mode == ListeningMode::classic)
        return isPaused ? ButtonLook{PromptIcon::play, dimWhite(0.6)}
                        : ButtonLook{PromptIcon::pause, appAccentColor()};
    return isListening ? ButtonLook{PromptIcon::mic, appAccentColor()}
                       : ButtonLook{PromptIcon::micSlash, dimWhite(0.6)};
}

QFont systemFont(double size, QFont::Weight weight)
{
    return PromptFont::systemFont(size, weight);
}

QFont monospacedFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    PromptFont::setPixelSizeF(font, size);
    font.setWeight(weight);
    return font;
}

void paintRoundButton(QPainter& painter, const QRectF& rect, const ButtonLook& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dimWhite(0.15));
    painter.drawEllipse(rect);
    const double symbol = 10;
    const QRectF symbolRect(rect.center().x() - symbol / 2, rect.center().y() - symbol / 2, symbol, symbol);
    PromptIcons::paint(painter, look.icon, symbolRect, look.color);
    painter.restore();
}

void paintLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
               const QColor& color, Qt::TextElideMode elide, Qt::Alignment alignment)
{
    if (rect.width() <= 0 || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, elide, rect.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // drawText with a rectangle and flags treats the string as plain text.
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

namespace {

double lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

QRectF paintDoneView(QPainter& painter, const QRectF& rect, const Metrics& metrics, const DoneView& done)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF button;
    if (done.hasNextPage) {
        const QFont countFont = systemFont(metrics.countdownFontSize, QFont::Black);
        const double gap = 6;
        double height = 0;
        const bool showCount = done.countdownRemaining >= 1;
        if (showCount)
            height += lineHeight(countFont) + gap;

        QSizeF buttonSize;
        const QFont capsuleFont = systemFont(14, QFont::Bold);
        const QFont labelFont =
            systemFont(done.labelOnly ? 14 : 10, done.labelOnly ? QFont::Bold : QFont::Medium);
        const QString label = QStringLiteral("Next Page");
        if (done.labelOnly) {
            buttonSize = QSizeF(textWidth(labelFont, label), lineHeight(labelFont));
        } else if (done.capsuleButton) {
            const double content = 14 + 8 + textWidth(capsuleFont, label);
            buttonSize = QSizeF(content + 40, std::max(14.0, lineHeight(capsuleFont)) + 20);
        } else {
            buttonSize = QSizeF(std::max(textWidth(labelFont, label), 18.0), lineHeight(labelFont) + 4 + 18);
        }
        height += buttonSize.height();
        double y = rect.center().y() - height / 2;
        if (showCount) {
            const QRectF countRect(rect.left(), y, rect.width(), lineHeight(countFont));
            paintLine(painter, countRect, QString::number(done.countdownRemaining), countFont, Qt::white,
                      Qt::ElideNone, Qt::AlignCenter);
            y += countRect.height() + gap;
        }
        button =
            QRectF(rect.center().x() - buttonSize.width() / 2, y, buttonSize.width(), buttonSize.height());
        if (done.labelOnly) {
            paintLine(painter, button, label, labelFont, Qt::white, Qt::ElideNone, Qt::AlignCenter);
            button = QRectF();
        } else if (done.capsuleButton) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(appAccentColor());
            painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
            const double contentWidth = 14 + 8 + textWidth(capsuleFont, label);
            const double x = button.center().x() - contentWidth / 2;
            PromptIcons::paint(painter, PromptIcon::play, QRectF(x, button.center().y() - 7, 14, 14),
                               Qt::white);
            paintLine(painter, QRectF(x + 22, button.top(), contentWidth - 22, button.height()), label,
                      capsuleFont, Qt::white, Qt::ElideNone);
        } else {
            const QRectF labelRect(button.left() - 20, button.top(), button.width() + 40,
                                   lineHeight(labelFont));
            paintLine(painter, labelRect, label, labelFont, dimWhite(0.5), Qt::ElideNone, Qt::AlignCenter);
            PromptIcons::paint(painter, PromptIcon::forward,
                               QRectF(button.center().x() - 9, labelRect.bottom() + 4, 18, 18), Qt::white);
        }
    } else {
        const QFont font = systemFont(14, QFont::Bold);
        const QString text = QStringLiteral("Done!");
        const double symbol = 16;
        const double width = symbol + 6 + textWidth(font, text);
        const double x = rect.center().x() - width / 2;
        PromptIcons::paint(painter, PromptIcon::checkmarkCircle,
                           QRectF(x, rect.center().y() - symbol / 2, symbol, symbol), QColor(52, 199, 89));
        paintLine(painter, QRectF(x + symbol + 6, rect.top(), width, rect.height()), text, font, Qt::white,
                  Qt::ElideNone);
    }
    painter.restore();
    return button;
}

QList<PickerRow> layoutPicker(const QRectF& rect, const Metrics& metrics, qint64 pageCount,
                              const QStringList& previews, double scroll, double* contentHeight)
{
    QList<PickerRow> rows;
    const QFont titleFont = systemFont(metrics.titleFontSize, QFont::Medium);
    const QFont rowFont = systemFont(std::max(metrics.numberFontSize, metrics.previewFontSize), QFont::Bold);
    double y = rect.top() + metrics.columnPaddingVertical - scroll;
    y += lineHeight(titleFont) + metrics.titlePaddingBelow + metrics.columnGap;
    const double rowHeight = lineHeight(rowFont) + 2 * metrics.rowPaddingVertical;
    const double left = rect.left() + metrics.columnPaddingHorizontal;
    const double width = std::max(0.0, rect.width() - 2 * metrics.columnPaddingHorizontal);
    for (const int index : pickerRows(pageCount, previews)) {
        rows.append({QRectF(left, y, width, rowHeight), index});
        y += rowHeight + metrics.columnGap;
    }
    const QFont footerFont = systemFont(metrics.footerFontSize, QFont::Normal);
    y += 4 + lineHeight(footerFont) + metrics.columnPaddingVertical;
    if (contentHeight)
        *contentHeight = y + scroll - rect.top();
    return rows;
}

void paintPicker(QPainter& painter, const QRectF& rect, const Metrics& metrics, qint64 pageCount,
                 const QStringList& previews, qint64 currentPageIndex, double scroll)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = systemFont(metrics.titleFontSize, QFont::Medium);
    const double left = rect.left() + metrics.columnPaddingHorizontal;
    const double width = std::max(0.0, rect.width() - 2 * metrics.columnPaddingHorizontal);
    const double titleTop = rect.top() + metrics.columnPaddingVertical - scroll;
    paintLine(painter, QRectF(left, titleTop, width, lineHeight(titleFont)), QStringLiteral("Jump to page"),
              titleFont, dimWhite(0.5), Qt::ElideRight);

    const QFont numberFont = monospacedFont(metrics.numberFontSize, QFont::Bold);
    const QFont previewFont = systemFont(metrics.previewFontSize, QFont::Normal);
    const QColor accent = appAccentColor();
    const QList<PickerRow> rows = layoutPicker(rect, metrics, pageCount, previews, scroll);
    double bottom = titleTop + lineHeight(titleFont) + metrics.titlePaddingBelow;
    for (const PickerRow& row : rows) {
        const bool current = row.pageIndex == currentPageIndex;
        QColor background = current ? accent : Qt::white;
        background.setAlphaF(current ? 0.1f : 0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(row.rect, metrics.rowCornerRadius, metrics.rowCornerRadius);
        const QRectF inner = row.rect.adjusted(metrics.rowPaddingHorizontal, metrics.rowPaddingVertical,
                                               -metrics.rowPaddingHorizontal, -metrics.rowPaddingVertical);
        paintLine(painter, QRectF(inner.left(), inner.top(), metrics.numberBoxWidth, inner.height()),
                  QString::number(row.pageIndex + 1), numberFont, current ? accent : dimWhite(0.8),
                  Qt::ElideNone);
        QColor previewColor = current ? accent : Qt::white;
        previewColor.setAlphaF(current ? 0.7f : 0.5f);
        const double previewLeft = inner.left() + metrics.numberBoxWidth + metrics.rowGap;
        paintLine(painter, QRectF(previewLeft, inner.top(), inner.right() - previewLeft, inner.height()),
                  previews.at(row.pageIndex), previewFont, previewColor, Qt::ElideRight);
        bottom = row.rect.bottom();
    }
    const QFont footerFont = systemFont(metrics.footerFontSize, QFont::Normal);
    paintLine(painter, QRectF(left, bottom + metrics.columnGap + 4, width, lineHeight(footerFont)),
              QStringLiteral("Tap a page to jump"), footerFont, dimWhite(0.3), Qt::ElideRight);
    painter.restore();
}

HitLayer::HitLayer(QObject* parent) : QObject(parent)
{
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || !m_pressed->onLongPress)
            return;
        m_longPressFired = true;
        const auto action = m_pressed->onLongPress;
        action();
    });
}

bool HitLayer::contains(const QPointF& point) const
{
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [&point](const Element& e) { return e.rect.contains(point); });
}

bool HitLayer::press(const QPointF& point)
{
    m_pressed.reset();
    m_longPressFired = false;
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        if (it->rect.contains(point)) {
            m_pressed = *it;
            m_pressPoint = point;
            if (it->onLongPress)
                m_longPress.start();
            return true;
        }
    }
    return false;
}

bool HitLayer::move(const QPointF& point)
{
    if (!m_pressed)
        return false;
    const QPointF delta = point - m_pressPoint;
    if (std::hypot(delta.x(), delta.y()) > longPressSlop)
        m_longPress.stop();
    return true;
}

bool HitLayer::release(const QPointF& point)
{
    if (!m_pressed)
        return false;
    m_longPress.stop();
    const Element element = *m_pressed;
    m_pressed.reset();
    // A hold that opened the picker is not also a click.
    if (!m_longPressFired && element.rect.contains(point) && element.onClick)
        element.onClick();
    m_longPressFired = false;
    return true;
}

} // namespace OverlayControls
