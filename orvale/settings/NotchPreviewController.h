#pragma once

#include "orvale/settings/PreviewControl.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/settings/NotchPreviewContent.h"

class ScreenSource;

// The live preview panel of the settings sheet: a click-through panel that never takes focus,
// at the top centre of the main screen, showing NotchPreviewContent. In floating mode it can
// glide next to the pointer and follow it.
class NotchPreviewController : public QObject, public PreviewControl {
    Q_OBJECT
public:
    explicit NotchPreviewController(ScreenSource& screens, QObject* parent = nullptr);
    ~NotchPreviewController() override;

    void show(NotchSettings& settings) override;
    void dismiss() override;
    void orderOut() override;
    void startFollowingCursor(NotchSettings& settings) override;
    void stopFollowingCursor() override;
    bool isFollowing() const override { return m_originalFrame.has_value(); }
    std::optional<QRect> drawnArea(const NotchSettings& settings) const override;
    void setAreaChangedHandler(std::function<void()> handler) override { m_areaChanged = std::move(handler); }

    PanelWindow* panel() const { return m_panel; }
    NotchPreviewContent* hostingView() const { return m_hostingView; }
    std::optional<QRect> originalFrame() const { return m_originalFrame; }
    bool cursorTimerRunning() const { return m_cursorTimer.isActive(); }
    // Where the panel goes for a pointer position.
    QPoint followTarget(const QPointF& pointer) const;

    static constexpr int panelWidth = 500;
    // Text area at its largest plus room for the floating look's drop.
    static constexpr int panelExtraHeight = 400 + 40;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startCursorTimer();
    void animatePanel(const QPoint& to, bool thenTrack);
    void trackCursor();

    ScreenSource& m_screens;
    QPointer<PanelWindow> m_panel;
    QPointer<NotchPreviewContent> m_hostingView;
    std::optional<QRect> m_originalFrame;
    QTimer m_cursorTimer;
    QPointer<NotchSettings> m_trackingSettings;
    QPropertyAnimation m_glide;
    bool m_trackAfterGlide = false;
    std::function<void()> m_areaChanged;
};
