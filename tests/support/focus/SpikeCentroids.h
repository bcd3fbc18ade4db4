#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <array>

namespace focustest
{

// A spike as a straight line: through `point`, along `angle` (degrees, [0, 180)).
struct SpikeLine
{
    focus::ImagePoint point;
    double angle = 0.0;
};

// The plainest measure of where a spike lies, for checking frames and readings against:
// the intensity centroid across it, in pixels off a given line (along the line's normal
// (-sin, cos)), over the pixels whose centres lie within halfWidth of the line and from..to
// along it on both sides of `point`, after taking off a known sky level.
double CentroidOffLine(const focus::FocusImage &frame, const SpikeLine &line, double from,
                       double to, double halfWidth, double background = 0.0);

// Each line moved across itself by its measured centroid, from..130 px out, in a window that
// holds a profile blurred by `defocus` pixels (spanning about 0.6 |defocus|). worstOffset, if
// given, gets the largest move.
std::array<SpikeLine, 3> CentroidLines(const focus::FocusImage &frame,
                                       const std::array<SpikeLine, 3> &lines, double defocus,
                                       double from, double background = 0.0,
                                       double *worstOffset = nullptr);

// Focus error of three lines, central first: the central one's offset from the crossing of
// the outer two, along its normal.
double FocusErrorOf(const std::array<SpikeLine, 3> &lines);

} // namespace focustest
