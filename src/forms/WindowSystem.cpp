#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

#if SPARVEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

void PreferX11OnWayland()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

namespace
{
#if SPARVEL_HAVE_XCB
xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

// Before the window is mapped the window manager reads _NET_WM_STATE once; Qt merges its
// own states into what is already there.
void SkipTaskBarOnX11(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}
#endif
} // namespace

void KeepOffTaskBar(QWidget *window)
{
#if SPARVEL_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        SkipTaskBarOnX11(window);
#else
    Q_UNUSED(window);
#endif
}

void SetWindowShape(QWidget *window, const QRegion &region)
{
    // Qt reads an empty mask as "no mask"; a rectangle outside the window gives the window
    // system an empty shape instead.
    window->setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}
