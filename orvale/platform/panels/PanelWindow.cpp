/*
 * Shows a content view in a frameless window that the window manager leaves alone, so focus,
 * stacking and resizing by the edges are handled here. bringToFront puts an event filter on the
 * native window, which sees mouse and expose events before the widgets do. A wish for the keyboard
 * is kept in m_wantsKeyboard until the window is exposed, so a panel not yet on screen needs that
 * filter for takeKeyboard to work. For a short time afterwards the focus is taken back if it falls
 * to no window of this program.
 */
#include "orvale/platform/panels/PanelWindow.h"

#include "orvale/platform/panels/StackingGuard.h"
#include "orvale/platform/panels/X11Compositor.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#ifdef ORVALE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Width of the band along the right and bottom edges where a press starts a resize.
constexpr double resizeEdge = 6.0;
constexpr qint64 keyboardGraceMs = 1000;

} // namespace

PanelWindow::PanelWindow(PanelKind kind, QWidget* parent) : QWidget(parent, Qt::Window), m_kind(kind)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
    // The stop button may hold the keyboard for the pointer-following look (takeKeyboard);
    // being override-redirect, a click never activates it.
    if (kind == PanelKind::followingPointer)
        flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the panel, so it must be created with new and not be used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);

    // These kinds cover what lies behind them, so they get a filled black background and need no
    // compositor.
    const bool opaque = kind == PanelKind::fullScreen || kind == PanelKind::externalDisplay;
    if (!opaque) {
        // Translucent windows only show what lies behind them under a compositor; without
        // one the views draw opaque and clip the window with a mask.
        m_translucent = X11Compositor::isRunning() || QGuiApplication::platformName() != QLatin1String("xcb");
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    } else {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
        setAutoFillBackground(true);
    }
}

PanelWindow::~PanelWindow()
{
    // Runs for each panel, including those that never called keepAboveOthers.
    StackingGuard::instance().release(this);
}

// The panel becomes the view's parent and so its owner. The old view is deleted later, so it may
// itself trigger the change from one of its handlers; null just removes it.
void PanelWindow::setContent(QWidget* view)
{
    if (m_content)
        m_content->deleteLater();
    m_content = view;
    if (!view)
        return;
    view->setParent(this);
    view->setGeometry(rect());
    // A child added to a window already on screen stays hidden until it is shown.
    view->show();
}

void PanelWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

bool PanelWindow::takesFocusOnClick() const
{
    return m_kind == PanelKind::pinned || m_kind == PanelKind::floating || m_kind == PanelKind::fullScreen;
}

void PanelWindow::bringToFront()
{
    show();
    raise();
    // The native window is certain to exist only after show. Calling this again doesn't double the
    // filter, because Qt moves one already installed.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

void PanelWindow::keepAboveOthers()
{
    StackingGuard::instance().keep(this);
}

void PanelWindow::takeKeyboard()
{
    if (m_kind == PanelKind::followingPointer)
        return;
    m_wantsKeyboard = true;
    m_keyboardTaken.start();
    // Unique, so repeated calls don't stack up connections; this works only with a member
    // function, not with a lambda.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &PanelWindow::keyboardMoved,
            Qt::UniqueConnection);
    focusWhenExposed();
}

void PanelWindow::keyboardMoved(QWindow* focus)
{
    // The window manager may hand the focus on from the hidden main window after the panel took
    // it: taken back in the first moments only, never later, when the user may have clicked
    // another program.
    if (focus || !m_keyboardTaken.isValid() || m_keyboardTaken.elapsed() > keyboardGraceMs)
        return;
    m_wantsKeyboard = true;
    focusWhenExposed();
}

void PanelWindow::focusWhenExposed()
{
    QWindow* window = windowHandle();
    // An early return leaves the wish standing, so the next expose event tries again. X11 refuses
    // the focus to a window that isn't viewable yet.
    if (!m_wantsKeyboard || !isVisible() || !window || !window->isExposed())
        return;
    // Cleared before asking, so later expose events don't pull the keyboard back from where the
    // user has moved it.
    m_wantsKeyboard = false;
#ifdef ORVALE_HAVE_XCB
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        // Stamped with the server's current time: Qt's stamp of the last event seen would lose
        // to the window manager handing the focus on as the main window hides.
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(winId()),
                            XCB_CURRENT_TIME);
        // XCB buffers requests, so without this the focus change could sit unsent.
        xcb_flush(x11->connection());
        return;
    }
#endif
    activateWindow();
    window->requestActivate();
}

// Disappears at once but is deleted from the event loop, so the panel's own handlers can call it.
void PanelWindow::orderOutAndDelete()
{
    hide();
    deleteLater();
}

bool PanelWindow::event(QEvent* event)
{
    // Clicks on the panel's own background (no view under them) still activate it.
    if (event->type() == QEvent::MouseButtonPress && takesFocusOnClick())
        activateWindow();
    return QWidget::event(event);
}

// In a 300 by 200 panel the bands start at x 294 and y 194: (296, 50) resizes the width, (296,
// 195) both. The corner is tested first because it lies in both bands.
PanelWindow::Drag PanelWindow::dragAt(const QPointF& local) const
{
    if (!m_movable)
        return Drag::none;
    const bool right = local.x() >= width() - resizeEdge;
    const bool bottom = local.y() >= height() - resizeEdge;
    if (right && bottom)
        return Drag::resizeCorner;
    if (right)
        return Drag::resizeRight;
    if (bottom)
        return Drag::resizeBottom;
    return Drag::none;
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Expose:
        focusWhenExposed();
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Focus is taken for any button and before the resize test, so grabbing an edge activates
        // the panel too.
        if (takesFocusOnClick()) {
            activateWindow();
            if (QWindow* window = windowHandle())
                window->requestActivate();
        }
        const Drag drag = dragAt(mouse->position());
        if (drag != Drag::none && mouse->button() == Qt::LeftButton) {
            m_drag = drag;
            // The start is kept so each move is measured from it. Adding up small steps would let
            // the edge drift from the pointer once a size limit had held it back.
            m_dragStartGlobal = mouse->globalPosition();
            m_dragStartGeometry = geometry();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // With no drag under way, a move only updates the cursor and then goes on to the content.
        if (m_drag == Drag::none) {
            if (m_movable) {
                const Drag hover = dragAt(mouse->position());
                if (hover == Drag::resizeCorner)
                    setCursor(Qt::SizeFDiagCursor);
                else if (hover == Drag::resizeRight)
                    setCursor(Qt::SizeHorCursor);
                else if (hover == Drag::resizeBottom)
                    setCursor(Qt::SizeVerCursor);
                else
                    unsetCursor();
            }
            break;
        }
        const QPointF delta = mouse->globalPosition() - m_dragStartGlobal;
        QRect next = m_dragStartGeometry;
        if (m_drag == Drag::resizeRight || m_drag == Drag::resizeCorner)
            next.setWidth(m_dragStartGeometry.width() + int(delta.x()));
        if (m_drag == Drag::resizeBottom || m_drag == Drag::resizeCorner)
            next.setHeight(m_dragStartGeometry.height() + int(delta.y()));
        // Size limits win over the pointer: from a width of 300, moving 150 left asks for 150, but
        // a minimum of 200 holds it at 200.
        next.setSize(next.size().expandedTo(minimumSize()).boundedTo(maximumSize()));
        setGeometry(next);
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The press that began the drag was kept from the content, so its release is kept back as
        // well.
        if (m_drag != Drag::none) {
            m_drag = Drag::none;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
