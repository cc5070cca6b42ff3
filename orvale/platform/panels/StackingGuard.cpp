/*
 * Listens on the X11 root window for top-level windows being restacked and lifts the kept windows
 * back above whatever covers them. keep() fills the list and sets up the listening;
 * nativeEventFilter() turns other windows' restacks into one delayed check() through a single-shot
 * timer. check() does not rely on the event's details: it asks the server for the present stacking
 * order and raises only when a kept window is really covered. Without XCB support the list is
 * still filled, but nothing listens and nothing is raised.
 */
#include "orvale/platform/panels/StackingGuard.h"

#include <QGuiApplication>

#ifdef ORVALE_HAVE_XCB
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#endif

namespace {

// Another program raising its own window on every restack would otherwise trade places with
// the panels as fast as both can.
constexpr qint64 raiseSpacingMs = 100;

#ifdef ORVALE_HAVE_XCB
xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

StackingGuard& StackingGuard::instance()
{
    // Held by pointer and never deleted, so no destructor runs at exit, when the application
    // object may already be gone.
    static auto* guard = new StackingGuard;
    return *guard;
}

StackingGuard::StackingGuard()
{
    m_check.setSingleShot(true);
    connect(&m_check, &QTimer::timeout, this, &StackingGuard::check);
}

void StackingGuard::keep(QWidget* window)
{
    if (!window)
        return;
    // A window kept twice holds its first place, which matters because check() raises in list
    // order.
    for (const QPointer<QWidget>& kept : std::as_const(m_windows)) {
        if (kept == window)
            return;
    }
    m_windows.append(window);
    watchRoot();
}

void StackingGuard::release(QWidget* window)
{
    // Entries whose widget was destroyed have become null and are dropped along the way.
    m_windows.removeIf([window](const QPointer<QWidget>& kept) { return !kept || kept == window; });
}

void StackingGuard::watchRoot()
{
#ifdef ORVALE_HAVE_XCB
    // The flag is set only once the listening is in place, so after any early return below the
    // next newly kept window tries again.
    if (m_watching)
        return;
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = setup ? xcb_setup_roots_iterator(setup) : xcb_screen_iterator_t{};
    if (!setup || !screens.rem)
        return;
    m_root = screens.data->root;
    // Qt listens on the root window too: its own events are kept and this one added.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_root), nullptr);
    if (!attributes)
        return;
    // This is the mask of this connection alone, the one shared with Qt, not what other programs
    // selected.
    const uint32_t mask = attributes->your_event_mask;
    std::free(attributes);
    if (mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) {
        m_watching = true;
    } else {
        // Setting the event mask replaces the connection's old one, so the bits already there must
        // be sent along or Qt would stop getting those events.
        const uint32_t wanted = mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &wanted);
        xcb_flush(c);
        m_watching = true;
        m_swallowRootEvents = true;
    }
    qApp->installNativeEventFilter(this);
#endif
}

bool StackingGuard::isKept(std::uint32_t window) const
{
    for (const QPointer<QWidget>& kept : m_windows) {
        // internalWinId() only reads the id, where winId() would create a native window for a
        // widget that has none yet.
        if (kept && kept->internalWinId() == window)
            return true;
    }
    return false;
}

bool StackingGuard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef ORVALE_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // What a top-level window of the screen did, as the root window hears it.
    uint32_t window = 0;
    bool restack = false;
    // The top bit marks events sent by another client and is masked off to get the plain type.
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_NOTIFY: {
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        // The same change can also be reported to the window itself, with that window in this
        // field. Such a copy belongs to Qt and is let through.
        if (configure->event != m_root)
            return false;
        window = configure->window;
        restack = true;
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (map->event != m_root)
            return false;
        window = map->window;
        restack = true;
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        auto* circulate = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
        if (circulate->event != m_root)
            return false;
        window = circulate->window;
        restack = true;
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (reparent->event != m_root)
            return false;
        window = reparent->window;
        // Only a window that comes to the root joins the top-level stack; one moved into a
        // manager's frame leaves it.
        restack = reparent->parent == m_root;
        break;
    }
    // Unmapping, like the destroying, creating and gravity cases below, asks for no check. These
    // cases are here so that the root's copies reach the common return and can be swallowed.
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->event != m_root)
            return false;
        break;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->event != m_root)
            return false;
        break;
    case XCB_CREATE_NOTIFY:
        if (reinterpret_cast<xcb_create_notify_event_t*>(event)->parent != m_root)
            return false;
        break;
    case XCB_GRAVITY_NOTIFY:
        if (reinterpret_cast<xcb_gravity_notify_event_t*>(event)->event != m_root)
            return false;
        break;
    default:
        return false;
    }
    // Raising the kept windows produces restack events of its own; leaving those out keeps the
    // guard from answering itself without end.
    if (restack && !isKept(window))
        scheduleCheck();
    // Qt never asked for these copies; some of them it would take for its own windows' events.
    return m_swallowRootEvents;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

void StackingGuard::scheduleCheck()
{
    // A burst of restacks shares the one pending check, which reads the order as it is when the
    // timer fires.
    if (m_check.isActive())
        return;
    // A raise 30 ms ago leaves a wait of 70 ms; with none yet, or one 100 ms old, the check runs
    // as soon as the event loop gets to it.
    qint64 wait = 0;
    if (m_lastRaise.isValid() && m_lastRaise.elapsed() < raiseSpacingMs)
        wait = raiseSpacingMs - m_lastRaise.elapsed();
    m_check.start(int(wait));
}

void StackingGuard::check()
{
#ifdef ORVALE_HAVE_XCB
    // Nulls go first, since the loop below dereferences each entry without a test.
    m_windows.removeIf([](const QPointer<QWidget>& kept) { return !kept; });
    std::vector<xcb_window_t> kept;
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        if (window->isVisible() && window->internalWinId())
            kept.push_back(xcb_window_t(window->internalWinId()));
    }
    xcb_connection_t* c = connection();
    if (kept.empty() || !c || !m_root)
        return;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_root), nullptr);
    if (!tree)
        return;
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    const auto ours = [&kept](xcb_window_t window) {
        return std::find(kept.begin(), kept.end(), window) != kept.end();
    };
    // Looks for the lowest kept window. With A, P, B, Q from bottom to top and P and Q kept,
    // lowest is 1 and only B is asked about; A lies below both and cannot cover them.
    int lowest = -1;
    for (int i = 0; i < count && lowest < 0; ++i) {
        if (ours(children[i]))
            lowest = i;
    }
    std::vector<xcb_get_window_attributes_cookie_t> above;
    for (int i = lowest + 1; lowest >= 0 && i < count; ++i) {
        // All requests go out before the first reply is read, so many windows cost about one round
        // trip instead of one each.
        if (!ours(children[i]))
            above.push_back(xcb_get_window_attributes(c, children[i]));
    }
    std::free(tree);
    bool covered = false;
    for (const xcb_get_window_attributes_cookie_t& cookie : above) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, cookie, nullptr);
        // A window may have been destroyed since the tree was read; it then has no reply and
        // covers nothing.
        if (!attributes)
            continue;
        // Unmapped windows and input-only ones stay in the tree but draw nothing, so they do not
        // count. The loop still runs on after a hit, to collect and free every reply.
        if (attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY)
            covered = true;
        std::free(attributes);
    }
    if (!covered)
        return;
    // In the order they were kept, so the last (the stop button) stays topmost.
    const uint32_t aboveAll = XCB_STACK_MODE_ABOVE;
    for (xcb_window_t window : kept)
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &aboveAll);
    xcb_flush(c);
    // Timed from real raises only; a check that found nothing covered does not delay the next one.
    m_lastRaise.start();
#endif
}
