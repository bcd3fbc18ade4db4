#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>

namespace focus
{

namespace
{
double MedianInPlace(std::vector<double> &values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
} // namespace

RobustLevel RobustLevelOf(std::vector<double> &values)
{
    RobustLevel level;
    if (values.empty())
        return level;
    level.median = MedianInPlace(values);
    for (double &v : values)
        v = std::abs(v - level.median);
    level.sigma = 1.4826 * MedianInPlace(values);
    return level;
}

double PixelNoise(const FocusImage &image)
{
    // About 10,000 differences are plenty for a robust spread.
    const int rowStep = std::max(1, image.height * image.width / 10000);
    std::vector<double> differences;
    double sumSquares = 0.0;
    for (int y = 0; y < image.height; y += rowStep)
        for (int x = 0; x + 1 < image.width; ++x)
            if (Usable(image, x, y) && Usable(image, x + 1, y))
            {
                const double d = double(image.at(x + 1, y)) - image.at(x, y);
                differences.push_back(d);
                sumSquares += d * d;
            }
    if (differences.empty())
        return 1.0;
    const std::size_t count = differences.size();
    const double sigma = RobustLevelOf(differences).sigma / std::sqrt(2.0);
    if (sigma > 0.0)
        return sigma;
    // Mostly flat (a sky clipped to black): the plain spread, or a token floor.
    const double rms = std::sqrt(sumSquares / double(count) / 2.0);
    return rms > 0.0 ? rms : 1e-3;
}

bool HotPixel(const FocusImage &image, int x, int y, double pixelNoise)
{
    const double value = image.at(x, y);
    double highest = -1e300, lowest = 1e300;
    for (int v = std::max(0, y - 1); v <= std::min(image.height - 1, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(image.width - 1, x + 1); ++u)
            if ((u != x || v != y) && Usable(image, u, v))
            {
                const double neighbour = image.at(u, v);
                // Called for every pixel a fit samples: most have a neighbour at least as
                // bright, which settles it at once.
                if (neighbour >= value)
                    return false;
                highest = std::max(highest, neighbour);
                lowest = std::min(lowest, neighbour);
            }
    return highest > lowest && value - highest > 2.0 * (highest - lowest) + 8.0 * pixelNoise;
}

} // namespace focus
