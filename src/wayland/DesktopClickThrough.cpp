#include "wayland/DesktopClickThrough.h"

#include <QGuiApplication>

namespace wayland
{

ClickThrough ClickThroughIn(const QString &sessionType, bool waylandDisplaySet,
                            const QString &qtPlatform)
{
    const bool waylandSession = sessionType == QLatin1String("wayland") || waylandDisplaySet;
    // Through XWayland, every compositor measured so far keeps the click from native windows,
    // and none is known to pass it: assume the worst for those not yet measured.
    if (waylandSession && qtPlatform == QLatin1String("xcb"))
        return ClickThrough::NotToWayland;
    return ClickThrough::Passes;
}

ClickThrough ClickThroughHere()
{
    return ClickThroughIn(qEnvironmentVariable("XDG_SESSION_TYPE"),
                          !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                          QGuiApplication::platformName());
}

} // namespace wayland
