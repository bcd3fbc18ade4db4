#pragma once

#include "focus/SymmetricProfileFit.h"

#include <vector>

namespace focus
{

// One piece of a spike's strip as the fit saw it: its centroid and light over the sky line
// c0 + c1 o, and its pixels (offset across the strip, value), in the window and in the bands.
struct PieceProfile
{
    double centroid = 0.0;
    double flux = 0.0;
    double c0 = 0.0, c1 = 0.0;
    const std::vector<CrossSample> *window = nullptr;
    const std::vector<CrossSample> *band = nullptr;
};

// Which pieces do not follow the spike's profile: along a spike every piece shows the same
// cross-profile, scaled by its light and moved by its centroid, over a sky that is a straight
// line across the strip. Text, boxes, crosshairs and other stars' lines drawn over the view
// break that in the pieces they touch, whatever their colour: their pixels' residuals against the
// stacked profile stand far above the other pieces'. The stacked profile is the median over the
// pieces, so the pieces it is to find do not shape it. True for a piece to set aside.
std::vector<bool> ProfileOutliers(const std::vector<PieceProfile> &pieces, double halfWidth,
                                  double pixelNoise);

} // namespace focus
