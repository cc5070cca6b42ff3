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

// Sizes that differ between the notch view and the floating view.
struct Metrics {
    double waveformWidth;
    bool clipWaveform;
    // Done view.
    double countdownFontSize;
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
    static Metrics floating();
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

QFont systemFont(double size, QFont::Weight weight);
QFont monospacedFont(double size, QFont::Weight weight);

// A 24 × 24 circle of white at 0.15 with the symbol at 10 points.
void paintRoundButton(QPainter& painter, const QRectF& rect, const ButtonLook& look);
// Draws a plain-text line elided at its start or end.
void paintLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
               const QColor& color, Qt::TextElideMode elide,
               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The done view's body inside `rect`; returns the rectangle of the "Next Page" button, or
// an empty one when there is none.
struct DoneView {
    bool hasNextPage = false;
    qint64 countdownRemaining = 0;
    // The floating view's capsule (otherwise the notch view's stacked label and symbol).
    bool capsuleButton = false;
    // The following panel shows "Next Page" as a plain label.
    bool labelOnly = false;
};
QRectF paintDoneView(QPainter& painter, const QRectF& rect, const Metrics& metrics, const DoneView& done);

// The page picker inside `rect`, scrolled by `scroll` points; returns each row's rectangle
// and page index, in the coordinates of `rect`.
struct PickerRow {
    QRectF rect;
    int pageIndex;
};
QList<PickerRow> layoutPicker(const QRectF& rect, const Metrics& metrics, qint64 pageCount,
                              const QStringList& previews, double scroll, double* contentHeight = nullptr);
void paintPicker(QPainter& painter, const QRectF& rect, const Metrics& metrics, qint64 pageCount,
                 const QStringList& previews, qint64 currentPageIndex, double scroll);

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
