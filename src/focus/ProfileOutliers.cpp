#include "focus/ProfileOutliers.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace focus
{

namespace
{
constexpr double BinWidth = 0.25; // pixels across the strip
// The stacked profile follows each piece only so far: the pixel grid samples a narrow spike at
// other phases in other pieces, and an 8-bit or resampled view rounds it differently. A piece's
// residuals are measured against its noise plus this share of its profile's peak.
constexpr double ModelShare = 0.15;
constexpr double DotRatio = 1.5;
// A piece is set aside when its residuals stand this many times above those of the pieces that
// follow the profile best: the lower quartile, since a label may lie along a whole side of the
// star and cover half of the pieces, which a median would follow. (No lower than the pixel
// noise, so that a frame whose sky is clipped flat does not lose its pieces to rounding, and
// the largest residual no lower than three sigmas of it.)
constexpr double Quartile = 0.25;
constexpr double MeanSquareRatio = 2.5;
constexpr double LargestRatio = 2.0;
constexpr std::size_t SmallestCount = 8;
// Stretches of a piece that the profile is scaled over, each on its own.
constexpr int Stretches = 4;
constexpr int Rounds = 2;
constexpr std::size_t BinSample = 64;

int BinOf(double u, double halfWidth, int bins)
{
    return std::clamp(int(std::floor((u + halfWidth + 1.0) / BinWidth)), 0, bins - 1);
}

using PixelRef = ProfileScreenBuffers::Pixel;

void PixelsOf(const std::vector<PieceProfile> &pieces, double halfWidth, int bins,
              ProfileScreenBuffers &pixels)
{
    std::size_t count = 0;
    for (const PieceProfile &p : pieces)
        count += p.window->size() + p.band->size();
    pixels.all.clear();
    pixels.start.clear();
    pixels.all.reserve(count);
    pixels.start.reserve(pieces.size() + 1);
    for (const PieceProfile &p : pieces)
    {
        pixels.start.push_back(pixels.all.size());
        const auto add = [&](const std::vector<CrossSample> &part, const std::vector<float> &along)
        {
            for (std::size_t i = 0; i < part.size(); ++i)
            {
                const CrossSample &s = part[i];
                const double over = s.value - p.c0 - p.c1 * s.offset;
                const int k =
                    std::clamp(int((along[i] - p.from) / p.length * Stretches), 0, Stretches - 1);
                pixels.all.push_back({float(over), float(over / p.flux),
                                      std::uint16_t(BinOf(s.offset - p.centroid, halfWidth, bins)),
                                      std::uint8_t(k)});
            }
        };
        add(*p.window, *p.windowAlong);
        add(*p.band, *p.bandAlong);
    }
    pixels.start.push_back(pixels.all.size());
}

// The median, per bin, of the pieces' pixels over the sky as shares of their light (counted into
// place bin by bin, so that one buffer serves all bins). A bin with many pixels gives the median
// of an even spread of at most BinSample of them: as robust, and the screen's main cost.
std::vector<double> StackedProfile(const ProfileScreenBuffers &pixels,
                                   const std::vector<bool> &aside, int bins)
{
    std::vector<std::size_t> count(static_cast<std::size_t>(bins), 0);
    for (std::size_t i = 0; i + 1 < pixels.start.size(); ++i)
        if (!aside[i])
            for (std::size_t j = pixels.start[i]; j < pixels.start[i + 1]; ++j)
                ++count[pixels.all[j].bin];
    // Every stride-th pixel of a bin, counted down rather than divided, and written whether
    // taken or not (into a spare slot after the bin's own) so that no branch depends on it: the
    // division and the branch were a good part of the screen's time.
    struct Fill
    {
        std::size_t next, untilNext, stride;
    };
    std::vector<Fill> fill(count.size());
    std::vector<std::size_t> first(count.size() + 1, 0);
    for (std::size_t b = 0; b < count.size(); ++b)
    {
        const std::size_t stride = std::max<std::size_t>(1, count[b] / BinSample);
        fill[b] = {first[b], 0, stride};
        first[b + 1] = first[b] + (count[b] + stride - 1) / stride + 1;
    }
    std::vector<float> sorted(first.back());
    for (std::size_t i = 0; i + 1 < pixels.start.size(); ++i)
        if (!aside[i])
            for (std::size_t j = pixels.start[i]; j < pixels.start[i + 1]; ++j)
            {
                Fill &f = fill[pixels.all[j].bin];
                sorted[f.next] = pixels.all[j].share;
                const bool take = f.untilNext == 0;
                f.next += std::size_t(take);
                f.untilNext = take ? f.stride - 1 : f.untilNext - 1;
            }
    std::vector<double> profile(static_cast<std::size_t>(bins), 0.0);
    for (std::size_t b = 0; b < count.size(); ++b)
    {
        const auto from = sorted.begin() + std::ptrdiff_t(first[b]);
        const auto to = sorted.begin() + std::ptrdiff_t(fill[b].next);
        if (from == to)
            continue;
        const auto middle = from + (to - from) / 2;
        std::nth_element(from, middle, to);
        profile[b] = *middle;
    }
    return profile;
}

struct Residuals
{
    double meanSquare = 0.0; // of the pixels' residuals
    double largest = 0.0;    // of their absolute values
    double peak = 0.0;       // of the profile as scaled to the piece's light
    double brightest = 0.0;  // the same, scaled to its brightest stretch's
};

// The piece's residuals against the stacked profile (as they are: Normalise weighs them). Over each
// stretch of the piece the profile is scaled by least squares to the stretch's pixels, those of
// the bands too: a spike wider than the window lights them, and a dotted one unevenly.
Residuals ResidualsOf(const PieceProfile &p, const PixelRef *from, const PixelRef *to,
                      const std::vector<double> &profile, double top)
{
    double sums[Stretches][2] = {};
    for (const PixelRef *x = from; x != to; ++x)
    {
        const double shape = profile[x->bin];
        sums[x->stretch][0] += x->over * shape;
        sums[x->stretch][1] += shape * shape;
    }
    double scales[Stretches];
    for (int k = 0; k < Stretches; ++k)
        scales[k] = sums[k][1] > 0.0 ? sums[k][0] / sums[k][1] : 0.0;
    double sum = 0.0, largest = 0.0;
    for (const PixelRef *x = from; x != to; ++x)
    {
        const double r = x->over - scales[x->stretch] * profile[x->bin];
        sum += r * r;
        largest = std::max(largest, std::abs(r));
    }
    const std::ptrdiff_t n = to - from;
    return {n > 0 ? sum / double(n) : 0.0, largest, p.flux * top,
            std::max(p.flux, *std::max_element(scales, scales + Stretches)) * top};
}

// The residuals against the noise and the share of the peak the model may miss by. In a dotted
// spike (most pieces' brightest stretch DotRatio times their mean or more) the peak is a dot's;
// elsewhere the piece's mean, so that another star's line crossing a stretch does not excuse
// itself.
void Normalise(std::vector<Residuals> &residuals, double pixelNoise)
{
    std::vector<double> ratios;
    for (const Residuals &r : residuals)
        if (r.peak > 0.0)
            ratios.push_back(r.brightest / r.peak);
    const bool dotted = !ratios.empty() && RobustLevelOf(ratios).median >= DotRatio;
    for (Residuals &r : residuals)
    {
        const double peak = dotted ? r.brightest : r.peak;
        const double expected = pixelNoise * pixelNoise + std::pow(ModelShare * peak, 2);
        r.meanSquare /= expected;
        r.largest /= std::sqrt(expected);
    }
}

double OutlierLimit(std::vector<double> kept, double ratio, double floor)
{
    const std::size_t at = std::size_t(Quartile * double(kept.size() - 1));
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(at), kept.end());
    return ratio * std::max(kept[at], floor);
}
} // namespace

std::vector<bool> ProfileOutliers(const std::vector<PieceProfile> &pieces, double halfWidth,
                                  double pixelNoise, ProfileScreenBuffers &pixels)
{
    std::vector<bool> aside(pieces.size(), false);
    if (pieces.size() < SmallestCount)
        return aside;
    const int bins = int(std::ceil((2.0 * halfWidth + 2.0) / BinWidth)) + 1;
    PixelsOf(pieces, halfWidth, bins, pixels);
    for (int round = 0; round < Rounds; ++round)
    {
        const std::vector<double> profile = StackedProfile(pixels, aside, bins);
        const double top = *std::max_element(profile.begin(), profile.end());
        std::vector<Residuals> residuals(pieces.size());
        std::vector<double> meanSquares, largest;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            residuals[i] = ResidualsOf(pieces[i], pixels.all.data() + pixels.start[i],
                                       pixels.all.data() + pixels.start[i + 1], profile, top);
        Normalise(residuals, pixelNoise);
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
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
