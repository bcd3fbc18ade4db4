#pragma once

#include "focus/FocusImage.h"
#include "focus/SpikeSearch.h"
#include "focus/WeightedLineFit.h"

#include <vector>

namespace focus
{

// A spike's line as measured: a point on it, its unit direction, and the variances of its
// offset along the normal at that point and of its slope (radians).
struct FittedSpike
{
    bool ok = false;
    ImagePoint point;
    double ux = 1.0, uy = 0.0;
    double offsetVariance = 0.0;
    double slopeVariance = 0.0;
    double halfWidth = 8.0; // of the cross-profile window, pixels
    int samples = 0;

    SpikeLine line() const;
};

// Where the fit must not look: the star's core, and the other spikes near their crossing.
struct KeepOut
{
    ImagePoint star;
    double starRadius = 0.0;
    std::vector<FittedSpike> others;
};

// Measures one spike at full resolution. The strip along the current line is cut into short
// pieces; in each, the spike's position across the strip is the intensity centroid of the
// pixels in a window about the line, after subtracting a sky fitted as a straight line across
// the bands either side of the window. The centroid, not a peak: far from focus the
// cross-profile is lopsided and only its centroid stays on the geometric line. Pixel centres
// weighted by pixel values give the centroid of a pixel-integrated profile without bias. A
// piece with an ignored pixel in its window, or reaching off the frame, is dropped whole, as a
// partial window would pull its centroid. The positions then get a weighted line fit, and the
// line is re-centred and measured again.
class SpikeFitter
{
  public:
    SpikeFitter(const FocusImage &image, double pixelNoise);

    FittedSpike refine(const FittedSpike &start, const KeepOut &keepOut, double reach,
                       bool adaptWidth) const;

  private:
    struct Piece;
    std::vector<ProfileSample> sample(const FittedSpike &line, const KeepOut &keepOut, double reach,
                                      double *profileWidth) const;
    bool keptOut(const FittedSpike &line, double t0, double t1, double halfWidth,
                 const KeepOut &keepOut) const;

    const FocusImage &image_;
    double noise_;
};

} // namespace focus
