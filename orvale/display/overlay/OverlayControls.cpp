/*
 * Computes and paints the controls of the overlay views: the bottom bar, the end-of-page panel and
 * the page picker. A Metrics preset gives the sizes and styles; a layout function turns it and the
 * current state into plain rectangles, and the matching paint function draws into them. Layout and
 * paint measure text separately with fonts built from the metrics, so both calls need the same
 * Metrics. HitLayer holds clickable rectangles and turns a press, its moves and its release into a
 * click or a long press.
 */
#include "orvale/display/overlay/OverlayControls.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/views/AudioWaveformProgressView.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace OverlayControls {

namespace {

// The bar and picker sizes in which the notch and floating views differ.
struct PickerAndBarSizes {
    // The order of these fields matters: the presets fill them by designated initializers, which
    // must follow the declaration order.
    double waveformWidth;
    double titleFontSize, titlePaddingBelow;
    double numberFontSize, numberBoxWidth;
    double previewFontSize;
    double rowGap;
    double rowPaddingVertical, rowPaddingHorizontal;
    double rowCornerRadius;
    double footerFontSize;
    double columnPaddingHorizontal, columnPaddingVertical;
};

Metrics pickerAndBar(const PickerAndBarSizes& sizes)
{
    // The braces value-initialise the struct, so a field that a preset leaves out still has a
    // defined value. The notch preset, for one, does not set the capsule paddings, which its
    // label-over-symbol style does not read.
    Metrics m{};
    m.waveformWidth = sizes.waveformWidth;
    m.waveformHeight = 24;
    m.lastWordCount = 3;
    m.lastWordsFontSize = 11;
    m.barGap = barSpacing;
    m.barControls = BarControls::roundButtons;
    m.titleFontSize = sizes.titleFontSize;
    m.titlePaddingBelow = sizes.titlePaddingBelow;
    m.numberFontSize = sizes.numberFontSize;
    m.numberBoxWidth = sizes.numberBoxWidth;
    m.previewFontSize = sizes.previewFontSize;
    m.rowGap = sizes.rowGap;
    m.rowPaddingVertical = sizes.rowPaddingVertical;
    m.rowPaddingHorizontal = sizes.rowPaddingHorizontal;
    m.rowCornerRadius = sizes.rowCornerRadius;
    m.footerFontSize = sizes.footerFontSize;
    m.columnGap = 6;
    m.columnPaddingHorizontal = sizes.columnPaddingHorizontal;
    m.columnPaddingVertical = sizes.columnPaddingVertical;
    m.doneFontSize = 14;
    m.doneSymbolSize = 16;
    m.doneStacked = false;
    return m;
}

} // namespace

Metrics Metrics::notch()
{
    Metrics m = pickerAndBar({.waveformWidth = 80,
                              .titleFontSize = 11,
                              .titlePaddingBelow = 2,
                              .numberFontSize = 12,
                              .numberBoxWidth = 20,
                              .previewFontSize = 12,
                              .rowGap = 8,
                              .rowPaddingVertical = 4,
                              .rowPaddingHorizontal = 8,
                              .rowCornerRadius = 6,
                              .footerFontSize = 10,
                              .columnPaddingHorizontal = 12,
                              .columnPaddingVertical = 8});
    m.clipWaveform = true;
    m.countdownFontSize = 22;
    m.nextPageStyle = NextPageStyle::labelOverSymbol;
    m.nextPageFontSize = 10;
    m.nextPageSymbolSize = 18;
    m.capsuleGap = 4;
    return m;
}

Metrics Metrics::floating(bool followingCursor)
{
    Metrics m = pickerAndBar({.waveformWidth = 160,
                              .titleFontSize = 13,
                              .titlePaddingBelow = 4,
                              .numberFontSize = 14,
                              .numberBoxWidth = 24,
                              .previewFontSize = 13,
                              .rowGap = 10,
                              .rowPaddingVertical = 6,
                              .rowPaddingHorizontal = 10,
                              .rowCornerRadius = 8,
                              .footerFontSize = 11,
                              .columnPaddingHorizontal = 16,
                              .columnPaddingVertical = 12});
    m.clipWaveform = false;
    // A view that follows the pointer gets neither bar buttons nor a clickable next-page capsule:
    // the plain label is the style that layoutDoneView() marks as not clickable.
    m.barControls = followingCursor ? BarControls::none : BarControls::roundButtons;
    m.countdownFontSize = 28;
    m.nextPageStyle = followingCursor ? NextPageStyle::plainLabel : NextPageStyle::capsule;
    m.nextPageFontSize = 14;
    m.nextPageSymbolSize = 14;
    m.capsulePaddingHorizontal = 20;
    m.capsulePaddingVertical = 10;
    m.capsuleGap = 8;
    return m;
}

Metrics Metrics::fullScreen()
{
    // The full-screen view has no picker; its picker sizes are the floating view's.
    Metrics m = floating(false);
    // From here on the floating values are overridden. Those left alone still apply, such as the
    // countdown size of 28 and the capsule style for the next page.
    m.waveformWidth = 240;
    m.waveformHeight = 32;
    m.lastWordCount = 5;
    m.lastWordsFontSize = 18;
    m.barGap = 16;
    m.barControls = BarControls::micSwitch;
    m.nextPageFontSize = 28;
    m.nextPageSymbolSize = 28;
    m.capsulePaddingHorizontal = 32;
    m.capsulePaddingVertical = 16;
    m.capsuleGap = 12;
    m.doneFontSize = 32;
    m.doneSymbolSize = 60;
    m.doneStacked = true;
    return m;
}

QString lastWords(const QString& text, int count)
{
    // Runs of spaces leave no empty pieces, so they do not use up the count: "one two  three four"
    // with a count of 3 gives "two three four". Only the space character separates words; a line
    // break stays inside its piece.
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (count <= 0)
        return {};
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - count)).join(QLatin1Char(' '));
}

QList<int> pickerRows(qint64 pageCount, const QStringList& previews)
{
    QList<int> rows;
    // Rows carry page indexes, not row numbers. With 4 pages and the previews "A", "", "C" the
    // result is 0 and 2: index 1 has an empty preview and index 3 has none, and both are left out.
    for (qint64 i = 0; i < pageCount; ++i) {
        const QString preview = i < previews.size() ? previews.at(i) : QString();
        if (!preview.isEmpty())
            rows.append(int(i));
    }
    return rows;
}

double progressFraction(qint64 count, qint64 total)
{
    // A total of 0 would divide by zero; it counts as no progress. The quotient is not clamped, so
    // 3 of 4 gives 0.75 and 5 of 4 gives 1.25.
    if (total < 1)
        return 0;
    return double(count) / double(total);
}

QColor standardYellow()
{
    return QColor(255, 204, 0);
}

QColor standardGreen()
{
    return QColor(52, 199, 89);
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
    // In classic mode the look depends on isPaused alone and in the other modes on isListening
    // alone, so each flag is ignored in the other case. The accent colour marks the running state:
    // not paused, or listening.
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

void paintRoundButton(QPainter& painter, const RoundButton& button)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dimWhite(0.15));
    painter.drawEllipse(button.rect);
    const double symbol = button.symbolSize;
    const QRectF symbolRect(button.rect.center().x() - symbol / 2, button.rect.center().y() - symbol / 2,
                            symbol, symbol);
    PromptIcons::paint(painter, button.look.icon, symbolRect, button.look.color);
    painter.restore();
}

void paintLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
               const QColor& color, Qt::TextElideMode elide, Qt::Alignment alignment)
{
    // An empty width or text draws nothing, which lets callers pass unset parts of a layout, for
    // example the words rectangle of a bar outside word tracking.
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

BarLayout layoutBar(const QRectF& bar, const Metrics& metrics, const BarState& state)
{
    BarLayout layout;
    layout.clipWaveform = metrics.clipWaveform;
    layout.wordsFontSize = metrics.lastWordsFontSize;
    layout.waveform = QRectF(bar.left(), bar.center().y() - metrics.waveformHeight / 2,
                             std::min(metrics.waveformWidth, bar.width()), metrics.waveformHeight);
    double right = bar.right();
    // Hands out squares from the right edge towards the left. With the full-screen metrics and a
    // right edge of 1000, place(40) returns 960 to 1000 and moves right to 1000 - 40 - 16 = 944,
    // where the next item ends.
    const auto place = [&right, &bar, &metrics](double size) {
        const QRectF rect(right - size, bar.center().y() - size / 2, size, size);
        right -= size + metrics.barGap;
        return rect;
    };
    switch (metrics.barControls) {
    case BarControls::roundButtons:
        // The first button placed sits furthest right, so the order of these blocks is the order
        // on screen from right to left. Each entry in buttons has its action at the same index in
        // actions; append to both together.
        layout.buttons.append({place(buttonSize), ButtonLook{PromptIcon::xmark, dimWhite(0.6)}});
        layout.actions.append(BarAction::close);
        layout.buttons.append({place(buttonSize), modeButton(state.mode, state.isPaused, state.isListening)});
        layout.actions.append(BarAction::mode);
        // One page leaves nothing to turn to, so the button is left out and the words get its
        // space.
        if (state.pageCount >= 2) {
            layout.buttons.append({place(buttonSize), pageButton(state.hasNextPage)});
            layout.actions.append(BarAction::page);
        }
        break;
    case BarControls::micSwitch:
        if (state.mode != ListeningMode::classic) {
            QColor yellow = standardYellow();
            yellow.setAlphaF(0.8f);
            const ButtonLook look = state.isListening ? ButtonLook{PromptIcon::mic, yellow}
                                                      : ButtonLook{PromptIcon::micSlash, dimWhite(0.4)};
            layout.buttons.append({place(40), look, 16});
            layout.actions.append(BarAction::mode);
        }
        break;
    case BarControls::none:
        break;
    }
    if (state.mode == ListeningMode::wordTracking) {
        // Words take what the waveform and buttons leave, so this must come after the buttons have
        // moved right. In a full-screen bar from 0 to 1000 with the microphone button, that is 256
        // to 944. When they leave nothing the width is 0, not negative, and paintLine() then draws
        // nothing.
        const double left = layout.waveform.right() + metrics.barGap;
        layout.words = QRectF(left, bar.top(), std::max(0.0, right - left), bar.height());
        layout.wordsText = lastWords(state.lastSpokenText, metrics.lastWordCount);
    }
    return layout;
}

void paintBar(QPainter& painter, const BarLayout& layout, const QVector<double>& levels, double progress)
{
    painter.save();
    // The clip applies to the waveform alone; the restore() below lifts it before the buttons are
    // drawn, which would otherwise be cut away.
    if (layout.clipWaveform)
        painter.setClipRect(layout.waveform, Qt::IntersectClip);
    AudioWaveformProgressView::paint(painter, layout.waveform, levels, progress);
    painter.restore();
    for (const RoundButton& button : layout.buttons)
        paintRoundButton(painter, button);
    // Eliding on the left keeps the latest words when space is short.
    paintLine(painter, layout.words, layout.wordsText, systemFont(layout.wordsFontSize, QFont::Medium),
              dimWhite(0.5), Qt::ElideLeft);
}

DoneLayout layoutDoneView(const QRectF& area, const Metrics& metrics, bool hasNextPage,
                          qint64 countdownRemaining)
{
    DoneLayout layout;
    layout.area = area;
    layout.hasNextPage = hasNextPage;
    layout.countdownRemaining = countdownRemaining;
    // Without a next page the countdown and button rectangles stay unset, and paintDoneView()
    // takes its "Done!" branch, which reads only the area.
    if (!hasNextPage)
        return layout;
    const QFont countFont = systemFont(metrics.countdownFontSize, QFont::Black);
    const QFont labelFont =
        systemFont(metrics.nextPageFontSize,
                   metrics.nextPageStyle == NextPageStyle::labelOverSymbol ? QFont::Medium : QFont::Bold);
    const QString label = QStringLiteral("Next Page");
    const double gap = 6;
    const bool showCount = countdownRemaining >= 1;
    QSizeF size;
    switch (metrics.nextPageStyle) {
    case NextPageStyle::plainLabel:
        size = QSizeF(textWidth(labelFont, label), lineHeight(labelFont));
        break;
    case NextPageStyle::capsule: {
        const double content = metrics.nextPageSymbolSize + metrics.capsuleGap + textWidth(labelFont, label);
        // With the full-screen values and a label 150 wide, the content is 28 + 12 + 150 = 190 and
        // the capsule 190 + 2 × 32 = 254 wide. The taller of symbol and text sets the height.
        size = QSizeF(content + 2 * metrics.capsulePaddingHorizontal,
                      std::max(metrics.nextPageSymbolSize, lineHeight(labelFont)) +
                          2 * metrics.capsulePaddingVertical);
        break;
    }
    case NextPageStyle::labelOverSymbol:
        size = QSizeF(std::max(textWidth(labelFont, label), metrics.nextPageSymbolSize),
                      lineHeight(labelFont) + metrics.capsuleGap + metrics.nextPageSymbolSize);
        break;
    }
    // Countdown and button are centred as one block. With a count line of 30, a gap of 6 and a
    // button of 40, the height is 76; around a centre of 100 the count starts at 62 and the button
    // at 98. Without a count the button alone is centred on 100.
    const double height = (showCount ? lineHeight(countFont) + gap : 0) + size.height();
    double y = area.center().y() - height / 2;
    if (showCount) {
        layout.countdown = QRectF(area.left(), y, area.width(), lineHeight(countFont));
        y += layout.countdown.height() + gap;
    }
    layout.nextPage = QRectF(area.center().x() - size.width() / 2, y, size.width(), size.height());
    layout.nextPageClickable = metrics.nextPageStyle != NextPageStyle::plainLabel;
    return layout;
}

void paintDoneView(QPainter& painter, const DoneLayout& layout, const Metrics& metrics, qint64 previousCount,
                   double change)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& area = layout.area;
    if (!layout.hasNextPage) {
        const QFont font = systemFont(metrics.doneFontSize, QFont::Bold);
        const QString text = QStringLiteral("Done!");
        const double symbol = metrics.doneSymbolSize;
        if (metrics.doneStacked) {
            const double gap = 12;
            const double top = area.center().y() - (symbol + gap + lineHeight(font)) / 2;
            PromptIcons::paint(painter, PromptIcon::checkmarkCircle,
                               QRectF(area.center().x() - symbol / 2, top, symbol, symbol), standardGreen());
            paintLine(painter, QRectF(area.left(), top + symbol + gap, area.width(), lineHeight(font)), text,
                      font, Qt::white, Qt::ElideNone, Qt::AlignCenter);
        } else {
            const double gap = 6;
            const double width = symbol + gap + textWidth(font, text);
            const double x = area.center().x() - width / 2;
            PromptIcons::paint(painter, PromptIcon::checkmarkCircle,
                               QRectF(x, area.center().y() - symbol / 2, symbol, symbol), standardGreen());
            paintLine(painter, QRectF(x + symbol + gap, area.top(), width, area.height()), text, font,
                      Qt::white, Qt::ElideNone);
        }
        painter.restore();
        return;
    }

    if (!layout.countdown.isEmpty()) {
        // A new number rolls in from below while the old one rolls out at the top, both fading.
        const QFont countFont = systemFont(metrics.countdownFontSize, QFont::Black);
        const QRectF line = layout.countdown;
        const double travel = line.height() * 0.5;
        const double base = painter.opacity();
        painter.save();
        painter.setClipRect(line, Qt::IntersectClip);
        // The roll needs a previous number of at least 1 that differs from the present one, and a
        // change still below 1. Otherwise the present number is drawn in place at the caller's
        // full opacity.
        const bool changing = change < 1 && previousCount >= 1 && previousCount != layout.countdownRemaining;
        if (changing) {
            // At change 0.25 and a line height of 40, travel is 20: the old number is 5 up at
            // opacity 0.75 and the new one 15 down at 0.25. Multiplying by base keeps any opacity
            // the caller has set.
            painter.setOpacity(base * (1 - change));
            paintLine(painter, line.translated(0, -travel * change), QString::number(previousCount),
                      countFont, Qt::white, Qt::ElideNone, Qt::AlignCenter);
        }
        painter.setOpacity(base * (changing ? change : 1));
        paintLine(painter, changing ? line.translated(0, travel * (1 - change)) : line,
                  QString::number(layout.countdownRemaining), countFont, Qt::white, Qt::ElideNone,
                  Qt::AlignCenter);
        painter.restore();
    }

    const QRectF& button = layout.nextPage;
    const QString label = QStringLiteral("Next Page");
    switch (metrics.nextPageStyle) {
    case NextPageStyle::plainLabel:
        paintLine(painter, button, label, systemFont(metrics.nextPageFontSize, QFont::Bold), Qt::white,
                  Qt::ElideNone, Qt::AlignCenter);
        break;
    case NextPageStyle::capsule: {
        const QFont font = systemFont(metrics.nextPageFontSize, QFont::Bold);
        painter.setPen(Qt::NoPen);
        painter.setBrush(appAccentColor());
        painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
        const double symbol = metrics.nextPageSymbolSize;
        const double contentWidth = symbol + metrics.capsuleGap + textWidth(font, label);
        const double x = button.center().x() - contentWidth / 2;
        PromptIcons::paint(painter, PromptIcon::play,
                           QRectF(x, button.center().y() - symbol / 2, symbol, symbol), Qt::white);
        paintLine(painter,
                  QRectF(x + symbol + metrics.capsuleGap, button.top(), contentWidth, button.height()), label,
                  font, Qt::white, Qt::ElideNone);
        break;
    }
    case NextPageStyle::labelOverSymbol: {
        const QFont font = systemFont(metrics.nextPageFontSize, QFont::Medium);
        // The extra 20 on each side gives the centred label slack without moving it. The top and
        // height match layoutDoneView(), so the symbol below ends at the button's lower edge.
        const QRectF labelRect(button.left() - 20, button.top(), button.width() + 40, lineHeight(font));
        paintLine(painter, labelRect, label, font, dimWhite(0.5), Qt::ElideNone, Qt::AlignCenter);
        const double symbol = metrics.nextPageSymbolSize;
        PromptIcons::paint(
            painter, PromptIcon::forward,
            QRectF(button.center().x() - symbol / 2, labelRect.bottom() + metrics.capsuleGap, symbol, symbol),
            Qt::white);
        break;
    }
    }
    painter.restore();
}

PickerLayout layoutPicker(const QRectF& area, const Metrics& metrics, qint64 pageCount,
                          const QStringList& previews, double scroll)
{
    PickerLayout layout;
    layout.area = area;
    const QFont titleFont = systemFont(metrics.titleFontSize, QFont::Medium);
    const QFont rowFont = systemFont(std::max(metrics.numberFontSize, metrics.previewFontSize), QFont::Bold);
    const double left = area.left() + metrics.columnPaddingHorizontal;
    const double width = std::max(0.0, area.width() - 2 * metrics.columnPaddingHorizontal);
    // Scrolling is a shift of the whole column: the title, rows and footer are placed from this y,
    // so they are already in view coordinates and may lie outside the area. paintPicker() clips
    // them.
    double y = area.top() + metrics.columnPaddingVertical - scroll;
    layout.title = QRectF(left, y, width, lineHeight(titleFont));
    y += lineHeight(titleFont) + metrics.titlePaddingBelow + metrics.columnGap;
    const double rowHeight = lineHeight(rowFont) + 2 * metrics.rowPaddingVertical;
    // Holds the lower edge of what has been laid out so far, so the footer has a place even when
    // there are no rows.
    double bottom = layout.title.bottom() + metrics.titlePaddingBelow;
    for (const int index : pickerRows(pageCount, previews)) {
        layout.rows.append({QRectF(left, y, width, rowHeight), index});
        bottom = y + rowHeight;
        y += rowHeight + metrics.columnGap;
    }
    const QFont footerFont = systemFont(metrics.footerFontSize, QFont::Normal);
    layout.footer = QRectF(left, bottom + metrics.columnGap + 4, width, lineHeight(footerFont));
    // Adding scroll back cancels the shift in the footer, so the height is the same at every
    // scroll position. scrolledPicker() relies on that for its limit.
    layout.contentHeight = layout.footer.bottom() + metrics.columnPaddingVertical + scroll - area.top();
    return layout;
}

double scrolledPicker(const PickerLayout& layout, double scroll, double delta)
{
    // With content 500 high in an area of 300 the range is 0 to 200: from 190, a delta of -30
    // would give 220 and is held at 200. Content that fits gives an upper limit of 0, which also
    // keeps clamp() from getting its bounds reversed.
    return std::clamp(scroll - delta, 0.0, std::max(0.0, layout.contentHeight - layout.area.height()));
}

void paintPicker(QPainter& painter, const PickerLayout& layout, const Metrics& metrics,
                 const QStringList& previews, qint64 currentPageIndex)
{
    painter.save();
    painter.setClipRect(layout.area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLine(painter, layout.title, QStringLiteral("Jump to page"),
              systemFont(metrics.titleFontSize, QFont::Medium), dimWhite(0.5), Qt::ElideRight);
    const QFont numberFont = monospacedFont(metrics.numberFontSize, QFont::Bold);
    const QFont previewFont = systemFont(metrics.previewFontSize, QFont::Normal);
    const QColor accent = appAccentColor();
    for (const PickerRow& row : layout.rows) {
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
        // Previews are passed separately from the layout, so an index beyond the end of the list
        // is drawn with an empty preview.
        const QString preview = row.pageIndex < previews.size() ? previews.at(row.pageIndex) : QString();
        paintLine(painter, QRectF(previewLeft, inner.top(), inner.right() - previewLeft, inner.height()),
                  preview, previewFont, previewColor, Qt::ElideRight);
    }
    paintLine(painter, layout.footer, QStringLiteral("Tap a page to jump"),
              systemFont(metrics.footerFontSize, QFont::Normal), dimWhite(0.3), Qt::ElideRight);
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
        // The action is copied first: if it leads to a new press or release, m_pressed is replaced
        // or cleared, which would destroy the callable while it runs.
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
    // Searched from the back, so where rectangles overlap the element later in the list wins.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        if (it->rect.contains(point)) {
            // A copy, so the press keeps its rectangle and actions if m_elements is rebuilt before
            // the release.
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
    // Straying beyond the slop cancels the long press for good, even if the pointer comes back. It
    // does not cancel the click, which depends on where the release happens.
    if (std::hypot(delta.x(), delta.y()) > longPressSlop)
        m_longPress.stop();
    return true;
}

bool HitLayer::release(const QPointF& point)
{
    if (!m_pressed)
        return false;
    m_longPress.stop();
    // The element is copied and m_pressed cleared before onClick runs, so a click handler that
    // calls back into this layer finds no press under way.
    const Element element = *m_pressed;
    m_pressed.reset();
    // A hold that opened the picker is not also a click.
    if (!m_longPressFired && element.rect.contains(point) && element.onClick)
        element.onClick();
    m_longPressFired = false;
    return true;
}

} // namespace OverlayControls
