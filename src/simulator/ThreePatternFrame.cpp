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
void AddSkyAndNoise(focus::FocusImage &image, const ThreePatternFrameSpec &frameSpec)
{
    std::mt19937_64 random(frameSpec.seed);
    std::normal_distribution<double> unit(0.0, 1.0);
    for (float &value : image.pixels)
    {
        double v = value + frameSpec.background;
        if (frameSpec.gain > 0.0)
        {
            const double electrons = std::max(0.0, v * frameSpec.gain);
            const double counted = electrons > 1000.0
                                       ? electrons + std::sqrt(electrons) * unit(random)
                                       : double(std::poisson_distribution<long>(electrons)(random));
            v = counted / frameSpec.gain;
        }
        if (frameSpec.readNoise > 0.0)
            v += frameSpec.readNoise * unit(random);
        value = float(v);
    }
}
} // namespace

focus::FocusImage MakeThreePatternFrame(const ThreePatternFrameSpec &frameSpec,
                                        ThreePatternTruth *truth)
{
    const ThreePatternTruth t =
        ThreeSectorPupil(frameSpec.mask).truth(frameSpec.star, frameSpec.wavefront);
    focus::FocusImage image(frameSpec.width, frameSpec.height, 0.0f);
    for (std::size_t k = 0; k < 3; ++k)
    {
        // Each pattern drawn alone, without sky or noise, then added: the core once.
        const ThreePatternTruth::Pattern &p = t.patterns[k];
        AnalyticFrameSpec one;
        one.width = frameSpec.width;
        one.height = frameSpec.height;
        one.crossing = p.crossing;
        one.phiCentral = p.drawnPhi;
        one.theta = frameSpec.mask.theta;
        // The analytic frame takes its angle modulo 180 and the error along that angle's normal.
        const double wrapped = std::fmod(std::fmod(p.drawnPhi, 360.0) + 360.0, 360.0);
        one.focusError = wrapped >= 180.0 ? -p.drawnFocusError : p.drawnFocusError;
        one.spikeSigma = frameSpec.spikeSigma;
        one.spikePeak = frameSpec.spikePeak;
        one.centralPeakRatio = frameSpec.centralPeakRatio;
        one.spikeFalloff = frameSpec.spikeFalloff;
        one.coreOffset = {frameSpec.star.x - p.crossing.x, frameSpec.star.y - p.crossing.y};
        one.corePeak = k == 0 ? frameSpec.corePeak : 0.0;
        one.coreSigma = frameSpec.coreSigma;
        one.background = 0.0;
        const focus::FocusImage part = MakeAnalyticFrame(one);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] += part.pixels[i];
    }
    AddSkyAndNoise(image, frameSpec);
    if (truth)
        *truth = t;
    return image;
}

} // namespace simulator
