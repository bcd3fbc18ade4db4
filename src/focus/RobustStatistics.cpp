#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>

namespace focus
{

namespace
{
// The k-th smallest of `values` (reordering them): the same value std::nth_element finds.
// The sky's spread asks this of every pixel of the reduced frame several times a reading, and
// nth_element's branches on random values cost more than the reading's other passes. So for
// many values: bracket the k-th between two values of an evenly spread sample, count what lies
// below in one pass without branches, and select among the few in between.
double KthSmallest(std::vector<double> &values, std::size_t k)
{
    // The k-th value's rank in the sample is off by about sqrt(SampleSize) / 2 = 11: a margin
    // of three times that misses about once in two hundred, and then the plain selection runs.
    constexpr std::size_t SampleSize = 511, Margin = 34, SmallestToBracket = 4096;
    const std::size_t n = values.size();
    if (n >= SmallestToBracket)
    {
        std::vector<double> sample(SampleSize);
        for (std::size_t i = 0; i < SampleSize; ++i)
            sample[i] = values[i * n / SampleSize];
        std::sort(sample.begin(), sample.end());
        const std::size_t at = k * SampleSize / n;
        const double low = sample[at > Margin ? at - Margin : 0];
        const double high = sample[std::min(SampleSize - 1, at + Margin)];
        std::size_t below = 0, above = 0;
        for (const double v : values)
        {
            below += v < low;
            above += v > high;
        }
        // NaNs fall in no part; the plain selection then decides as it always did.
        if (below <= k && k < n - above)
        {
            std::vector<double> between(n - above - below + 1);
            std::size_t inside = 0;
            for (const double v : values)
            {
                // Written always, kept only when inside: no branch to mispredict.
                between[std::min(inside, between.size() - 1)] = v;
                inside += std::size_t(v >= low) & std::size_t(v <= high);
            }
            if (inside == n - above - below)
            {
                between.resize(inside);
                const auto kth = between.begin() + static_cast<std::ptrdiff_t>(k - below);
                std::nth_element(between.begin(), kth, between.end());
                return *kth;
            }
        }
    }
    const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), kth, values.end());
    return *kth;
}

double MedianInPlace(std::vector<double> &values)
{
    return KthSmallest(values, values.size() / 2);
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

bool HotPixelAmongNeighbours(const FocusImage &image, int x, int y, double pixelNoise)
{
    const double value = image.at(x, y);
    double highest = -1e300, lowest = 1e300;
    for (int v = std::max(0, y - 1); v <= std::min(image.height - 1, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(image.width - 1, x + 1); ++u)
            if ((u != x || v != y) && Usable(image, u, v))
            {
                const double neighbour = image.at(u, v);
                // Most pixels have a neighbour at least as bright, which settles it at once.
                if (neighbour >= value)
                    return false;
                highest = std::max(highest, neighbour);
                lowest = std::min(lowest, neighbour);
            }
    return highest > lowest && value - highest > 2.0 * (highest - lowest) + 8.0 * pixelNoise;
}

} // namespace focus
