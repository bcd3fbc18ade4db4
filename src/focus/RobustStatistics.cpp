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

} // namespace focus
