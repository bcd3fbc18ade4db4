#include "reading/StarSurroundings.h"

#include "focus/RobustStatistics.h"
#include "reading/LiveReading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace reading
{

namespace
{
// The star must lie this close to the guide's centre, as a share of the frame's side, and at
// least this many pixels: the guide is put on the star by hand.
constexpr double NearShare = 0.15;
constexpr double NearAtLeast = 40.0;
// The neighbourhood whose covering matters: the spikes' inner part, where the core reads them.
constexpr double NeighbourhoodShare = 0.35;
// A window hiding this much of the neighbourhood is named as the cause.
constexpr double CoveringMatters = 0.05;
// Box of the star's search, pixels on a side: smooths noise, keeps a small star's peak.
constexpr int Box = 5;
// The core keeps out ~5 core radii plus a few pixels, and wants eight 6 px pieces past that.
constexpr double KeptOutRadii = 5.0;
constexpr double SpikeLengthNeeded = 3.0 + 8 * 6.0;

// Lines through the star, in bins of angle over half a turn: each bin holds both directions,
// which cancels a sky gradient.
constexpr int AngleBins = 90;
constexpr double LineLightWanted = 6.0; // the best of 90 bins of noise alone stays near 3
constexpr double LineReach = 120.0;     // past the core, pixels

struct Sky
{
    double level = 0.0;
    double noise = 1.0;
};

// From the darker quarter of the pixels, shifted to where a Gaussian sky's median lies: a
// star image that fills most of the frame (a zoomed, defocused one) leaves that quarter alone.
Sky SkyOf(const focus::FocusImage &frame)
{
    std::vector<double> values;
    const int step = std::max(1, frame.width * frame.height / 20000);
    for (int i = 0; i < frame.width * frame.height; i += step)
        if (focus::Usable(frame, i % frame.width, i / frame.width))
            values.push_back(frame.pixels[static_cast<std::size_t>(i)]);
    const double noise = focus::PixelNoise(frame);
    if (values.empty())
        return {0.0, noise};
    const auto quarter = values.begin() + long(values.size() / 4);
    std::nth_element(values.begin(), quarter, values.end());
    return {*quarter + 0.674 * noise, noise};
}

// The mean of the usable pixels of the box centred on (x, y); NaN when none is usable.
double BoxMean(const focus::FocusImage &frame, int x, int y)
{
    double sum = 0.0;
    int count = 0;
    for (int j = std::max(0, y - Box / 2); j <= std::min(frame.height - 1, y + Box / 2); ++j)
        for (int i = std::max(0, x - Box / 2); i <= std::min(frame.width - 1, x + Box / 2); ++i)
            if (focus::Usable(frame, i, j))
            {
                sum += frame.at(i, j);
                ++count;
            }
    return count > 0 ? sum / count : std::nan("");
}

struct Peak
{
    QPoint at;
    double height = 0.0;
};

Peak BrightestNear(const focus::FocusImage &frame, QPointF hint, double radius)
{
    Peak best{QPoint(), -1e300};
    const int step = 2; // the box is wider than this, so no star slips between
    for (int y = std::max(0, int(hint.y() - radius));
         y < std::min(frame.height, int(hint.y() + radius)); y += step)
        for (int x = std::max(0, int(hint.x() - radius));
             x < std::min(frame.width, int(hint.x() + radius)); x += step)
        {
            if (std::hypot(x + 0.5 - hint.x(), y + 0.5 - hint.y()) > radius)
                continue;
            const double v = BoxMean(frame, x, y);
            if (v > best.height)
                best = {QPoint(x, y), v};
        }
    return best;
}

// Out from the peak until the darker part of each ring (its 30th percentile: spikes fill
// little of a ring, the core all of it) reaches the sky.
double CoreRadius(const focus::FocusImage &frame, QPoint peak, const Sky &sky)
{
    const int largest = std::max(frame.width, frame.height);
    std::vector<double> ring;
    for (int r = 1; r < largest; ++r)
    {
        ring.clear();
        const int points = std::max(16, int(2 * std::numbers::pi * r));
        for (int k = 0; k < points; ++k)
        {
            const double a = 2 * std::numbers::pi * k / points;
            const int x = peak.x() + int(std::lround(r * std::cos(a)));
            const int y = peak.y() + int(std::lround(r * std::sin(a)));
            if (x >= 0 && y >= 0 && x < frame.width && y < frame.height &&
                focus::Usable(frame, x, y))
                ring.push_back(frame.at(x, y));
        }
        if (ring.size() < 8)
            return r;
        const auto nth = ring.begin() + long(ring.size() * 3 / 10);
        std::nth_element(ring.begin(), nth, ring.end());
        if (*nth <= sky.level + 3.0 * sky.noise)
            return r;
    }
    return largest;
}

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The brightest bin's mean over the median bin, in sigmas of that mean.
double LineLight(const focus::FocusImage &frame, QPointF star, double inner, double outer,
                 double noise)
{
    if (outer - inner < 20.0)
        return 0.0;
    std::vector<double> sum(AngleBins, 0.0);
    std::vector<int> count(AngleBins, 0);
    for (int y = std::max(0, int(star.y() - outer));
         y < std::min(frame.height, int(star.y() + outer)); ++y)
        for (int x = std::max(0, int(star.x() - outer));
             x < std::min(frame.width, int(star.x() + outer)); ++x)
        {
            const double dx = x + 0.5 - star.x();
            const double dy = y + 0.5 - star.y();
            const double r = std::hypot(dx, dy);
            if (r < inner || r > outer || !focus::Usable(frame, x, y))
                continue;
            double angle = std::atan2(dy, dx);
            if (angle < 0.0)
                angle += std::numbers::pi;
            const int bin = std::min(AngleBins - 1, int(angle / std::numbers::pi * AngleBins));
            sum[bin] += frame.at(x, y);
            ++count[bin];
        }
    std::vector<double> means;
    for (int b = 0; b < AngleBins; ++b)
        if (count[b] > 0)
            means.push_back(sum[b] / count[b]);
    const double typical = MedianOf(means);
    double best = 0.0;
    for (int b = 0; b < AngleBins; ++b)
        if (count[b] > 0)
            best = std::max(best, (sum[b] / count[b] - typical) / (noise / std::sqrt(count[b])));
    return best;
}

// The share of the disc that the rectangle covers, counted on a grid of a few pixels.
double ShareOfDisc(QPointF centre, double radius, const QRect &rect)
{
    int inside = 0;
    int covered = 0;
    const double step = std::max(1.0, radius / 40.0);
    for (double y = centre.y() - radius; y <= centre.y() + radius; y += step)
        for (double x = centre.x() - radius; x <= centre.x() + radius; x += step)
            if (std::hypot(x - centre.x(), y - centre.y()) <= radius)
            {
                ++inside;
                covered += rect.contains(QPoint(int(std::floor(x)), int(std::floor(y))));
            }
    return inside > 0 ? double(covered) / inside : 0.0;
}
} // namespace

bool StarSurroundings::SpikesSeen() const
{
    return starNearCentre && lineLight >= LineLightWanted;
}

bool StarSurroundings::SpikesLeaveFrame() const
{
    return starNearCentre && reachFromStar < KeptOutRadii * starRadius + SpikeLengthNeeded;
}

StarSurroundings SurveySurroundings(const focus::FocusImage &frame, QPointF hint,
                                    const QVector<OwnWindow> &windows, bool lookForStar)
{
    StarSurroundings found;
    if (frame.empty())
        return found;
    const double side = std::min(frame.width, frame.height);
    for (const OwnWindow &window : windows)
    {
        const double share = ShareOfDisc(hint, NeighbourhoodShare * side, window.frame);
        if (share >= CoveringMatters && share > found.coveredShare)
        {
            found.coveringWindow = window.name;
            found.coveredShare = share;
        }
    }
    if (!lookForStar)
        return found;
    const Sky sky = SkyOf(frame);
    const Peak peak = BrightestNear(frame, hint, std::max(NearAtLeast, NearShare * side));
    // The box mean of pure noise is the pixel noise over Box; a star stands far above that.
    if (!(peak.height - sky.level >= 8.0 * sky.noise))
        return found;
    found.starNearCentre = true;
    found.star = QPointF(peak.at.x() + 0.5, peak.at.y() + 0.5);
    found.starRadius = CoreRadius(frame, peak.at, sky);
    found.reachFromStar = std::min({found.star.x(), found.star.y(), frame.width - found.star.x(),
                                    frame.height - found.star.y()});
    const double inner = 2.0 * found.starRadius + 4.0;
    found.lineLight = LineLight(frame, found.star, inner,
                                std::min(found.reachFromStar, inner + LineReach), sky.noise);
    return found;
}

} // namespace reading
