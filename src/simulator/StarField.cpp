/*
 * Builds a synthetic frame of many stars seen through one mask, together with the truth about each
 * star. Placement comes first and fixes every crossing, peak and focus error; the patterns are
 * then summed onto a black float image, the optional trail is added, and sky, noise and clipping
 * go on last, once for the whole sum. One random generator runs through these steps, so the number
 * and order of draws decide every later value, unless noiseSeed restarts it before the noise.
 */
#include "simulator/StarField.h"

#include "simulator/AnalyticFrame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace simulator
{

namespace
{
constexpr int CropHalf = 180; // each pattern is drawn in a square this far each side
// Shorter than CropHalf, so a spike ends inside its square, and shorter than Separation, so it
// stops before the centre of a separated neighbour.
constexpr double SpikeReach = 170.0;
constexpr double Separation = 220.0; // between stars that are not meant to crowd
constexpr double Margin = 40.0;

// Shares the generator and the star list with MakeStarField by reference: the const methods still
// advance the generator, and a star pushed by either side counts in the next clear().
struct Placer
{
    const StarFieldLayout &layout;
    std::mt19937_64 &random;
    std::vector<StarTruth> &stars;

    bool clear(focus::ImagePoint p, double reach) const
    {
        for (const StarTruth &s : stars)
            if (std::hypot(s.crossing.x - p.x, s.crossing.y - p.y) < reach)
                return false;
        return true;
    }
    focus::ImagePoint anywhere() const
    {
        std::uniform_real_distribution<double> x(Margin, layout.width - Margin);
        std::uniform_real_distribution<double> y(Margin, layout.height - Margin);
        return {x(random), y(random)};
    }
    bool inside(focus::ImagePoint p) const
    {
        return p.x >= Margin && p.y >= Margin && p.x <= layout.width - Margin &&
               p.y <= layout.height - Margin;
    }
    // A free place, clear of every star by `reach`; false when the frame has none left.
    bool place(double reach, focus::ImagePoint &p) const
    {
        // Gives up after 2000 random tries; `p` then holds the last rejected spot, so use it only
        // when the result is true.
        for (int attempt = 0; attempt < 2000; ++attempt)
        {
            p = anywhere();
            if (clear(p, reach))
                return true;
        }
        return false;
    }
    StarTruth star(focus::ImagePoint p, double peak) const
    {
        StarTruth s;
        s.crossing = p;
        s.corePeak = peak;
        // No random draw is made here, so changing the plane or shiftPx alters the errors but
        // leaves places and peaks as they were.
        s.focusError = layout.plane.at(p.x, p.y, layout.width, layout.height) + layout.shiftPx;
        return s;
    }
    double ordinaryPeak() const
    {
        std::uniform_real_distribution<double> share(0.2, 1.0);
        return layout.brightPeak * share(random);
    }
    void addPair(double nearest, double farthest, bool blended)
    {
        focus::ImagePoint a;
        // The extra `farthest` covers the companion whichever way it lies: for a blend, 230 px
        // clear around `a` leaves at least 220 around `b`.
        if (!place(Separation + farthest, a))
            return;
        std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
        std::uniform_real_distribution<double> apart(nearest, farthest);
        const double t = turn(random), d = apart(random);
        const focus::ImagePoint b{a.x + d * std::cos(t), a.y + d * std::sin(t)};
        // A companion beyond the margin drops the whole pair without another try, so a field can
        // hold fewer pairs than the layout asks for.
        if (!inside(b))
            return;
        StarTruth first = star(a, ordinaryPeak()), second = star(b, ordinaryPeak());
        if (blended) // a companion bright enough to shape the core
            second.corePeak =
                first.corePeak * std::uniform_real_distribution<double>(0.5, 1.0)(random);
        first.blended = second.blended = blended;
        stars.push_back(first);
        stars.push_back(second);
    }
};

void DrawPattern(const StarFieldLayout &layout, const StarTruth &s, focus::FocusImage &image)
{
    // Whole-pixel corner, so that the crossing keeps its fraction: x = 500.7 gives left = 320 and
    // a local x of 180.7.
    const int left = static_cast<int>(std::floor(s.crossing.x)) - CropHalf;
    const int top = static_cast<int>(std::floor(s.crossing.y)) - CropHalf;
    simulator::AnalyticFrameLayout pattern;
    pattern.width = pattern.height = 2 * CropHalf;
    pattern.crossing = {s.crossing.x - left, s.crossing.y - top};
    pattern.phiCentral = layout.phiCentral;
    pattern.theta = layout.theta;
    pattern.focusError = s.focusError;
    pattern.corePeak = s.corePeak;
    pattern.spikePeak = s.corePeak / 10.0;
    pattern.spikeLength = SpikeReach;
    // Light of the pattern alone: the sky would otherwise be added again with each star, and the
    // shot noise must follow the summed light. AddNoise does both.
    pattern.background = 0.0;
    const focus::FocusImage drawn = simulator::MakeAnalyticFrame(pattern);
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
        {
            const int ix = left + x, iy = top + y;
            // A star may stand 40 px from the edge while its square reaches 180, so the part
            // outside the frame is skipped.
            if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height)
                image.at(ix, iy) += drawn.at(x, y);
        }
}

void DrawTrail(const StarFieldLayout &layout, std::mt19937_64 &random, focus::FocusImage &image)
{
    std::uniform_real_distribution<double> edge(0.1, 0.9);
    const double y0 = edge(random) * layout.height, y1 = edge(random) * layout.height;
    const double slope = (y1 - y0) / layout.width;
    const double norm = std::sqrt(1.0 + slope * slope);
    constexpr double Sigma = 1.2, Peak = 600.0;
    for (int x = 0; x < image.width; ++x)
    {
        const double yc = y0 + slope * (x + 0.5);
        // Only 17 rows around the line are touched. `norm` turns the vertical offset into the
        // distance across the trail; even at the steepest slope in a 3008 x 2008 frame, about
        // 0.53, the rows cut off lie more than five sigmas away.
        for (int y = std::max(0, int(yc) - 8); y < std::min(image.height, int(yc) + 9); ++y)
        {
            const double d = (y + 0.5 - yc) / norm;
            image.at(x, y) += static_cast<float>(Peak * std::exp(-0.5 * d * d / (Sigma * Sigma)));
        }
    }
}

void AddNoise(const StarFieldLayout &layout, std::mt19937_64 &random, focus::FocusImage &image)
{
    std::normal_distribution<float> unit(0.0f, 1.0f);
    const double read2 = layout.readNoise * layout.readNoise;
    for (float &v : image.pixels)
    {
        const double value = v + layout.background;
        // Shot noise of value * gain electrons has a variance of value / gain in image units, and
        // read noise adds its own square: 500 units at gain 1 with read noise 5 give sqrt(525),
        // about 22.9.
        const double sigma = std::sqrt(std::max(0.0, value) / layout.gain + read2);
        v = static_cast<float>(value + sigma * unit(random));
        if (layout.saturatedStars > 0) // the camera clips what it counted
            v = std::min(v, static_cast<float>(layout.saturationLevel));
    }
}
} // namespace

double FocusPlane::at(double x, double y, int width, int height) const
{
    const double dx = x - 0.5 * width, dy = y - 0.5 * height;
    // The square of half the diagonal, so the curvature term equals `curvature` exactly at a
    // corner.
    const double halfDiagonal2 = 0.25 * (double(width) * width + double(height) * height);
    // The floor keeps the centre from dividing zero by zero; the trefoil is then 0 there.
    // Elsewhere the cubic over r^2 R reduces to r cos 3psi / R.
    const double r2 = std::max(dx * dx + dy * dy, 1e-12);
    const double trefoil = (dx * dx * dx - 3.0 * dx * dy * dy) / (r2 * std::sqrt(halfDiagonal2));
    return centre + tiltX * dx + tiltY * dy + curvature * (dx * dx + dy * dy) / halfDiagonal2 +
           coma * trefoil;
}

StarField MakeStarField(const StarFieldLayout &layout)
{
    std::mt19937_64 random(layout.seed);
    StarField field;
    field.image = focus::FocusImage(layout.width, layout.height, 0.0f);
    Placer placer{layout, random, field.stars};
    for (int i = 0; i < layout.blends; ++i)
        placer.addPair(6.0, 10.0, true);
    for (int i = 0; i < layout.crowdedPairs; ++i)
        placer.addPair(60.0, 90.0, false);
    focus::ImagePoint p;
    // The first failed placement ends the loop, so a crowded frame gets fewer stars than asked.
    for (int i = 0; i < layout.stars && placer.place(Separation, p); ++i)
    {
        // The peak is drawn even for a star about to be saturated, so changing saturatedStars
        // leaves the places and the other peaks alone.
        StarTruth s = placer.star(p, placer.ordinaryPeak());
        if (i < layout.saturatedStars)
        {
            s.corePeak = 4.0 * layout.brightPeak;
            s.saturated = true;
        }
        field.stars.push_back(s);
    }
    for (int i = 0; i < layout.faintStars && placer.place(Separation, p); ++i)
    {
        StarTruth s = placer.star(p, layout.brightPeak / 20.0);
        s.faint = true;
        field.stars.push_back(s);
    }
    for (const StarTruth &s : field.stars)
        DrawPattern(layout, s, field.image);
    if (layout.trail)
        DrawTrail(layout, random, field.image);
    // Restarted only after the stars and the trail are settled, so these stay the same while the
    // noise changes.
    if (layout.noiseSeed != 0)
        random.seed(layout.noiseSeed);
    AddNoise(layout, random, field.image);
    return field;
}

// The result points into field.stars, so it holds only while the field lives and its vector is not
// changed.
const StarTruth *NearestStar(const StarField &field, focus::ImagePoint p, double reach)
{
    const StarTruth *nearest = nullptr;
    double best = reach;
    for (const StarTruth &s : field.stars)
    {
        const double d = std::hypot(s.crossing.x - p.x, s.crossing.y - p.y);
        // A star exactly at `reach` counts, and of two equally near the later one wins.
        if (d <= best)
        {
            best = d;
            nearest = &s;
        }
    }
    return nearest;
}

} // namespace simulator
