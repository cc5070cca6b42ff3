/*
 * Finds out whether a compositing manager is running by asking the X server who owns the selection
 * such a manager must hold. Nothing is cached: each call with a connection asks anew and waits for
 * the replies, so the answer follows a compositor that starts or stops.
 */
#include "orvale/platform/panels/X11Compositor.h"

#include <QGuiApplication>

#ifdef ORVALE_HAVE_XCB
#include <QByteArray>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace X11Compositor {

bool isRunning()
{
#ifdef ORVALE_HAVE_XCB
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (!setup)
        return false;
    // The compositor owns the selection _NET_WM_CM_S<n> of the default screen n.
    int screenNumber = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // ":0.1" gives screen 1, while ":0" has no dot and stays at 0. A dot before the colon belongs
    // to the host name and is not taken for a screen number.
    if (dot > colon && colon >= 0)
        screenNumber = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
    std::free(atom);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
    if (!owner)
        return false;
    // A selection without an owner is reported as XCB_NONE, so no compositor holds it.
    const bool running = owner->owner != XCB_NONE;
    std::free(owner);
    return running;
#else
    return false;
#endif
}

} // namespace X11Compositor
