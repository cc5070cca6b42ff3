#pragma once

#include "orvale/core/SettingsOptions.h"
#include "orvale/display/views/PromptIcons.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>

class QPainter;

// The controls of the notch and floating overlays: the round buttons of the bottom bar, the
// done view and the page picker. The rules are plain functions; the painting draws into the
// owner's painter, and a small hit layer turns clicks and long presses into actions.
namespace OverlayControls {

// How the done view offers the next page.
enum class NextPageStyle {
    // "Next Page" at 10 points over the forward symbol (the notch view).
    labelOverSymbol,
    // An accent capsule holding the play symbol and "Next Page" (floating and full-screen).
    capsule,
    // "Next Page" as plain text, not a button (the view that follows the pointer).
    plainLabel,
};

// What the bottom bar holds after the waveform and the last words heard.
enum class BarControls {
    // Page, mode and close buttons (notch and movable floating views).
    roundButtons,
    // Nothing (the view that follows the pointer lets clicks through).
    none,
    // A microphone switch, not in classic mode (the full-screen view).
    micSwitch,
};

// Sizes and kinds that differ between the notch, floating and full-screen views.
struct Metrics {
    // Bottom bar.
    double waveformWidth, waveformHeight;
    bool clipWaveform;
    int lastWordCount;
    double lastWordsFontSize;
    double barGap;
    BarControls barControls;
    // Done view.
    double countdownFontSize;
    NextPageStyle nextPageStyle;
    double nextPageFontSize, nextPageSymbolSize;
    double capsulePaddingHorizontal, capsulePaddingVertical, capsuleGap;
    double doneFontSize, doneSymbolSize;
    // The checkmark above "Done!" rather than beside it.
    bool doneStacked;
    // Picker.
    double titleFontSize, titlePaddingBelow;
    double numberFontSize, numberBoxWidth;
    double previewFontSize;
    double rowGap;
    double rowPaddingVertical, rowPaddingHorizontal;
    double rowCornerRadius;
    double footerFontSize;
    double columnGap, columnPaddingHorizontal, columnPaddingVertical;

    static Metrics notch();
    static Metrics floating(bool followingCursor);
    static Metrics fullScreen();
};

constexpr double buttonSize = 24;
constexpr double barSpacing = 8;
constexpr int longPressMs = 500;
constexpr double longPressSlop = 10;

// The last `count` words of the recogniser's last spoken text, split at single spaces with
// empty pieces dropped.
QString lastWords(const QString& text, int count);
// Indices of the pages the picker lists: those with a non-empty preview.
QList<int> pickerRows(qint64 pageCount, const QStringList& previews);
// 0 when the total is below 1, else count ÷ total.
double progressFraction(qint64 count, qint64 total);

struct ButtonLook {
    PromptIcon icon;
    QColor color;
};
ButtonLook pageButton(bool hasNextPage);
ButtonLook modeButton(ListeningMode mode, bool isPaused, bool isListening);
QColor dimWhite(double opacity);
// The platform colours of the microphone switch and the "Done!" checkmark.
QColor standardYellow();
QColor standardGreen();

QFont systemFont(double size, QFont::Weight weight);
QFont monospacedFont(double size, QFont::Weight weight);

// A circle of white at 0.15 with the symbol centred in it.
struct RoundButton {
    QRectF rect;
    ButtonLook look;
    double symbolSize = 10;
};
void paintRoundButton(QPainter& painter, const RoundButton& button);
// Draws a plain-text line elided at its start or end.
void paintLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
               const QColor& color, Qt::TextElideMode elide,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// What the bar's buttons do; the layout keeps one per button, in the order of `buttons`.
enum class BarAction { close, mode, page };

// The bottom bar inside `bar`: the waveform at the left, the buttons from the right, the last
// words heard in between (word tracking only).
struct BarLayout {
    QRectF waveform;
    bool clipWaveform = false;
    QRectF words;
    QString wordsText;
    double wordsFontSize = 11;
    QList<RoundButton> buttons;
    QList<BarAction> actions;
};
struct BarState {
    ListeningMode mode = ListeningMode::wordTracking;
    bool isPaused = false;
    bool isListening = false;
    qint64 pageCount = 1;
    bool hasNextPage = false;
    QString lastSpokenText;
};
BarLayout layoutBar(const QRectF& bar, const Metrics& metrics, const BarState& state);
void paintBar(QPainter& painter, const BarLayout& layout, const QVector<double>& levels, double progress);

// The done view's body centred in `area`.
struct DoneLayout {
    QRectF area;
    bool hasNextPage = false;
    // The countdown's line; empty while no countdown runs.
    QRectF countdown;
    qint64 countdownRemaining = 0;
    // The "Next Page" control (empty for "Done!"); clickable unless plainLabel.
    QRectF nextPage;
    bool nextPageClickable = false;
};
DoneLayout layoutDoneView(const QRectF& area, const Metrics& metrics, bool hasNextPage,
                          qint64 countdownRemaining);
// `previousCount` fades out while the current number fades in, `change` from 0 to 1.
void paintDoneView(QPainter& painter, const DoneLayout& layout, const Metrics& metrics, qint64 previousCount,
                   double change);

// The page picker inside `area`, scrolled by `scroll` points.
struct PickerRow {
    QRectF rect;
    int pageIndex;
};
struct PickerLayout {
    QRectF area;
    QRectF title;
    QList<PickerRow> rows;
    QRectF footer;
    // The whole column's height, for the scroll limit.
    double contentHeight = 0;
};
PickerLayout layoutPicker(const QRectF& area, const Metrics& metrics, qint64 pageCount,
                          const QStringList& previews, double scroll);
// The scroll after a wheel step of `delta` points, kept within the column.
double scrolledPicker(const PickerLayout& layout, double scroll, double delta);
void paintPicker(QPainter& painter, const PickerLayout& layout, const Metrics& metrics,
                 const QStringList& previews, qint64 currentPageIndex);

// Clickable rectangles of a painted view. A press held 0.5 s without moving more than 10
// points runs the long-press action and then no click follows.
class HitLayer : public QObject {
    Q_OBJECT
public:
    struct Element {
        QRectF rect;
        std::function<void()> onClick;
        std::function<void()> onLongPress;
    };

    explicit HitLayer(QObject* parent = nullptr);

    void clear() { m_elements.clear(); }
    void add(Element element) { m_elements.append(std::move(element)); }
    const QList<Element>& elements() const { return m_elements; }
    bool contains(const QPointF& point) const;

    // Each returns whether the event was taken.
    bool press(const QPointF& point);
    bool move(const QPointF& point);
    bool release(const QPointF& point);

private:
    QList<Element> m_elements;
    std::optional<Element> m_pressed;
    QPointF m_pressPoint;
    bool m_longPressFired = false;
    QTimer m_longPress;
};

} // namespace OverlayControls
