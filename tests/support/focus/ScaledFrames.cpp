#include "support/focus/ScaledFrames.h"

#include <algorithm>
#include <cmath>

namespace focustest
{

AnalyticFrameLayout ScaledShape(const AnalyticFrameLayout &frameShape, double scale, int side)
{
    AnalyticFrameLayout s = frameShape;
    const int width = side > 0 ? side : int(std::lround(frameShape.width * scale));
    const int height = side > 0 ? side : int(std::lround(frameShape.height * scale));
    s.width = width;
    s.height = height;
    s.crossing = {width / 2.0 + (frameShape.crossing.x - frameShape.width / 2.0) * scale,
                  height / 2.0 + (frameShape.crossing.y - frameShape.height / 2.0) * scale};
    s.focusError = frameShape.focusError * scale;
    s.spikeSigma = frameShape.spikeSigma * scale;
    s.spikeFalloff = frameShape.spikeFalloff * scale;
    s.spikeLength = frameShape.spikeLength * scale;
    s.coreOffset = {frameShape.coreOffset.x * scale, frameShape.coreOffset.y * scale};
    s.coreSigma = frameShape.coreSigma * scale;
    s.coreDiscRadius = frameShape.coreDiscRadius * scale;
    if (frameShape.secondStarPeak > 0.0)
        s.secondStar = {width / 2.0 + (frameShape.secondStar.x - frameShape.width / 2.0) * scale,
                        height / 2.0 + (frameShape.secondStar.y - frameShape.height / 2.0) * scale};
    s.gradientX = frameShape.gradientX / scale;
    s.gradientY = frameShape.gradientY / scale;
    return s;
}

namespace
{
double Keys(double t)
{
    constexpr double a = -0.5;
    t = std::abs(t);
    if (t < 1.0)
        return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    if (t < 2.0)
        return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
    return 0.0;
}
} // namespace

focus::FocusImage Enlarged(const focus::FocusImage &source, double zoom, focus::ImagePoint corner,
                           int side, FrameTruth *truth)
{
    focus::FocusImage out(side, side);
    // Per output column (row) the four source columns (rows) and their weights.
    struct Taps
    {
        int index[4];
        double weight[4];
    };
    auto taps = [&](int count, double origin, int size)
    {
        std::vector<Taps> result(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const double u = origin + (i + 0.5) / zoom - 0.5; // in source sample coordinates
            const int base = int(std::floor(u));
            Taps &t = result[static_cast<std::size_t>(i)];
            for (int k = 0; k < 4; ++k)
            {
                t.index[k] = std::clamp(base - 1 + k, 0, size - 1);
                t.weight[k] = Keys(u - (base - 1 + k));
            }
        }
        return result;
    };
    const std::vector<Taps> columns = taps(side, corner.x, source.width);
    const std::vector<Taps> rows = taps(side, corner.y, source.height);
    // Rows first: the source rows each output row needs, resampled along x.
    std::vector<double> line(static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y)
    {
        const Taps &r = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < side; ++x)
        {
            const Taps &c = columns[static_cast<std::size_t>(x)];
            double v = 0.0;
            for (int j = 0; j < 4; ++j)
            {
                double across = 0.0;
                for (int i = 0; i < 4; ++i)
                    across += c.weight[i] * source.at(c.index[i], r.index[j]);
                v += r.weight[j] * across;
            }
            out.at(x, y) = float(v);
        }
    }
    if (truth)
    {
        auto moved = [&](focus::ImagePoint p)
        {
            return focus::ImagePoint{(p.x - corner.x) * zoom, (p.y - corner.y) * zoom};
        };
        truth->crossing = moved(truth->crossing);
        truth->star = moved(truth->star);
        truth->focusError *= zoom;
    }
    return out;
}

} // namespace focustest
