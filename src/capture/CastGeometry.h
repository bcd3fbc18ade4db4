#pragma once

#include <QRect>
#include <QSize>

namespace capture
{

// Where a monitor's cast lies among the X11 coordinates the program places its windows in, and
// how large its frames are. The portal gives the monitor's position and size in the
// compositor's logical coordinates, which XWayland's coordinates follow; the frames come in
// the monitor's physical pixels, larger by the desktop's scale factor.
struct CastGeometry
{
    QRect logical;     // the monitor, in X11 coordinates
    QSize framePixels; // one frame's size

    // The part of square (X11 coordinates) on this monitor; empty when none of it is.
    QRect VisiblePart(const QRect &square) const;
    // The frame's pixels under part (X11 coordinates, on the monitor), rounded outwards so that
    // every logical pixel is fully covered.
    QRect FrameRect(const QRect &part) const;
    // True when logical and frame pixels are the same size.
    bool Unscaled() const;
};

} // namespace capture
