#include "WindowSystem.h"

#include <QGuiApplication>
#include <QTransform>
#include <QWidget>
#include <QWindow>
#include <vector>

#if SPARVEL_HAVE_XCB
#include <xcb/shape.h>
#include <xcb/xcb.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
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
bool OnPlatform(const char *name)
{
    return QGuiApplication::platformName() == QLatin1String(name);
}

#if SPARVEL_HAVE_XCB
xcb_connection_t *X11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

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
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return;
    const xcb_atom_t state = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

// The X shape is given in device pixels, so it matches the picture exactly at any scale.
// Both the visible and the input shape: pointer input passes where nothing shows.
bool ShapeOnX11(QWidget *window, const QRegion &devicePixels)
{
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return false;
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(static_cast<std::size_t>(devicePixels.rectCount()));
    for (const QRect &r : devicePixels)
        rects.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                         static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    const auto id = static_cast<xcb_window_t>(window->winId());
    for (const xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT})
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, id, 0,
                             0, static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(connection);
    return true;
}
#endif
} // namespace

void KeepOffTaskBar(QWidget *window)
{
#if SPARVEL_HAVE_XCB
    if (OnPlatform("xcb"))
        SkipTaskBarOnX11(window);
#endif
#ifdef Q_OS_WIN
    if (OnPlatform("windows"))
    {
        // An owned window gets no task-bar button; a hidden owner keeps it free to go behind
        // the main window.
        static QWindow *const hiddenOwner = [] {
            auto *owner = new QWindow;
            owner->create();
            return owner;
        }();
        window->winId();
        window->windowHandle()->setTransientParent(hiddenOwner);
    }
#endif
    Q_UNUSED(window);
}

bool ApplyNativeColourKey(QWidget *window, Argb key)
{
#ifdef Q_OS_WIN
    if (!OnPlatform("windows"))
        return false;
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    const COLORREF colour = RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    SetLayeredWindowAttributes(hwnd, colour, 255, LWA_COLORKEY);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(key);
    return false;
#endif
}

void SetWindowShape(QWidget *window, const QRegion &devicePixels)
{
#if SPARVEL_HAVE_XCB
    if (OnPlatform("xcb") && ShapeOnX11(window, devicePixels))
        return;
#endif
    // Elsewhere Qt's mask, which takes logical pixels; exact at a scale factor of 1.
    const qreal factor = window->devicePixelRatioF();
    const QRegion logical = factor == 1.0
                                ? devicePixels
                                : QTransform::fromScale(1 / factor, 1 / factor).map(devicePixels);
    // Qt reads an empty mask as "no mask"; a rectangle outside the window gives the window
    // system an empty shape instead.
    window->setMask(logical.isEmpty() ? QRegion(-1, -1, 1, 1) : logical);
}
