#include "focus/SkyPlane.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace focus
{

namespace
{
// Solves the 3 x 3 normal equations by Cramer's rule; false when singular.
bool SolvePlane(const std::array<double, 9> &m, const std::array<double, 3> &r,
                std::array<double, 3> &out)
{
    auto det = [](const std::array<double, 9> &a)
    {
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
               a[2] * (a[3] * a[7] - a[4] * a[6]);
    };
    const double d = det(m);
    if (std::abs(d) < 1e-12)
        return false;
    for (int c = 0; c < 3; ++c)
    {
        std::array<double, 9> mc = m;
        for (int row = 0; row < 3; ++row)
            mc[row * 3 + c] = r[row];
        out[c] = det(mc) / d;
    }
    return true;
}
} // namespace

SkyPlane::SkyPlane(const ReducedImage &reduced)
{
    // The spread needs no more than a few thousand pixels: a sparse lattice of them.
    const int step =
        std::max(1, int(std::sqrt(double(reduced.width()) * reduced.height() / 8000.0)));
    std::vector<double> values;
    for (int y = 0; y < reduced.height(); y += step)
        for (int x = 0; x < reduced.width(); x += step)
            if (reduced.usable(x, y))
                values.push_back(reduced.at(x, y));
    if (values.empty())
        return;
    const std::size_t sampled = values.size();
    const RobustLevel start = RobustLevelOf(values);
    level_ = start.median;
    reducedNoise_ = start.sigma;
    // A few rounds: fit the pixels within 3 sigma of the plane, then re-measure the spread.
    for (int round = 0; round < 3; ++round)
    {
        // The normal equations' sums for the basis (1, x, y): the matrix is symmetric, so its
        // six distinct sums are taken once each.
        double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
        std::array<double, 3> r{};
        // Written by place, not pushed: a call that may grow the vector, in the loop, would
        // keep the sums below in memory instead of registers.
        values.resize(sampled);
        std::size_t used = 0;
        const double limit = 3.0 * std::max(reducedNoise_, 1e-9);
        for (int y = 0; y < reduced.height(); ++y)
        {
            const bool sampledRow = y % step == 0;
            const double fy = reduced.fullY(y);
            for (int x = 0, column = 0; x < reduced.width();
                 ++x, column = column + 1 == step ? 0 : column + 1)
            {
                if (!reduced.usable(x, y))
                    continue;
                const double fx = reduced.fullX(x);
                const double value = reduced.at(x, y);
                const double residual = value - at(fx, fy);
                if (sampledRow && column == 0)
                    values[used++] = residual;
                if (std::abs(residual) > limit)
                    continue;
                r[0] += value;
                r[1] += fx * value;
                r[2] += fy * value;
                n += 1.0;
                sx += fx;
                sy += fy;
                sxx += fx * fx;
                sxy += fx * fy;
                syy += fy * fy;
            }
        }
        const std::array<double, 9> m = {n, sx, sy, sx, sxx, sxy, sy, sxy, syy};
        values.resize(used);
        reducedNoise_ = RobustLevelOf(values).sigma;
        std::array<double, 3> plane{};
        if (!SolvePlane(m, r, plane))
            break;
        level_ = plane[0];
        slopeX_ = plane[1];
        slopeY_ = plane[2];
    }
    if (!(reducedNoise_ > 0.0))
        reducedNoise_ = 1e-3;
}

} // namespace focus
