#include "focus/FocusGeometry.h"

#include <cmath>
#include <numbers>

namespace focus
{

namespace
{
bool Intersect(const FittedSpike &a, const FittedSpike &b, ImagePoint &at)
{
    const double cross = a.ux * b.uy - a.uy * b.ux;
    if (std::abs(cross) < 1e-9)
        return false;
    const double dx = b.point.x - a.point.x, dy = b.point.y - a.point.y;
    const double s = (dx * b.uy - dy * b.ux) / cross;
    at = {a.point.x + s * a.ux, a.point.y + s * a.uy};
    return true;
}

// e = n . (P - X), n the normal of the central spike's angle phi in [0, 180).
bool FocusErrorOf(const FittedSpike &central, const FittedSpike &a, const FittedSpike &b,
                  double &error, ImagePoint &crossing)
{
    if (!Intersect(a, b, crossing))
        return false;
    const double phi = central.line().phi * std::numbers::pi / 180.0;
    error = -std::sin(phi) * (central.point.x - crossing.x) +
            std::cos(phi) * (central.point.y - crossing.y);
    return true;
}

// The line moved by `offset` along its normal and turned by `turn` radians.
FittedSpike Nudged(const FittedSpike &line, double offset, double turn)
{
    FittedSpike moved = line;
    moved.point.x -= offset * line.uy;
    moved.point.y += offset * line.ux;
    const double c = std::cos(turn), s = std::sin(turn);
    moved.ux = c * line.ux - s * line.uy;
    moved.uy = s * line.ux + c * line.uy;
    return moved;
}
} // namespace

FocusGeometry MeasureFocus(const FittedSpike &central, const FittedSpike &outerA,
                           const FittedSpike &outerB)
{
    FocusGeometry result;
    if (!FocusErrorOf(central, outerA, outerB, result.focusError, result.crossing))
        return result;
    FittedSpike lines[3] = {central, outerA, outerB};
    double variance = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int parameter = 0; parameter < 2; ++parameter)
        {
            const double step = parameter == 0 ? 1e-3 : 1e-6;
            FittedSpike nudged[3] = {lines[0], lines[1], lines[2]};
            nudged[i] = parameter == 0 ? Nudged(lines[i], step, 0.0) : Nudged(lines[i], 0.0, step);
            double moved = 0.0;
            ImagePoint ignored;
            if (!FocusErrorOf(nudged[0], nudged[1], nudged[2], moved, ignored))
                return result;
            const double derivative = (moved - result.focusError) / step;
            const double v = parameter == 0 ? lines[i].offsetVariance : lines[i].slopeVariance;
            variance += derivative * derivative * v;
        }
    result.sigma = std::sqrt(variance);
    result.ok = true;
    return result;
}

} // namespace focus
