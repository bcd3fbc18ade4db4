#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace reading
{

// Where to put a window whose frame has `frameSize` on the screen's `available` area so that
// it covers nothing of `mustStayClear` (what is always read), nothing of `betterClear` (what
// the reading may grow to) where the screen has room, and none of the windows already
// `taken`: the first such place in the order top left, top right, bottom left, bottom right,
// then the middles of the left and right edges, `margin` from the edges. On a screen too small
// for that, the place that covers least: what is always read first, then the other
// windows, then what the reading may grow to. Returns the frame's
// top-left corner.
QPoint PlaceClear(const QSize &frameSize, const QRect &available, const QRect &mustStayClear,
                  const QRect &betterClear, const QList<QRect> &taken, int margin = 8);

} // namespace reading
