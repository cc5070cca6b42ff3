/*
 * Keeps at most one preview panel and moves it. show builds the panel or raises the existing one,
 * orderOut hides it and dismiss gives it up. Following begins with a glide to a point beside the
 * pointer; when that finishes, a timer moves the panel on each tick, and stopping glides it back
 * to the saved frame. One animation serves both directions, so m_trackAfterGlide records which is
 * under way, and the saved frame doubles as the sign that following is on.
 */
#include "orvale/settings/NotchPreviewController.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/overlay/PanelGeometry.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/settings/NotchPreviewContent.h"

#include <cmath>

namespace {

constexpr int glideMs = 500;
constexpr double pointerGap = 8;

} // namespace

NotchPreviewController::NotchPreviewController(ScreenSource& screens, QObject* parent)
    : QObject(parent), m_screens(screens)
{
    m_cursorTimer.setInterval(1000 / 60);
    m_cursorTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_cursorTimer, &QTimer::timeout, this, &NotchPreviewController::trackCursor);
    m_glide.setPropertyName("pos");
    m_glide.setDuration(glideMs);
    m_glide.setEasingCurve(Easing::easeInOut());
    // Not emitted after stop() or once the panel is gone, so a cancelled glide starts nothing.
    connect(&m_glide, &QPropertyAnimation::finished, this, [this] {
        if (m_trackAfterGlide)
            startCursorTimer();
        else if (m_areaChanged)
            m_areaChanged();
    });
}

NotchPreviewController::~NotchPreviewController()
{
    // The panel is not a child of the controller, so it is released here.
    dismiss();
}

void NotchPreviewController::show(NotchSettings& settings)
{
    if (m_panel) {
        m_panel->bringToFront();
        return;
    }
    const QList<ScreenInfo> screens = m_screens.screens();
    const std::optional<int> main = m_screens.mainScreenIndex();
    if (!main || *main < 0 || *main >= screens.size())
        return;
    const ScreenInfo& screen = screens[*main];
    const double menuBar = PanelGeometry::menuBarHeight(screen);
    const int height = int(std::ceil(menuBar)) + panelExtraHeight;

    auto* panel = new PanelWindow(PanelKind::followingPointer);
    panel->setWindowTitle(tr("Overlay Preview"));
    m_hostingView = new NotchPreviewContent(settings, menuBar, panel->isTranslucent());
    panel->setContent(m_hostingView);
    panel->setGeometry(QRect(int(std::lround(screen.frame.center().x() - panelWidth / 2.0)),
                             int(std::lround(screen.frame.top())), panelWidth, height));
    m_glide.setTargetObject(panel);
    // eventFilter compares against this pointer, so it is set before the filters go in and the
    // panel first shows.
    m_panel = panel;
    // The window manager may still move the panel once it is up.
    panel->installEventFilter(this);
    m_hostingView->installEventFilter(this);
    panel->bringToFront();
}

bool NotchPreviewController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_areaChanged && (watched == m_panel.data() || watched == m_hostingView.data()) &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
        m_areaChanged();
    return QObject::eventFilter(watched, event);
}

void NotchPreviewController::dismiss()
{
    m_cursorTimer.stop();
    m_glide.stop();
    m_trackAfterGlide = false;
    if (m_panel)
        m_panel->orderOutAndDelete();
    m_panel = nullptr;
    m_hostingView = nullptr;
    m_originalFrame.reset();
    m_trackingSettings = nullptr;
}

void NotchPreviewController::orderOut()
{
    // Following pauses while the panel is away; showing it again resumes through the sheet.
    m_cursorTimer.stop();
    // A glide home cut short would leave the panel mid-way when it is shown again.
    const bool gliding = m_glide.state() == QAbstractAnimation::Running;
    m_glide.stop();
    // Only a glide home is completed by hand. A glide out keeps m_originalFrame, so the way back
    // is still known.
    if (m_panel && gliding && !m_trackAfterGlide)
        m_panel->move(m_glide.endValue().toPoint());
    if (m_panel)
        m_panel->hide();
}

std::optional<QRect> NotchPreviewController::drawnArea(const NotchSettings&) const
{
    // A glide home ends at the panel's place; a glide out leaves it.
    if (!m_panel || !m_hostingView || !m_panel->isVisible() || isFollowing())
        return std::nullopt;
    const QPoint origin =
        m_glide.state() == QAbstractAnimation::Running ? m_glide.endValue().toPoint() : m_panel->pos();
    // mapTo turns content coordinates into panel ones and the origin turns those into screen ones;
    // toAlignedRect rounds outwards, so no partly covered pixel is left out.
    return m_hostingView->restingShapeRect()
        .translated(QPointF(origin + m_hostingView->mapTo(m_panel.data(), QPoint(0, 0))))
        .toAlignedRect();
}

QPoint NotchPreviewController::followTarget(const QPointF& pointer) const
{
    const double width = m_panel ? m_panel->width() : panelWidth;
    const double notchWidth = m_trackingSettings ? m_trackingSettings->notchWidth() : 0;
    // With a panel 500 wide, a notch 200 wide and the pointer at (1000, 400), the result is (858,
    // 340): a notch centred in the panel starts 150 in, at 1008, which leaves the gap of 8.
    return QPointF(pointer.x() + pointerGap - (width - notchWidth) / 2,
                   pointer.y() - NotchPreviewContent::floatingDrop)
        .toPoint();
}

void NotchPreviewController::startFollowingCursor(NotchSettings& settings)
{
    if (!m_panel)
        return;
    // A repeated start keeps the first frame; saving again would make a spot beside the pointer
    // the place to return to.
    if (!m_originalFrame)
        m_originalFrame = m_panel->geometry();
    m_trackingSettings = &settings;
    animatePanel(followTarget(m_screens.pointerPosition()), true);
}

void NotchPreviewController::stopFollowingCursor()
{
    m_cursorTimer.stop();
    if (!m_panel || !m_originalFrame)
        return;
    animatePanel(m_originalFrame->topLeft(), false);
    // isFollowing turns false while the panel is still gliding home, which lets drawnArea answer
    // with the glide's end.
    m_originalFrame.reset();
    m_trackingSettings = nullptr;
}

void NotchPreviewController::animatePanel(const QPoint& to, bool thenTrack)
{
    // start() does nothing on a running animation, so the old glide is stopped first; the new one
    // sets off from wherever the panel is, which lets a reversal begin without a jump.
    m_glide.stop();
    m_trackAfterGlide = thenTrack;
    m_glide.setStartValue(m_panel->pos());
    m_glide.setEndValue(to);
    m_glide.start();
}

void NotchPreviewController::startCursorTimer()
{
    m_cursorTimer.start();
}

void NotchPreviewController::trackCursor()
{
    if (!m_panel || !m_trackingSettings)
        return;
    m_panel->move(followTarget(m_screens.pointerPosition()));
}
