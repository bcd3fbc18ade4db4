#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <cstdint>
#include <vector>

namespace simulator
{

// The sensor's focus error over the frame: e = c + tx (x - x0) + ty (y - y0) + k r^2 / R^2,
// with (x0, y0) the frame's centre, r the distance from it and R half the diagonal (so k is
// the curvature's share at the corners).
struct FocusPlane
{
    double centre = 0.0;
    double tiltX = 0.0; // px of e per px across
    double tiltY = 0.0;
    double curvature = 0.0;
    double coma = 0.0; // at the corners, as r cos 3psi / R: the pattern coma adds

    double at(double x, double y, int width, int height) const;
};

// A frame of many stars through one mask, each star's pattern drawn with the focus error the
// plane gives at its place, with the nuisances of real fields.
struct StarFieldLayout
{
    int width = 3008;
    int height = 2008;
    int stars = 40;
    FocusPlane plane;
    double shiftPx = 0.0; // added to every star's error: the focuser moved
    double phiCentral = 30.0;
    double theta = 20.0;
    double background = 500.0;
    double gain = 1.0; // electrons per unit
    double readNoise = 5.0;
    double brightPeak = 20000.0;      // the brightest core; others down to a fifth of it
    int faintStars = 0;               // more stars at a twentieth of brightPeak
    int blends = 0;                   // pairs 6-10 px apart
    int saturatedStars = 0;           // cores clipped at saturationLevel
    double saturationLevel = 30000.0; // the frame's clip when saturatedStars > 0
    bool trail = false;               // a satellite's trail across the frame
    int crowdedPairs = 0;             // pairs 60-90 px apart, each in the other's spikes
    std::uint64_t seed = 1;
    std::uint64_t noiseSeed = 0; // 0: the noise follows the seed; else the same stars, new noise
};

struct StarTruth
{
    focus::ImagePoint crossing;
    double focusError = 0.0;
    double corePeak = 0.0;
    bool blended = false;
    bool saturated = false;
    bool faint = false;
};

struct StarField
{
    focus::FocusImage image;
    std::vector<StarTruth> stars;
};

StarField MakeStarField(const StarFieldLayout &layout);

// The star whose crossing lies nearest to `p`, or nullptr when none is within `reach`.
const StarTruth *NearestStar(const StarField &field, focus::ImagePoint p, double reach);

} // namespace simulator
