#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"
#include "focus/ReducedImage.h"
#include "focus/SkyPlane.h"

#include <optional>
#include <vector>

namespace focus
{

struct Star
{
    ImagePoint centre;         // full resolution
    double coreRadius = 0.0;   // beyond it the core no longer outshines the sky; see withCore
    double significance = 0.0; // peak of the smoothed reduced frame over its noise
};

// Finds the stars of a frame, brightest first, or those near a hint before the others.
class StarFinder
{
  public:
    // `scale`: the pattern's size against an ordinary one; the core is measured over a reach
    // that grows with it.
    StarFinder(const FocusImage &image, const ReducedImage &reduced, const SkyPlane &sky,
               double pixelNoise, int scale = 1);

    // The stars without their cores' radii: most frames are read from their first star, and
    // measuring a core (a ring profile 129 samples across) costs more than finding it.
    std::vector<Star> find(const std::optional<ImagePoint> &hint) const;
    // The star with its core's radius measured.
    Star withCore(Star star) const;

  private:
    struct Peak
    {
        int x, y;
        double value;
    };
    std::vector<Peak> peaks() const;
    double smoothed(const std::vector<float> &above, int x, int y) const;
    void smoothInside(const std::vector<float> &above, std::vector<double> &map) const;
    ImagePoint centreAt(const Peak &peak) const;
    double coreRadiusAt(const ImagePoint &centre) const;
    bool extended(const ImagePoint &centre) const;

    const FocusImage &image_;
    const ReducedImage &reduced_;
    const SkyPlane &sky_;
    double pixelNoise_;
    int scale_;
};

} // namespace focus
