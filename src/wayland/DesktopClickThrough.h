#pragma once

#include <QString>

namespace wayland
{

// Whether a click on a see-through pixel of the guide, an XWayland window, reaches a native
// Wayland window beneath it on this desktop. Measured: GNOME's mutter 43 and sway 1.7 keep the
// click; an X11 session passes it always.
enum class ClickThrough
{
    Passes,       // an X11 session
    NotToWayland, // reaches X11 windows only; native Wayland windows never get it
};

// From XDG_SESSION_TYPE, WAYLAND_DISPLAY and the Qt platform in use.
ClickThrough ClickThroughIn(const QString &sessionType, bool waylandDisplaySet,
                            const QString &qtPlatform);

// The same for this process.
ClickThrough ClickThroughHere();

} // namespace wayland
