#pragma once

#include <QRect>

namespace reading
{

// The part of the screen read under the guide, in device pixels: a square centred on the
// overlay's centre, about 2.5 times the guide circle's radius on a side so that the spikes
// around the circle are in it, and never larger than the overlay. It is at least 512 pixels
// whatever the guide's size: at a view zoom of 200 or 400 % a star's spikes are long and wide,
// and the guide's default circle would hold too little of them.
QRect ReadingSquare(const QRect &overlayDevice, int circleRadiusDevice);

// The largest square the reading may grow to when the spikes do not fit in the first:
// 800 pixels, or more for a guide that asks for more, within the overlay. A larger guide
// lets it reach further; a smaller one never stops it.
QRect LargestReadingSquare(const QRect &overlayDevice, int circleRadiusDevice);

} // namespace reading
