#pragma once

#include "focus/FocusImage.h"
#include "simulator/ThreeSectorMask.h"

#include <cstdint>

namespace simulator
{

// A frame of a three-sector mask's nine spikes drawn from the formula of the analytic frames:
// each pattern's three spikes where the geometry of the mask and the wavefront puts them, with
// one star core, a sky and noise.
struct ThreePatternFrameLayout
{
    int width = 512;
    int height = 512;
    focus::ImagePoint star{256.3, 255.6};
    ThreeSectorMask mask;
    Wavefront wavefront;

    // Each pattern's spikes, as in AnalyticFrameLayout (a third of the aperture each).
    double spikeSigma = 1.4;
    double spikePeak = 1200.0;
    double centralPeakRatio = 1.4;
    double spikeFalloff = 60.0;

    double corePeak = 20000.0;
    double coreSigma = 2.0;
    double background = 500.0;
    double gain = 0.0;      // electrons per unit; 0: no shot noise
    double readNoise = 0.0; // units
    std::uint64_t seed = 1;
};

focus::FocusImage MakeThreePatternFrame(const ThreePatternFrameLayout &frameLayout,
                                        ThreePatternTruth *truth = nullptr);

} // namespace simulator
