#include "focus/ProfileOutliers.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>

namespace focus
{

namespace
{
constexpr double BinWidth = 0.25; // pixels across the strip
// The stacked profile follows each piece only so far: the pixel grid samples a narrow spike at
// other phases in other pieces, and an 8-bit or resampled view rounds it differently. A piece's
// residuals are measured against its noise plus this share of its profile's peak.
constexpr double ModelShare = 0.15;
// A piece is set aside when its residuals stand this many times above those of the pieces that
// follow the profile best: the lower quartile, since a label may lie along a whole side of the
// star and cover half of the pieces, which a median would follow. (No lower than the pixel
// noise, so that a frame whose sky is clipped flat does not lose its pieces to rounding, and
// the largest residual no lower than three sigmas of it.)
constexpr double Quartile = 0.25;
constexpr double MeanSquareRatio = 2.5;
constexpr double LargestRatio = 2.0;
constexpr std::size_t SmallestCount = 8;
constexpr int Rounds = 2;

int BinOf(double u, double halfWidth, int bins)
{
    return std::clamp(int(std::floor((u + halfWidth + 1.0) / BinWidth)), 0, bins - 1);
}

// The median, per bin, of the pieces' pixels over the sky as shares of their light.
std::vector<double> StackedProfile(const std::vector<PieceProfile> &pieces,
                                   const std::vector<bool> &aside, double halfWidth, int bins)
{
    std::vector<std::vector<double>> shares(static_cast<std::size_t>(bins));
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        if (aside[i])
            continue;
        const PieceProfile &p = pieces[i];
        for (const CrossSample &s : *p.window)
            shares[static_cast<std::size_t>(BinOf(s.offset - p.centroid, halfWidth, bins))]
                .push_back((s.value - p.c0 - p.c1 * s.offset) / p.flux);
    }
    std::vector<double> profile(static_cast<std::size_t>(bins), 0.0);
    for (int b = 0; b < bins; ++b)
        if (!shares[static_cast<std::size_t>(b)].empty())
            profile[static_cast<std::size_t>(b)] =
                RobustLevelOf(shares[static_cast<std::size_t>(b)]).median;
    return profile;
}

struct Residuals
{
    double meanSquare = 0.0;
    double largest = 0.0; // of the absolute values
};

// Both over the noise and the stacked profile's shortfall that the piece may show.
Residuals ResidualsOf(const PieceProfile &p, const std::vector<double> &profile, double halfWidth,
                      int bins, double pixelNoise)
{
    const double peak = p.flux * *std::max_element(profile.begin(), profile.end());
    const double expected = pixelNoise * pixelNoise + std::pow(ModelShare * peak, 2);
    double sum = 0.0, largest = 0.0;
    for (const CrossSample &s : *p.window)
    {
        const double model =
            p.flux *
            profile[static_cast<std::size_t>(BinOf(s.offset - p.centroid, halfWidth, bins))];
        const double r = s.value - p.c0 - p.c1 * s.offset - model;
        sum += r * r;
        largest = std::max(largest, std::abs(r));
    }
    for (const CrossSample &s : *p.band)
    {
        const double r = s.value - p.c0 - p.c1 * s.offset;
        sum += r * r;
        largest = std::max(largest, std::abs(r));
    }
    const std::size_t n = p.window->size() + p.band->size();
    return {n > 0 ? sum / double(n) / expected : 0.0, largest / std::sqrt(expected)};
}

double OutlierLimit(std::vector<double> kept, double ratio, double floor)
{
    const std::size_t at = std::size_t(Quartile * double(kept.size() - 1));
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(at), kept.end());
    return ratio * std::max(kept[at], floor);
}
} // namespace

std::vector<bool> ProfileOutliers(const std::vector<PieceProfile> &pieces, double halfWidth,
                                  double pixelNoise)
{
    std::vector<bool> aside(pieces.size(), false);
    if (pieces.size() < SmallestCount)
        return aside;
    const int bins = int(std::ceil((2.0 * halfWidth + 2.0) / BinWidth)) + 1;
    for (int round = 0; round < Rounds; ++round)
    {
        const std::vector<double> profile = StackedProfile(pieces, aside, halfWidth, bins);
        std::vector<Residuals> residuals(pieces.size());
        std::vector<double> meanSquares, largest;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            residuals[i] = ResidualsOf(pieces[i], profile, halfWidth, bins, pixelNoise);
            if (!aside[i])
            {
                meanSquares.push_back(residuals[i].meanSquare);
                largest.push_back(residuals[i].largest);
            }
        }
        // The mean square finds a stroke's many slightly wrong pixels, the largest residual
        // a few far wrong ones (a thin line's crossing, a letter's edge in a band).
        const double meanSquareLimit = OutlierLimit(meanSquares, MeanSquareRatio, 1.0);
        const double largestLimit = OutlierLimit(largest, LargestRatio, 3.0);
        bool changed = false;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const bool out =
                residuals[i].meanSquare > meanSquareLimit || residuals[i].largest > largestLimit;
            changed = changed || out != aside[i];
            aside[i] = out;
        }
        if (!changed)
            break;
    }
    return aside;
}

} // namespace focus
