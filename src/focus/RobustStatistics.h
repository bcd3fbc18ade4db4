#pragma once

#include "focus/FocusImage.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace focus
{

// A level and a spread that a few bright outliers (stars, spikes, hot pixels) do not move.
struct RobustLevel
{
    double median = 0.0;
    double sigma = 0.0; // 1.4826 x the median absolute deviation: the Gaussian sigma
};

// Reorders `values`.
RobustLevel RobustLevelOf(std::vector<double> &values);

// The per-pixel noise of the frame, from differences of horizontal neighbours on a subset of
// rows: a star, spikes or a gradient barely touch such differences. Never zero, so that a
// frame whose sky is clipped to black still gives finite weights.
double PixelNoise(const FocusImage &image);

// A pixel the reader may use: not flagged and a finite number.
inline bool Usable(const FocusImage &image, int x, int y)
{
    const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
    const float v = image.pixels[i];
    return (image.ignore.empty() || image.ignore[i] == 0) && v == v && v - v == 0.0f;
}

// The whole test of HotPixel, for any pixel.
bool HotPixelAmongNeighbours(const FocusImage &image, int x, int y, double pixelNoise);

// A pixel far brighter than all its neighbours: a star or a spike always has a neighbour
// about as bright, and sky noise never stands out this far.
inline bool HotPixel(const FocusImage &image, int x, int y, double pixelNoise)
{
    // The fits ask this of every pixel they sample, and nearly all have a neighbour at least
    // as bright. Inside the frame the brightest neighbour is found without a branch (which
    // random sky would mispredict half the time); flagged and NaN neighbours never win, and
    // an infinite one leaves the verdict to the whole test.
    if (x > 0 && y > 0 && x + 1 < image.width && y + 1 < image.height)
    {
        const std::size_t w = static_cast<std::size_t>(image.width);
        const std::size_t corner = (static_cast<std::size_t>(y) - 1) * w + (x - 1);
        const float *row = image.pixels.data() + corner;
        const uint8_t *flags = image.ignore.empty() ? nullptr : image.ignore.data() + corner;
        constexpr float None = -std::numeric_limits<float>::infinity();
        const std::size_t around[8] = {0, 1, 2, w, w + 2, 2 * w, 2 * w + 1, 2 * w + 2};
        constexpr float Infinite = std::numeric_limits<float>::infinity();
        float brightest = None, dimmest = Infinite;
        if (flags)
            for (const std::size_t i : around)
            {
                const float n = flags[i] ? None : row[i];
                brightest = n > brightest ? n : brightest;
                const float d = flags[i] ? Infinite : row[i];
                dimmest = d < dimmest ? d : dimmest;
            }
        else
            for (const std::size_t i : around)
            {
                brightest = row[i] > brightest ? row[i] : brightest;
                dimmest = row[i] < dimmest ? row[i] : dimmest;
            }
        if (brightest >= Infinite || dimmest <= None)
            return HotPixelAmongNeighbours(image, x, y, pixelNoise);
        if (brightest >= row[w + 1])
            return false;
        // Every neighbour is usable or left out, as the whole test would count them: its
        // verdict, without walking the neighbours again (one sky pixel in nine is brighter
        // than all its neighbours).
        return double(brightest) > double(dimmest) &&
               double(row[w + 1]) - brightest >
                   2.0 * (double(brightest) - dimmest) + 8.0 * pixelNoise;
    }
    return HotPixelAmongNeighbours(image, x, y, pixelNoise);
}

} // namespace focus
