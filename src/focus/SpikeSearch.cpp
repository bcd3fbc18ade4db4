#include "focus/SpikeSearch.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace focus
{

namespace
{
constexpr int Angles = 180;          // one-degree steps: the fine fit does the rest
constexpr int AnnulusReach = 40;     // reduced pixels beyond the core
constexpr double OffsetReach = 40.0; // full-resolution pixels either side of the star
// The annulus is summed in two parts, inside and beyond this many reduced pixels past its inner
// edge. A spike lights both; a line crossing a spike at a slant, or a diffraction order's blob
// near the core, lights only one, so a direction scores by its weaker part.
constexpr double InnerPartReach = 12.0;
// A line's sum is taken over the mean of the sums this many bins to either side, so that light
// spread across many offsets (a spike crossed at a slant, the core's halo) scores nothing.
constexpr int SideBins = 3;
// A spike's line integral stands this many noise sigmas over the typical direction's.
constexpr double DetectScore = 6.0;
constexpr double FaintScore = 3.0;
// The mask's outer spikes lie between these angles from the central one, equal within a
// tolerance; the pattern as a whole spans less than 90 degrees.
constexpr double SmallestTheta = 7.0;
constexpr double LargestTheta = 40.0;
constexpr double ThetaMismatch = 3.0;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The two neighbouring bins' sums and counts are four floats side by side: one vector add
// (each lane rounds as the scalar add would), a quarter of the loads and stores, on every
// (pixel, direction) pair of the search.
#if defined(__GNUC__)
using FourFloats = float __attribute__((vector_size(16)));
inline void AddToBins(float *bins, FourFloats add)
{
    FourFloats sum;
    std::memcpy(&sum, bins, sizeof sum);
    sum += add;
    std::memcpy(bins, &sum, sizeof sum);
}
#else
struct FourFloats
{
    float lane[4];
    friend FourFloats operator+(FourFloats a, FourFloats b)
    {
        return {a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2],
                a.lane[3] + b.lane[3]};
    }
    friend FourFloats operator*(FourFloats a, FourFloats b)
    {
        return {a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2],
                a.lane[3] * b.lane[3]};
    }
    friend FourFloats operator*(float s, FourFloats b) { return FourFloats{s, s, s, s} * b; }
};
inline void AddToBins(float *bins, FourFloats add)
{
    for (int i = 0; i < 4; ++i)
        bins[i] += add.lane[i];
}
#endif

struct Triple
{
    int centre, sides[2];
    double weakest;
};
} // namespace

SpikeSearch::SpikeSearch(const ReducedImage &reduced, const SkyPlane &sky, double scale)
    : reduced_(reduced), sky_(sky), scale_(scale)
{
}

SpikeSearch::Annulus SpikeSearch::annulus(const Star &star) const
{
    Annulus a;
    const double f = reduced_.factor();
    a.inner = star.coreRadius / f + 2.0;
    a.outer = a.inner + AnnulusReach;
    // Bins cover every offset in the annulus, so that the inner loop needs no bounds checks;
    // only those within OffsetReach count.
    a.middle = int(a.outer) + 2;
    a.bins = 2 * a.middle + 2;
    a.reach = std::min(int(OffsetReach * scale_ / f), a.middle - SideBins - 1);
    a.part = static_cast<std::size_t>(Angles) * a.bins;
    return a;
}

// Each bin's sum and count side by side (one cache line for both), for the inner part of the
// annulus, then the outer.
std::vector<float> SpikeSearch::lineSums(const Star &star, const Annulus &annulus) const
{
    const double f = reduced_.factor();
    const double inner = annulus.inner, outer = annulus.outer;
    const int middle = annulus.middle, bins = annulus.bins;
    const std::size_t part = annulus.part;
    std::vector<float> sumsAndCounts(4 * part, 0.0f);
    const double split = inner + InnerPartReach;
    float cosines[Angles], sines[Angles];
    for (int a = 0; a < Angles; ++a)
    {
        cosines[a] = float(std::cos(Radians(a)));
        sines[a] = float(std::sin(Radians(a)));
    }
    const double sx = star.centre.x / f - 0.5, sy = star.centre.y / f - 0.5;
    const int x0 = std::max(0, int(sx - outer)),
              x1 = std::min(reduced_.width() - 1, int(sx + outer));
    const int y0 = std::max(0, int(sy - outer)),
              y1 = std::min(reduced_.height() - 1, int(sy + outer));
    // Where each direction's bins start among the floats of a part.
    int rowStarts[Angles];
    for (int a = 0; a < Angles; ++a)
        rowStarts[a] = 2 * a * bins;
    int lows[Angles]; // the lower bin's first float
    float shares[Angles];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const float dx = float(x - sx), dy = float(y - sy);
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r < inner || r > outer || !reduced_.usable(x, y))
                continue;
            const float v =
                reduced_.at(x, y) - float(sky_.at(reduced_.fullX(x), reduced_.fullY(y)));
            // Offsets along each direction's normal (-sin, cos), in bins, shared between two
            // bins: worked out for all directions at once (the compiler vectorises this), then
            // added to the bins.
            for (int a = 0; a < Angles; ++a)
            {
                const float p = -sines[a] * dx + cosines[a] * dy + float(middle);
                const int low = int(p);
                lows[a] = rowStarts[a] + 2 * low;
                shares[a] = p - float(low);
            }
            const FourFloats value{v, 1.0f, v, 1.0f};
            float *bins0 = sumsAndCounts.data() + 2 * (r < split ? 0 : part);
            for (int a = 0; a < Angles; ++a)
            {
                // {1 - share, 1 - share, share, share} x {v, 1, v, 1}, every lane exact as
                // the scalar products are.
                const FourFloats weights = FourFloats{1.0f, 1.0f, 0.0f, 0.0f} +
                                           shares[a] * FourFloats{-1.0f, -1.0f, 1.0f, 1.0f};
                AddToBins(bins0 + lows[a], weights * value);
            }
        }
    return sumsAndCounts;
}

std::vector<SpikeSearch::Direction> SpikeSearch::directions(const Star &star) const
{
    const Annulus ring = annulus(star);
    const std::vector<float> sumsAndCounts = lineSums(star, ring);
    const double f = reduced_.factor();
    const int middle = ring.middle, reach = ring.reach;
    const std::size_t part = ring.part;
    // Each direction's best offset, as a significance over the reduced pixels' noise.
    std::vector<double> best(Angles, 0.0);
    std::vector<double> bestOffset(Angles, 0.0);
    const double noise = sky_.reducedNoise();
    auto level = [&](std::size_t i)
    {
        const float sum = sumsAndCounts[2 * i], count = sumsAndCounts[2 * i + 1];
        return count < 4.0f ? 0.0 : sum / (noise * std::sqrt(double(count)));
    };
    auto overSides = [&](std::size_t i)
    {
        return level(i) - 0.5 * (level(i - SideBins) + level(i + SideBins));
    };
    for (int a = 0; a < Angles; ++a)
        for (int b = middle - reach; b <= middle + reach; ++b)
        {
            const std::size_t i = static_cast<std::size_t>(a) * ring.bins + b;
            // Scaled so that a spike lighting both parts evenly keeps its whole line's score.
            const double s = std::sqrt(2.0) * std::min(overSides(i), overSides(i + part));
            if (s > best[a])
            {
                best[a] = s;
                bestOffset[a] = (b - middle) * f;
            }
        }
    return Peaks(best, bestOffset);
}

std::vector<SpikeSearch::Direction> SpikeSearch::Peaks(const std::vector<double> &best,
                                                       const std::vector<double> &bestOffset)
{
    // Over the typical direction, which carries the noise's own maxima and whatever of the
    // core's halo is left, both the same in every direction.
    std::vector<double> typical(best);
    const double baseline = RobustLevelOf(typical).median;
    std::vector<Direction> found;
    for (int a = 0; a < Angles; ++a)
    {
        bool highest = true;
        for (int d = 1; d <= 3 && highest; ++d)
            highest =
                best[a] >= best[(a + d) % Angles] && best[a] > best[(a + Angles - d) % Angles];
        if (highest)
            found.push_back({a, bestOffset[a], best[a] - baseline});
    }
    std::sort(found.begin(), found.end(),
              [](const Direction &p, const Direction &q)
              { return p.significance > q.significance; });
    if (found.size() > 8)
        found.resize(8);
    return found;
}

PatternSearch SpikeSearch::search(const Star &star) const
{
    const std::vector<Direction> found = directions(star);
    PatternSearch result;
    bool haveTriple = false;
    Triple bestTriple{};
    const int n = int(found.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
            {
                if (i == j || i == k)
                    continue;
                // i central, j and k at equal angles either side of it.
                auto gap = [](int from, int to)
                {
                    const int d = std::abs(from - to) % Angles;
                    return double(std::min(d, Angles - d));
                };
                const double gj = gap(found[i].angle, found[j].angle);
                const double gk = gap(found[i].angle, found[k].angle);
                const double gjk = gap(found[j].angle, found[k].angle);
                if (gj < SmallestTheta || gk < SmallestTheta || gj > LargestTheta ||
                    gk > LargestTheta || std::abs(gj - gk) > ThetaMismatch ||
                    std::abs(gjk - (gj + gk)) > 0.5)
                    continue;
                const double weakest =
                    std::min({found[i].significance, found[j].significance, found[k].significance});
                if (!haveTriple || weakest > bestTriple.weakest)
                {
                    bestTriple = {i, {j, k}, weakest};
                    haveTriple = true;
                }
            }
    if (!haveTriple || bestTriple.weakest < FaintScore)
        return result;
    if (bestTriple.weakest < DetectScore)
    {
        result.status = ReadingStatus::TooFaint;
        return result;
    }
    auto lineOf = [&](const Direction &d)
    {
        const double phi = Radians(d.angle);
        return SpikeLine{
            {star.centre.x - std::sin(phi) * d.offset, star.centre.y + std::cos(phi) * d.offset},
            double(d.angle)};
    };
    result.status = ReadingStatus::Ok;
    result.central = lineOf(found[bestTriple.centre]);
    result.outer[0] = lineOf(found[bestTriple.sides[0]]);
    result.outer[1] = lineOf(found[bestTriple.sides[1]]);
    return result;
}

} // namespace focus
