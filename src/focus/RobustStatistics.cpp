#include "focus/RobustStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace focus
{

namespace
{
// The k-th smallest of `values`, all within [low, high] (reordering them). Thousands of values
// are still many for nth_element's branches: they are counted into bins evenly spread over the
// bracket without a branch, and only the bin holding the k-th is selected from. The bin of a
// value never decreases as the value grows, so every value of a lower bin is smaller: the same
// value nth_element finds.
double KthInBracket(std::vector<double> &values, std::size_t k, double low, double high)
{
    constexpr int Bins = 256;
    const double perBin = Bins / (high - low);
    if (values.size() < 4 * Bins || !(perBin < 1e300))
    {
        const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k);
        std::nth_element(values.begin(), kth, values.end());
        return *kth;
    }
    const auto binOf = [&](double v)
    {
        return std::min(Bins - 1, int((v - low) * perBin));
    };
    std::array<std::size_t, Bins> counts{};
    for (const double v : values)
        ++counts[static_cast<std::size_t>(binOf(v))];
    int bin = 0;
    std::size_t before = 0;
    while (before + counts[static_cast<std::size_t>(bin)] <= k)
        before += counts[static_cast<std::size_t>(bin++)];
    std::vector<double> inBin(counts[static_cast<std::size_t>(bin)] + 1);
    std::size_t kept = 0;
    for (const double v : values)
    {
        inBin[std::min(kept, inBin.size() - 1)] = v;
        kept += std::size_t(binOf(v) == bin);
    }
    inBin.resize(kept);
    const auto kth = inBin.begin() + static_cast<std::ptrdiff_t>(k - before);
    std::nth_element(inBin.begin(), kth, inBin.end());
    return *kth;
}

// The k-th smallest of `values` (reordering them): the same value std::nth_element finds.
// The sky's spread asks this of every pixel of the reduced frame several times a reading, and
// nth_element's branches on random values cost more than the reading's other passes. So for
// many values: bracket the k-th between two values of an evenly spread sample, count what lies
// below in one pass without branches, and select among the few in between.
double KthSmallest(std::vector<double> &values, std::size_t k)
{
    // The k-th value's rank in the sample is off by about sqrt(SampleSize) / 2 = 8: a margin
    // of three times that misses about once in two hundred, and then the plain selection runs.
    // (A wider bracket costs little now that the values in it are binned.)
    constexpr std::size_t SampleSize = 255, Margin = 24, SmallestToBracket = 4096;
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
                return KthInBracket(between, k - below, low, high);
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
    // Written by place: a call that may grow the vector, in the loop, would keep the sum of
    // squares in memory.
    std::vector<double> differences(
        static_cast<std::size_t>((image.height + rowStep - 1) / rowStep) *
        static_cast<std::size_t>(std::max(0, image.width - 1)));
    std::size_t taken = 0;
    double sumSquares = 0.0;
    for (int y = 0; y < image.height; y += rowStep)
        for (int x = 0; x + 1 < image.width; ++x)
            if (Usable(image, x, y) && Usable(image, x + 1, y))
            {
                const double d = double(image.at(x + 1, y)) - image.at(x, y);
                differences[taken++] = d;
                sumSquares += d * d;
            }
    differences.resize(taken);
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
