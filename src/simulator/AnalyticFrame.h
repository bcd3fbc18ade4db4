#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <cstdint>

namespace simulator
{

// A frame of the mask's pattern drawn from a formula, so that every quantity the reader
// reports is known exactly: a star core and three straight spikes whose cross-profile is a
// pixel-integrated Gaussian (or a lopsided pair of them), with the nuisances of real frames.
struct AnalyticFrameLayout
{
    int width = 512;
    int height = 512;

    // The pattern. The outer spikes cross at `crossing`; the central spike runs at
    // phiCentral (any value; taken modulo 180) and sits focusError pixels off the crossing
    // along its normal (-sin phi, cos phi). The outer spikes run at phiCentral +- theta.
    focus::ImagePoint crossing{256.0, 256.0};
    double phiCentral = 30.0;
    double theta = 20.0;
    double focusError = 0.0;

    // Spikes: Gaussian cross-profile of this sigma; peak above the background near the core,
    // falling as 1 / (1 + r / spikeFalloff) with distance r from the crossing, drawn to
    // spikeLength each side (0: across the whole frame).
    double spikeSigma = 1.3;
    double spikePeak = 2000.0;
    double centralPeakRatio = 1.4; // the central spike has half the aperture, the outer a quarter
    double spikeFalloff = 60.0;
    double spikeLength = 0.0;
    // Narrowband light: each spike a row of dots (the grating's orders at one wavelength), this
    // far apart along it from the star out, each as long as the spike is wide (0: a continuous
    // spike). The dots keep the spike's mean light.
    double dotSpacing = 0.0;
    // Far from focus the cross-profile is lopsided: a second, wider Gaussian on one side
    // carrying this share of the light, placed so that the centroid stays on the line.
    double lopsidedShare = 0.0;
    double lopsidedOffset = 2.5; // sigmas between the two parts; sign picks the side

    // The core: a Gaussian (coreDiscRadius 0) or a defocused disc with a central hole.
    focus::ImagePoint coreOffset{0.0, 0.0}; // from the crossing
    double corePeak = 20000.0;
    double coreSigma = 2.0;
    double coreDiscRadius = 0.0;
    double coreObstruction = 0.0; // hole radius as a share of the disc radius
    double saturation = 0.0;      // clip level, 0: none

    // Sky and camera.
    double background = 500.0;
    double gradientX = 0.0; // per pixel
    double gradientY = 0.0;
    double gain = 0.0;      // electrons per unit; 0: no shot noise
    double readNoise = 0.0; // units
    int hotPixels = 0;
    double hotPixelValue = 60000.0;

    // A second star, plain, at this place with this core peak (0: none).
    focus::ImagePoint secondStar{0.0, 0.0};
    double secondStarPeak = 0.0;

    // What a capture program shows: an 8-bit stretch (black, white, gamma), then optionally
    // JPEG at this quality (0: none), then optionally 2 x 2 averaging (the view at 50 %).
    bool stretch8Bit = false;
    double stretchBlack = 0.0; // 0 and 0: black at the background, white at spikePeak / 2 above
    double stretchWhite = 0.0;
    double stretchGamma = 1.0;
    int jpegQuality = 0;
    bool halfSize = false;

    std::uint64_t seed = 1;
};

// What the frame holds, in the coordinates of the returned image (after halving).
struct FrameTruth
{
    double focusError = 0.0;
    double phiCentral = 0.0; // [0, 180)
    double phiOuter[2] = {0.0, 0.0};
    double theta = 0.0;
    focus::ImagePoint crossing;
    focus::ImagePoint star;
    // The weakest spike's peak over the noise at spikeSnrDistance from the crossing.
    double spikePeakSnr = 0.0;
};

constexpr double spikeSnrDistance = 40.0;

focus::FocusImage MakeAnalyticFrame(const AnalyticFrameLayout &frameLayout,
                                    FrameTruth *truth = nullptr);

} // namespace simulator
