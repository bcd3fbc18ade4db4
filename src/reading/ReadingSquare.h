#pragma once

#include <QRect>

namespace reading
{

// The part of the screen read under the guide, in device pixels: a square centred on the
// overlay's centre, about 2.5 times the guide circle's radius on a side so that the spikes
// around the circle are in it, at least 128 pixels, and never larger than the overlay.
QRect ReadingSquare(const QRect &overlayDevice, int circleRadiusDevice);

} // namespace reading
