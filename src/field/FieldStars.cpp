#include "field/FieldStars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace field
{

namespace
{
constexpr int Block = 8;          // pixels a reduced pixel averages, each way
constexpr int Tile = 16;          // reduced pixels a sky tile holds, each way
constexpr double Detection = 6.0; // reduced noise sigmas over the sky
constexpr int PeakReach = 2;      // reduced pixels a maximum must top, each way
constexpr double RingRadius = 6.0;
constexpr double RingShare = 0.5;          // a core falls below this share of its top by RingRadius
constexpr double ClippedRingRadius = 10.0; // a clipped core's top is wider
constexpr double CentroidRadius = 4.0;
constexpr double BlendRadius = 12.0;
constexpr double BlendLevel = 0.3;
constexpr double BlendElongation = 1.5;
constexpr double SameStar = 4.0;
constexpr int FewestCorePixels = 3;
constexpr std::size_t MostStars = 1000; // the brightest; more is a frame of noise or a cluster

double Median(std::vector<float> values)
{
    if (values.empty())
        return 0.0;
    const auto mid = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

struct Reduced
{
    int width = 0, height = 0;
    std::vector<float> mean, sky;
    double noise = 0.0;

    float at(int x, int y) const { return mean[static_cast<std::size_t>(y) * width + x]; }
    float skyAt(int x, int y) const { return sky[static_cast<std::size_t>(y) * width + x]; }
};

Reduced Reduce(const focus::FocusImage &image)
{
    Reduced r;
    r.width = image.width / Block;
    r.height = image.height / Block;
    r.mean.assign(static_cast<std::size_t>(r.width) * r.height, 0.0f);
    // Pixels set aside (blank, NaN, a window over the view) count for nothing; a block of
    // nothing else is NaN, and passed over below.
    std::vector<int> counts(r.mean.size(), 0);
    for (int y = 0; y < r.height * Block; ++y)
    {
        const std::size_t row = static_cast<std::size_t>(y) * image.width;
        const std::size_t out = static_cast<std::size_t>(y / Block) * r.width;
        for (int x = 0; x < r.width * Block; ++x)
        {
            const float v = image.pixels[row + x];
            if (std::isfinite(v) && (image.ignore.empty() || !image.ignore[row + x]))
            {
                r.mean[out + x / Block] += v;
                ++counts[out + x / Block];
            }
        }
    }
    for (std::size_t i = 0; i < r.mean.size(); ++i)
        r.mean[i] = counts[i] > 0 ? r.mean[i] / counts[i] : std::numeric_limits<float>::quiet_NaN();
    r.sky.assign(r.mean.size(), 0.0f);
    std::vector<float> residuals;
    residuals.reserve(r.mean.size());
    for (int ty = 0; ty < r.height; ty += Tile)
        for (int tx = 0; tx < r.width; tx += Tile)
        {
            std::vector<float> values;
            const int x1 = std::min(r.width, tx + Tile), y1 = std::min(r.height, ty + Tile);
            for (int y = ty; y < y1; ++y)
                for (int x = tx; x < x1; ++x)
                    if (std::isfinite(r.at(x, y)))
                        values.push_back(r.at(x, y));
            const float sky = static_cast<float>(Median(values));
            for (int y = ty; y < y1; ++y)
                for (int x = tx; x < x1; ++x)
                {
                    r.sky[static_cast<std::size_t>(y) * r.width + x] = sky;
                    if (std::isfinite(r.at(x, y)))
                        residuals.push_back(std::abs(r.at(x, y) - sky));
                }
        }
    r.noise = std::max(1e-6, 1.4826 * Median(residuals));
    return r;
}

bool LocalMaximum(const Reduced &r, int x, int y)
{
    const float v = r.at(x, y);
    for (int dy = -PeakReach; dy <= PeakReach; ++dy)
        for (int dx = -PeakReach; dx <= PeakReach; ++dx)
        {
            const int u = x + dx, w = y + dy;
            if ((dx || dy) && u >= 0 && w >= 0 && u < r.width && w < r.height)
            {
                const float o = r.at(u, w);
                if (o > v || (o == v && (dy < 0 || (dy == 0 && dx < 0))))
                    return false;
            }
        }
    return true;
}

// A pixel set aside reads as nothing above the sky (-inf: below every threshold).
double Pixel(const focus::FocusImage &image, int x, int y)
{
    x = std::clamp(x, 0, image.width - 1);
    y = std::clamp(y, 0, image.height - 1);
    const float v = image.at(x, y);
    return std::isfinite(v) && !image.ignored(x, y) ? v : -std::numeric_limits<double>::infinity();
}

// The core's shape about its brightest pixel, or false when it is not compact.
bool Core(const focus::FocusImage &image, int px, int py, double clip, FieldStar &star)
{
    const double top = Pixel(image, px, py) - star.sky;
    const double ring = Pixel(image, px, py) >= 0.999 * clip ? ClippedRingRadius : RingRadius;
    if (top <= 0.0)
        return false;
    for (int k = 0; k < 16; ++k)
    {
        const double a = k * std::numbers::pi / 8.0;
        const double v = Pixel(image, px + int(std::lround(ring * std::cos(a))),
                               py + int(std::lround(ring * std::sin(a))));
        if (v - star.sky > RingShare * top)
            return false;
    }
    // A hot pixel or a cosmic ray is one bright pixel; a star's core spreads over several.
    int bright = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            bright += Pixel(image, px + dx, py + dy) - star.sky > 0.3 * top;
    if (bright < FewestCorePixels)
        return false;
    double sw = 0, sx = 0, sy = 0;
    const int c = int(CentroidRadius);
    for (int dy = -c; dy <= c; ++dy)
        for (int dx = -c; dx <= c; ++dx)
        {
            const double w = Pixel(image, px + dx, py + dy) - star.sky;
            if (w > 0 && dx * dx + dy * dy <= CentroidRadius * CentroidRadius)
            {
                sw += w;
                sx += w * (px + dx + 0.5);
                sy += w * (py + dy + 0.5);
            }
        }
    star.centre = {sx / sw, sy / sw};
    star.peak = top;
    // Two cores side by side: the light above a share of the top is long, not round.
    double n = 0, mx = 0, my = 0, mxx = 0, myy = 0, mxy = 0;
    const int b = int(BlendRadius);
    for (int dy = -b; dy <= b; ++dy)
        for (int dx = -b; dx <= b; ++dx)
            if (dx * dx + dy * dy <= b * b &&
                Pixel(image, px + dx, py + dy) - star.sky > BlendLevel * top)
            {
                n += 1;
                mx += dx;
                my += dy;
                mxx += dx * dx;
                myy += dy * dy;
                mxy += dx * dy;
            }
    mx /= n;
    my /= n;
    const double vxx = mxx / n - mx * mx + 1.0 / 12, vyy = myy / n - my * my + 1.0 / 12,
                 vxy = mxy / n - mx * my;
    const double half = 0.5 * (vxx + vyy),
                 spread = std::sqrt(0.25 * (vxx - vyy) * (vxx - vyy) + vxy * vxy);
    star.blended = std::sqrt((half + spread) / std::max(half - spread, 1e-9)) > BlendElongation;
    return true;
}
} // namespace

FieldStars FindFieldStars(const focus::FocusImage &image)
{
    FieldStars found;
    if (image.empty() || image.width < 4 * Block || image.height < 4 * Block)
        return found;
    const Reduced r = Reduce(image);
    found.pixelNoise = r.noise * Block;
    found.saturationLevel = -std::numeric_limits<double>::infinity();
    for (float v : image.pixels)
        if (std::isfinite(v))
            found.saturationLevel = std::max(found.saturationLevel, double(v));
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            if (!(r.at(x, y) - r.skyAt(x, y) >= Detection * r.noise) || !LocalMaximum(r, x, y))
                continue;
            int px = x * Block, py = y * Block;
            for (int v = std::max(0, (y - 1) * Block); v < std::min(image.height, (y + 2) * Block);
                 ++v)
                for (int u = std::max(0, (x - 1) * Block);
                     u < std::min(image.width, (x + 2) * Block); ++u)
                    if (Pixel(image, u, v) > Pixel(image, px, py))
                    {
                        px = u;
                        py = v;
                    }
            FieldStar star;
            star.sky = r.skyAt(x, y);
            if (!Core(image, px, py, found.saturationLevel, star))
                continue;
            int clipped = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    clipped += Pixel(image, px + dx, py + dy) >= 0.999 * found.saturationLevel;
            star.saturated = clipped >= 3;
            found.stars.push_back(star);
        }
    std::sort(found.stars.begin(), found.stars.end(),
              [](const FieldStar &a, const FieldStar &b) { return a.peak > b.peak; });
    std::vector<FieldStar> distinct;
    for (const FieldStar &s : found.stars)
    {
        bool seen = false;
        for (const FieldStar &d : distinct)
            seen = seen || std::hypot(d.centre.x - s.centre.x, d.centre.y - s.centre.y) < SameStar;
        if (!seen)
            distinct.push_back(s);
    }
    if (distinct.size() > MostStars)
        distinct.resize(MostStars);
    found.stars = std::move(distinct);
    return found;
}

} // namespace field
