#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Size and screen anchor of the pinned panel: keeps it hanging from the top edge of its
// screen, centred, at the size the pinned view asks for. Coordinates are Qt's global
// ones (y grows downwards), so the top edge of the screen is its smallest y.
class NotchFrameTracker : public QObject {
    Q_OBJECT
public:
    explicit NotchFrameTracker(QObject* parent = nullptr);

    double visibleHeight() const { return m_visibleHeight; }
    void setVisibleHeight(double height);
    double visibleWidth() const { return m_visibleWidth; }
    void setVisibleWidth(double width);
    QWidget* panel() const { return m_panel; }
    void setPanel(QWidget* panel) { m_panel = panel; }
    double screenMidX() const { return m_screenMidX; }
    void setScreenMidX(double x);
    // The top edge of the panel's screen (its smallest y): the panel hangs from it.
    double screenTop() const { return m_screenTop; }
    void setScreenTop(double y);

    void updatePanelFrame();

signals:
    void visibleHeightChanged();
    void visibleWidthChanged();
    void screenMidXChanged();
    void screenTopChanged();

private:
    double m_visibleHeight = 37;
    double m_visibleWidth = 200;
    QPointer<QWidget> m_panel;
    double m_screenMidX = 0;
    double m_screenTop = 0;
};
