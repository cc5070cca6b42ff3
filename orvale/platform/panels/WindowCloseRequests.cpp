/*
 * Watches the raw X11 events for a close request aimed at one window and offers it to the handler
 * before Qt sees it. The constructor looks up the two atoms that identify such a request and
 * installs the filter only if it has both; the filter then compares each client message with them.
 */
#include "orvale/platform/panels/WindowCloseRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifdef ORVALE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

#ifdef ORVALE_HAVE_XCB
std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    // The 0 has the server create the atom if it does not exist yet, so a result of 0 means that
    // the request failed.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}
#endif

} // namespace

WindowCloseRequests::WindowCloseRequests(QWidget* window, std::function<bool()> handler, QObject* parent)
    : QObject(parent), m_window(window), m_handler(std::move(handler))
{
#ifdef ORVALE_HAVE_XCB
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_protocolsAtom = internAtom(x11->connection(), "WM_PROTOCOLS");
    m_deleteWindowAtom = internAtom(x11->connection(), "WM_DELETE_WINDOW");
    if (m_protocolsAtom && m_deleteWindowAtom)
        QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

WindowCloseRequests::~WindowCloseRequests()
{
    // The object may outlive the application, and then there is no filter list left to leave.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef ORVALE_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !m_window || !m_handler || !m_window->internalWinId())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Drops the bit that marks a sent event, which a window manager's client messages carry.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // The format is tested first because data32 is only meaningful for 32-bit data.
    if (client->format != 32 || client->window != m_window->internalWinId() ||
        client->type != m_protocolsAtom || client->data.data32[0] != m_deleteWindowAtom)
        return false;
    // True ends the event here, so Qt never sees the request; false passes it on.
    return m_handler();
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    return false;
#endif
}
