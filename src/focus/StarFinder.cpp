#include "focus/StarFinder.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace focus
{

namespace
{
// A star must stand this far above the noise of a 3 x 3 mean of reduced pixels.
constexpr double MinimumSignificance = 12.0;
// Peaks closer than this (reduced pixels) to a brighter one belong to it.
constexpr int PeakSeparation = 6;
constexpr std::size_t MaximumStars = 4;
// The share of the frame's larger side within which a star counts as near the hint.
constexpr double HintReach = 0.15;
} // namespace

StarFinder::StarFinder(const FocusImage &image, const ReducedImage &reduced, const SkyPlane &sky,
                       double pixelNoise, int scale)
    : image_(image), reduced_(reduced), sky_(sky), pixelNoise_(pixelNoise), scale_(scale)
{
}

// The 3 x 3 mean of the reduced frame less the sky, over the usable blocks (NaN in `above`).
double StarFinder::smoothed(const std::vector<float> &above, int x, int y) const
{
    double sum = 0.0;
    int count = 0;
    const int w = reduced_.width(), h = reduced_.height();
    if (x > 0 && y > 0 && x + 1 < w && y + 1 < h)
    {
        // Inside the frame, in the same order, without branches: a missing block adds +0.0,
        // which leaves the sum as it is.
        for (int v = y - 1; v <= y + 1; ++v)
        {
            const float *row = above.data() + static_cast<std::size_t>(v) * w + (x - 1);
            for (int u = 0; u < 3; ++u)
            {
                const bool known = !std::isnan(row[u]);
                sum += known ? row[u] : 0.0f;
                count += known;
            }
        }
        return count >= 5 ? sum / count : 0.0;
    }
    for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(w - 1, x + 1); ++u)
        {
            const float a = above[static_cast<std::size_t>(v) * w + u];
            if (!std::isnan(a))
            {
                sum += a;
                ++count;
            }
        }
    return count >= 5 ? sum / count : 0.0;
}

// smoothed() for every block inside the frame's edges, with the same sums in the same order: a
// missing block adds +0.0, which leaves a sum as it is, so a row of means is a few vector
// passes (blocks side by side) instead of a loop with branches per block.
void StarFinder::smoothInside(const std::vector<float> &above, std::vector<double> &map) const
{
    const int w = reduced_.width(), h = reduced_.height();
    if (w < 3 || h < 3)
        return;
    std::vector<float> zeroed(above.size());
    std::vector<int> known(above.size());
    for (std::size_t i = 0; i < above.size(); ++i)
    {
        known[i] = !std::isnan(above[i]);
        zeroed[i] = known[i] ? above[i] : 0.0f;
    }
    std::vector<double> sums(static_cast<std::size_t>(w));
    std::vector<int> counts(static_cast<std::size_t>(w));
    for (int y = 1; y + 1 < h; ++y)
    {
        const std::size_t up = static_cast<std::size_t>(y - 1) * w;
        const float *a = zeroed.data() + up, *b = a + w, *c = b + w;
        const int *ka = known.data() + up, *kb = ka + w, *kc = kb + w;
        for (int x = 1; x + 1 < w; ++x)
        {
            double sum = 0.0;
            sum += a[x - 1];
            sum += a[x];
            sum += a[x + 1];
            sum += b[x - 1];
            sum += b[x];
            sum += b[x + 1];
            sum += c[x - 1];
            sum += c[x];
            sum += c[x + 1];
            sums[static_cast<std::size_t>(x)] = sum;
            counts[static_cast<std::size_t>(x)] = ka[x - 1] + ka[x] + ka[x + 1] + kb[x - 1] +
                                                  kb[x] + kb[x + 1] + kc[x - 1] + kc[x] + kc[x + 1];
        }
        double *row = map.data() + static_cast<std::size_t>(y) * w;
        for (int x = 1; x + 1 < w; ++x)
        {
            const int count = counts[static_cast<std::size_t>(x)];
            row[x] = count >= 5 ? sums[static_cast<std::size_t>(x)] / count : 0.0;
        }
    }
}

std::vector<StarFinder::Peak> StarFinder::peaks() const
{
    const int w = reduced_.width(), h = reduced_.height();
    std::vector<float> above(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            above[static_cast<std::size_t>(y) * w + x] =
                reduced_.at(x, y) - float(sky_.at(reduced_.fullX(x), reduced_.fullY(y)));
    std::vector<double> map(static_cast<std::size_t>(w) * h);
    smoothInside(above, map);
    // The frame's edges, where the 3 x 3 square is cut short.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
            if (edge)
                map[static_cast<std::size_t>(y) * w + x] = smoothed(above, x, y);
            else
                x = w - 2; // on to the row's last block
        }
    const double threshold = MinimumSignificance * sky_.reducedNoise() / 3.0;
    std::vector<Peak> found;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double v = map[static_cast<std::size_t>(y) * w + x];
            if (v < threshold)
                continue;
            bool highest = true;
            for (int dy = -1; dy <= 1 && highest; ++dy)
                for (int dx = -1; dx <= 1 && highest; ++dx)
                {
                    const int u = x + dx, t = y + dy;
                    if ((dx || dy) && u >= 0 && t >= 0 && u < w && t < h)
                        highest = map[static_cast<std::size_t>(t) * w + u] <= v;
                }
            if (highest)
                found.push_back({x, y, v});
        }
    std::sort(found.begin(), found.end(),
              [](const Peak &a, const Peak &b) { return a.value > b.value; });
    std::vector<Peak> kept;
    for (const Peak &p : found)
    {
        const bool apart = std::none_of(
            kept.begin(), kept.end(),
            [&](const Peak &k)
            { return std::max(std::abs(k.x - p.x), std::abs(k.y - p.y)) < PeakSeparation; });
        if (apart)
            kept.push_back(p);
        if (kept.size() == MaximumStars)
            break;
    }
    return kept;
}

// The centroid of the pixels above half the core's height. Values are clipped at the third
// brightest pixel, so one or two hot pixels weigh no more than the core itself; a saturated
// or defocused core (a flat top, a ring) is centred just as well.
ImagePoint StarFinder::centreAt(const Peak &peak) const
{
    const int f = reduced_.factor();
    const int radius = 3 * f + 24 * scale_;
    const int cx = int(reduced_.fullX(peak.x)), cy = int(reduced_.fullY(peak.y));
    const int x0 = std::max(0, cx - radius), x1 = std::min(image_.width - 1, cx + radius);
    const int y0 = std::max(0, cy - radius), y1 = std::min(image_.height - 1, cy + radius);
    const double sky = sky_.at(cx, cy);
    double top[3] = {-1e300, -1e300, -1e300};
    // Brightest first: a pixel no brighter than the third changes nothing, so only the few
    // that would are tested for being usable and not hot (the value first: it settles most).
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (image_.at(x, y) > top[2] && Usable(image_, x, y) &&
                !HotPixel(image_, x, y, pixelNoise_))
            {
                double v = image_.at(x, y);
                for (double &t : top)
                    if (v > t)
                        std::swap(v, t);
            }
    const double ceiling = top[2];
    const double half = sky + 0.5 * (ceiling - sky);
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (image_.at(x, y) > half && Usable(image_, x, y) &&
                !HotPixel(image_, x, y, pixelNoise_))
            {
                const double wgt = std::min<double>(image_.at(x, y), ceiling) - half;
                sum += wgt;
                sx += wgt * (x + 0.5);
                sy += wgt * (y + 0.5);
            }
    if (sum <= 0.0)
        return {reduced_.fullX(peak.x), reduced_.fullY(peak.y)};
    return {sx / sum, sy / sum};
}

// Where a low percentile of each ring around the centre falls to the sky: the spikes fill
// only a small part of a ring, the core all of it.
double StarFinder::coreRadiusAt(const ImagePoint &centre) const
{
    // Rings of `step` pixels, sampled every `step` pixels: the same cost at every scale.
    constexpr int MaximumRadius = 64;
    const int step = scale_;
    const int reach = MaximumRadius * step;
    const int x0 = std::max(0, int(centre.x) - reach);
    const int x1 = std::min(image_.width - 1, int(centre.x) + reach);
    const int y0 = std::max(0, int(centre.y) - reach);
    const int y1 = std::min(image_.height - 1, int(centre.y) + reach);
    // Each sample's ring and value, then the rings laid out one after another in a single
    // array: no ring grows by reallocation.
    // Written by place: a call that may grow a vector, in the loop, would keep its values in
    // memory.
    const std::size_t most = std::size_t(std::max(0, (x1 - x0) / step + 1)) *
                             std::size_t(std::max(0, (y1 - y0) / step + 1));
    std::vector<int> ringOf(most);
    std::vector<double> valueOf(most);
    std::size_t taken = 0;
    std::array<std::size_t, MaximumRadius + 2> starts{};
    for (int y = y0; y <= y1; y += step)
        for (int x = x0; x <= x1; x += step)
        {
            if (!Usable(image_, x, y))
                continue;
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            const int whole = int(std::sqrt(dx * dx + dy * dy));
            const int r = step == 1 ? whole : whole / step; // no division at the ordinary scale
            if (r > MaximumRadius)
                continue;
            ringOf[taken] = r;
            valueOf[taken++] = image_.at(x, y) - sky_.at(x + 0.5, y + 0.5);
            ++starts[static_cast<std::size_t>(r) + 1];
        }
    for (std::size_t r = 1; r < starts.size(); ++r)
        starts[r] += starts[r - 1];
    std::vector<double> rings(taken);
    std::array<std::size_t, MaximumRadius + 1> filled{};
    for (std::size_t i = 0; i < taken; ++i)
    {
        const auto r = static_cast<std::size_t>(ringOf[i]);
        rings[starts[r] + filled[r]++] = valueOf[i];
    }
    auto ringSize = [&](int r)
    {
        return starts[static_cast<std::size_t>(r) + 1] - starts[static_cast<std::size_t>(r)];
    };
    // A defocused core is a ring with a dark middle: measure from its brightest radius.
    std::array<double, MaximumRadius + 1> low{};
    int brightest = 0;
    for (int r = 0; r <= MaximumRadius; ++r)
    {
        if (ringSize(r) == 0)
            continue;
        const auto begin = rings.begin() + static_cast<std::ptrdiff_t>(starts[std::size_t(r)]);
        const auto at = begin + static_cast<std::ptrdiff_t>(ringSize(r) * 3 / 10);
        std::nth_element(begin, at, begin + static_cast<std::ptrdiff_t>(ringSize(r)));
        low[std::size_t(r)] = *at;
        if (low[std::size_t(r)] > low[std::size_t(brightest)])
            brightest = r;
    }
    const double threshold = std::max(5.0 * pixelNoise_, 0.02 * low[std::size_t(brightest)]);
    for (int r = brightest + 1; r <= MaximumRadius; ++r)
        if (ringSize(r) >= 6 && low[std::size_t(r)] < threshold)
            return r * step;
    return reach;
}

// A star lights a patch of pixels well over the noise; two hot pixels in one block of the
// reduced frame, which the block's mean does not shed, light only themselves.
bool StarFinder::extended(const ImagePoint &centre) const
{
    constexpr int Reach = 3;
    constexpr int MinimumLit = 4;
    constexpr double MinimumPeakSigmas = 8.0;
    const int cx = int(centre.x), cy = int(centre.y);
    std::vector<double> values;
    for (int y = std::max(0, cy - Reach); y <= std::min(image_.height - 1, cy + Reach); ++y)
        for (int x = std::max(0, cx - Reach); x <= std::min(image_.width - 1, cx + Reach); ++x)
            if (Usable(image_, x, y) && !HotPixel(image_, x, y, pixelNoise_))
                values.push_back(image_.at(x, y) - sky_.at(x + 0.5, y + 0.5));
    if (values.size() < 2)
        return false;
    std::nth_element(values.begin(), values.begin() + 1, values.end(), std::greater<>());
    if (values[1] < MinimumPeakSigmas * pixelNoise_)
        return false;
    const double quarter = 0.25 * values[1];
    return std::count_if(values.begin(), values.end(), [&](double v) { return v > quarter; }) >=
           MinimumLit;
}

Star StarFinder::withCore(Star star) const
{
    star.coreRadius = coreRadiusAt(star.centre);
    return star;
}

std::vector<Star> StarFinder::find(const std::optional<ImagePoint> &hint) const
{
    std::vector<Star> stars;
    for (const Peak &p : peaks())
    {
        Star star;
        star.centre = centreAt(p);
        if (!extended(star.centre))
            continue;
        star.significance = p.value / (sky_.reducedNoise() / 3.0);
        stars.push_back(star);
    }
    if (hint)
    {
        const double reach = HintReach * std::max(image_.width, image_.height);
        std::stable_partition(
            stars.begin(), stars.end(),
            [&](const Star &s)
            { return std::hypot(s.centre.x - hint->x, s.centre.y - hint->y) <= reach; });
    }
    return stars;
}

} // namespace focus
