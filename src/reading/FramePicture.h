#pragma once

#include "reading/StarCrop.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace reading
{

// How the crop's levels become grey: `Auto` puts black just under the sky and lifts the faint
// spikes with a midtones curve, as astronomers' viewers do; `Linear` spans the darkest to the
// brightest pixel; `Log` spans the sky to the brightest on a logarithmic scale.
enum class Stretch
{
    Auto,
    Linear,
    Log,
};

// "auto", "linear", "log".
QString StretchName(Stretch stretch);

// The crop in grey, each pixel `scale` x `scale` picture pixels; pixels at the frame's
// clipping level (several at exactly its brightest value) in red, pixels to be ignored dimmed
// blue. Empty for an empty crop.
QImage StretchedPicture(const StarCrop &crop, Stretch stretch, int scale = 1);

// The same with the reading drawn on: the three fitted spike lines (stopping short of the
// crossing, so that the spikes show there), a ring on the outer two's crossing, the star's
// centre, and in translucent red the pieces of the spikes the reading set aside. Without a
// reading, only the star's centre where one was found, and what was set aside.
QImage DrawnPicture(const StarCrop &crop, Stretch stretch, int scale = 1);

// The drawn picture at the largest whole scale within `side` x `side`, as PNG (what the served
// page shows); empty for an empty crop.
QByteArray DrawnPng(const StarCrop &crop, Stretch stretch, int side);

// The largest whole scale at which the crop fits in `size` (at least 1).
int ScaleToFit(const StarCrop &crop, const QSize &size);

} // namespace reading
