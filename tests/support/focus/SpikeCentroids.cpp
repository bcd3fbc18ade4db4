#include "SpikeCentroids.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace focustest
{
namespace
{
constexpr double Degree = std::numbers::pi / 180.0;
}

double CentroidOffLine(const focus::FocusImage &frame, const SpikeLine &line, double from,
                       double to, double halfWidth, double background)
{
    const double dx = std::cos(line.angle * Degree), dy = std::sin(line.angle * Degree);
    double sum = 0.0, moment = 0.0;
    for (int j = 0; j < frame.height; ++j)
        for (int i = 0; i < frame.width; ++i)
        {
            const double px = i + 0.5 - line.point.x, py = j + 0.5 - line.point.y;
            const double along = std::abs(px * dx + py * dy), across = -px * dy + py * dx;
            // The window's edge fades over a pixel, so that it stays symmetric about the line
            // wherever the line falls within a pixel.
            const double weight = std::clamp(halfWidth + 0.5 - std::abs(across), 0.0, 1.0);
            if (along < from || along >= to || weight == 0.0)
                continue;
            const double value = frame.at(i, j) - background;
            sum += weight * value;
            moment += weight * value * across;
        }
    return sum > 0.0 ? moment / sum : 0.0;
}

std::array<SpikeLine, 3> CentroidLines(const focus::FocusImage &frame,
                                       const std::array<SpikeLine, 3> &lines, double defocus,
                                       double from, double background, double *worstOffset)
{
    std::array<SpikeLine, 3> measured = lines;
    for (SpikeLine &line : measured)
    {
        const double off =
            CentroidOffLine(frame, line, from, 130.0, 3.5 + 0.6 * std::abs(defocus), background);
        line.point.x -= std::sin(line.angle * Degree) * off;
        line.point.y += std::cos(line.angle * Degree) * off;
        if (worstOffset)
            *worstOffset = std::max(*worstOffset, std::abs(off));
    }
    return measured;
}

double FocusErrorOf(const std::array<SpikeLine, 3> &lines)
{
    const SpikeLine &a = lines[1], &b = lines[2];
    const double ax = std::cos(a.angle * Degree), ay = std::sin(a.angle * Degree);
    const double bx = std::cos(b.angle * Degree), by = std::sin(b.angle * Degree);
    const double t =
        ((b.point.x - a.point.x) * by - (b.point.y - a.point.y) * bx) / (ax * by - ay * bx);
    const double crossX = a.point.x + t * ax, crossY = a.point.y + t * ay;
    const double phi = lines[0].angle * Degree;
    return -std::sin(phi) * (lines[0].point.x - crossX) +
           std::cos(phi) * (lines[0].point.y - crossY);
}

} // namespace focustest
