#include "ReadingErrors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace focustest
{

namespace
{
double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

double FocusErrorMiss(const focus::FocusReading &reading, const FrameTruth &truth)
{
    const double measured = Radians(reading.phiCentral), wanted = Radians(truth.phiCentral);
    const double alignment =
        std::sin(measured) * std::sin(wanted) + std::cos(measured) * std::cos(wanted);
    return (alignment < 0.0 ? -reading.focusError : reading.focusError) - truth.focusError;
}

double AngleMiss(double measured, double truth)
{
    double miss = std::fmod(measured - truth, 180.0);
    if (miss > 90.0)
        miss -= 180.0;
    if (miss <= -90.0)
        miss += 180.0;
    return miss;
}

std::array<focus::SpikeLine, 3> TrueLines(const FrameTruth &truth)
{
    const double phi = Radians(truth.phiCentral);
    const focus::ImagePoint onCentral{truth.crossing.x - std::sin(phi) * truth.focusError,
                                      truth.crossing.y + std::cos(phi) * truth.focusError};
    return {focus::SpikeLine{onCentral, truth.phiCentral},
            focus::SpikeLine{truth.crossing, truth.phiOuter[0]},
            focus::SpikeLine{truth.crossing, truth.phiOuter[1]}};
}

Spread SpreadOf(std::vector<double> values)
{
    Spread spread;
    if (values.empty())
        return spread;
    for (double &v : values)
        v = std::abs(v);
    std::sort(values.begin(), values.end());
    auto quantile = [&](double q)
    {
        // Linear between the ranks, so that small samples do not jump a whole rank.
        const double at = q * double(values.size() - 1);
        const std::size_t low = static_cast<std::size_t>(at);
        const std::size_t high = std::min(low + 1, values.size() - 1);
        return values[low] + (at - double(low)) * (values[high] - values[low]);
    };
    spread.median = quantile(0.5);
    spread.p90 = quantile(0.9);
    spread.largest = values.back();
    return spread;
}

} // namespace focustest
