#pragma once

#include "focus/FocusImage.h"

#include <QRect>
#include <QString>

namespace capture
{

// Why a grab gave no pixels where the caller words it: the area asked lies wholly off what
// can be read. Anything else is `Failed`, said in `problem`.
enum class GrabFault
{
    Failed,
    OffScreen,        // off every screen
    OffSharedMonitor, // off the monitor the screen-cast portal shares
};

// What a grab gave: the pixels as luminance, or why there are none.
struct CapturedFrame
{
    bool ok = false;
    GrabFault fault = GrabFault::Failed; // when not ok
    QString problem;                     // for the user, when Failed
    // The part of the asked rectangle that lies on the screen, in screen device pixels;
    // image has its size.
    QRect area;
    focus::FocusImage image;
    QString method; // how the screen was read, for the user: "GDI (BitBlt)", ...
};

// Grabs a rectangle of the screen, in device pixels. One object is used by one thread at a
// time; it may be made on one thread and used on another.
class ScreenCapture
{
  public:
    virtual ~ScreenCapture() = default;
    virtual CapturedFrame Grab(const QRect &devicePixels) = 0;
};

} // namespace capture
