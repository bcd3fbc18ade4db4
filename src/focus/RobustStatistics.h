#pragma once

#include "focus/FocusImage.h"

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

} // namespace focus
