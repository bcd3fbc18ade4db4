#include "capture/OpenScreenCapture.h"

#if SPARVEL_HAVE_XCB_CAPTURE
#include "capture/X11ScreenCapture.h"
#endif
#if SPARVEL_HAVE_PORTAL_CAPTURE
#include "capture/PortalScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>
#endif
#if SPARVEL_HAVE_WINDOWS_CAPTURE
#include "capture/WindowsScreenCapture.h"
#endif

namespace capture
{

bool IsWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<ScreenCapture> OpenScreenCapture(QString &whyNot)
{
#if SPARVEL_HAVE_WINDOWS_CAPTURE
    auto windows = std::make_unique<WindowsScreenCapture>();
    if (windows->Usable())
        return windows;
    whyNot = QStringLiteral("Capture not possible: ") + windows->Problem() + QLatin1Char('.');
    return nullptr;
#else
    if (IsWaylandSession())
    {
#if SPARVEL_HAVE_PORTAL_CAPTURE
        // XWayland sees only X11 windows; the desktop itself shares the whole screen.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QSize desktop =
            screen ? (QSizeF(screen->virtualSize()) * screen->devicePixelRatio()).toSize()
                   : QSize();
        return std::make_unique<PortalScreenCapture>(desktop);
#else
        // Said of this build, not of the program: built with libpipewire it reads here.
        whyNot = QStringLiteral("Capture not possible: this build has no Wayland capture: it was "
                                "built without libpipewire. Log in to an X11 session to read "
                                "the star, or use a build with Wayland capture.");
        return nullptr;
#endif
    }
#if SPARVEL_HAVE_XCB_CAPTURE
    auto x11 = std::make_unique<X11ScreenCapture>();
    if (x11->Usable())
        return x11;
    whyNot = QStringLiteral("Capture not possible: ") + x11->Problem() + QLatin1Char('.');
    return nullptr;
#else
    whyNot = QStringLiteral("Capture not possible: reading the screen is not built for this "
                            "platform yet.");
    return nullptr;
#endif
#endif
}

} // namespace capture
