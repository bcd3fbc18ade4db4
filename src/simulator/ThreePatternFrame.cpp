/*
 * Draws a three-sector mask's frame by taking the geometry from ThreeSectorPupil, rendering each
 * of the three patterns as a full-size noiseless analytic frame and summing them. Sky and noise
 * are applied once to the sum, and the geometry used for drawing is handed back as the truth.
 */
#include "simulator/ThreePatternFrame.h"

#include "simulator/AnalyticFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace simulator
{

namespace
{
void AddSkyAndNoise(focus::FocusImage &image, const ThreePatternFrameLayout &frameLayout)
{
    std::mt19937_64 random(frameLayout.seed);
    std::normal_distribution<double> unit(0.0, 1.0);
    for (float &value : image.pixels)
    {
        double v = value + frameLayout.background;
        if (frameLayout.gain > 0.0)
        {
            const double electrons = std::max(0.0, v * frameLayout.gain);
            // Above 1000 electrons a normal draw of the same mean and variance stands in for
            // Poisson. At gain 2, a value of 600 is 1200 electrons with a spread of 34.6, or 17.3
            // units after dividing back.
            const double counted = electrons > 1000.0
                                       ? electrons + std::sqrt(electrons) * unit(random)
                                       : double(std::poisson_distribution<long>(electrons)(random));
            v = counted / frameLayout.gain;
        }
        if (frameLayout.readNoise > 0.0)
            v += frameLayout.readNoise * unit(random);
        value = float(v);
    }
}
} // namespace

focus::FocusImage MakeThreePatternFrame(const ThreePatternFrameLayout &frameLayout,
                                        ThreePatternTruth *truth)
{
    const ThreePatternTruth t =
        ThreeSectorPupil(frameLayout.mask).truth(frameLayout.star, frameLayout.wavefront);
    focus::FocusImage image(frameLayout.width, frameLayout.height, 0.0f);
    for (std::size_t k = 0; k < 3; ++k)
    {
        // Each pattern drawn alone, without sky or noise, then added: the core once.
        const ThreePatternTruth::Pattern &p = t.patterns[k];
        AnalyticFrameLayout one;
        one.width = frameLayout.width;
        one.height = frameLayout.height;
        one.crossing = p.crossing;
        one.phiCentral = p.drawnPhi;
        one.theta = frameLayout.mask.theta;
        // The analytic frame takes its angle modulo 180 and the error along that angle's normal.
        const double wrapped = std::fmod(std::fmod(p.drawnPhi, 360.0) + 360.0, 360.0);
        // At 210 degrees the frame draws along 30, whose normal points the opposite way, so the
        // sign must flip for the central spike to stay on its side.
        one.focusError = wrapped >= 180.0 ? -p.drawnFocusError : p.drawnFocusError;
        one.spikeSigma = frameLayout.spikeSigma;
        one.spikePeak = frameLayout.spikePeak;
        one.centralPeakRatio = frameLayout.centralPeakRatio;
        one.spikeFalloff = frameLayout.spikeFalloff;
        // The crossings differ between patterns, so this offset brings the core back to the star's
        // own place.
        one.coreOffset = {frameLayout.star.x - p.crossing.x, frameLayout.star.y - p.crossing.y};
        one.corePeak = k == 0 ? frameLayout.corePeak : 0.0;
        one.coreSigma = frameLayout.coreSigma;
        one.background = 0.0;
        const focus::FocusImage part = MakeAnalyticFrame(one);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] += part.pixels[i];
    }
    AddSkyAndNoise(image, frameLayout);
    if (truth)
        *truth = t;
    return image;
}

} // namespace simulator
