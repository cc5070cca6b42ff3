#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;

// A minutes-and-seconds clock of the time since the view was first shown, redrawn on every
// whole second; digits in a monospaced medium font, white at 0.5, right-aligned.
//
// Takes: setFontSize (points, set as pixels); setClock to inject a millisecond clock (tests).
// The start time is taken when the view is first shown and kept while the view lives.
class ElapsedTimeView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    explicit ElapsedTimeView(QWidget* parent = nullptr);

    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }
    void setClock(Clock clock);
    // Starts counting now unless already started (the first show does it too).
    void startIfNeeded();
    qint64 elapsedSeconds() const;
    QString text() const;

    // The clock's text in its font and colour, right-aligned and vertically centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, double fontSize,
                      Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
    static QFont clockFont(double fontSize);
    // Where paint() draws the text's glyphs.
    static QRectF drawnRect(const QRectF& rect, const QString& text, double fontSize,
                            Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);
    // The height of a surface's top band, which holds the clock at its right: the desktop's
    // top bar where that is as high as the clock, else the clock's own height, so the clock is
    // never drawn over the text nor cut at the screen's edge. Every view with such a band
    // takes its height from here.
    static double bandHeight(double topBarHeight, double fontSize = 11);
    // The least band that holds the digits of the clock of 11 points.
    static constexpr double bandMinimum = 14;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleNextSecond();

    double m_fontSize = 11;
    Clock m_clock;
    qint64 m_startMs = -1;
    QTimer m_timer;
};
