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

#ifdef Q_OS_WIN
// The window region, like the X shape, is given in device pixels, so it matches the picture
// exactly at any scale, and it clips pointer input as well as the picture. Its origin is the
// window's outer corner, which is the client area's for a frameless window but not otherwise.
bool ShapeOnWindows(QWidget *window, const QRegion &shape)
{
    // A window whose region is empty is sent no paint message, so the guide would never be
    // drawn and never give its shape (the shape set when the overlay is shown, before anything
    // is painted, is empty). One pixel at the centre, which the centre line covers, lets the
    // first paint come.
    const QSize device = window->size() * window->devicePixelRatioF();
    const QRegion devicePixels =
        shape.isEmpty() ? QRegion(device.width() / 2, device.height() / 2, 1, 1) : shape;
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    RECT outer{};
    POINT client{0, 0};
    if (!GetWindowRect(hwnd, &outer) || !ClientToScreen(hwnd, &client))
        return false;
    const QPoint offset(client.x - outer.left, client.y - outer.top);
    std::vector<char> data(sizeof(RGNDATAHEADER) +
                           sizeof(RECT) * static_cast<std::size_t>(devicePixels.rectCount()));
    auto *header = reinterpret_cast<RGNDATA *>(data.data());
    header->rdh.dwSize = sizeof(RGNDATAHEADER);
    header->rdh.iType = RDH_RECTANGLES;
    header->rdh.nCount = static_cast<DWORD>(devicePixels.rectCount());
    header->rdh.nRgnSize = 0;
    const QRect bounds = devicePixels.boundingRect().translated(offset);
    header->rdh.rcBound = {bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    auto *rects = reinterpret_cast<RECT *>(header->Buffer);
    for (const QRect &r : devicePixels)
    {
        const QRect moved = r.translated(offset);
        *rects++ = {moved.left(), moved.top(), moved.right() + 1, moved.bottom() + 1};
    }
    HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), header);
    if (!region)
        return false;
    // The window owns the region from here on.
    if (!SetWindowRgn(hwnd, region, TRUE))
    {
        DeleteObject(region);
        return false;
    }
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
        static QWindow *const hiddenOwner = []
        {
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

void PlaceOuterCorner(QWidget *window, int left, int top)
{
#ifdef Q_OS_WIN
    if (!OnPlatform("windows") || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    // The client area goes inside the frame Windows itself gives the window, all of it counted.
    // Qt would place it by its own frame margins when shown, so it is placed here, by client
    // position, before that.
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    RECT outer{};
    POINT client{0, 0};
    if (!GetWindowRect(hwnd, &outer) || !ClientToScreen(hwnd, &client))
        return;
    const qreal factor = window->devicePixelRatioF();
    const QPoint frame(qRound((client.x - outer.left) / factor),
                       qRound((client.y - outer.top) / factor));
    window->setGeometry(QRect(QPoint(left, top) + frame, window->size()));
#endif
    Q_UNUSED(window);
    Q_UNUSED(left);
    Q_UNUSED(top);
}

void SetWindowShape(QWidget *window, const QRegion &devicePixels)
{
#if SPARVEL_HAVE_XCB
    if (OnPlatform("xcb") && ShapeOnX11(window, devicePixels))
        return;
#endif
#ifdef Q_OS_WIN
    if (OnPlatform("windows") && ShapeOnWindows(window, devicePixels))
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
