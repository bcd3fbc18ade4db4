#include "reading/GuideTurn.h"

#include <cmath>

namespace reading
{

SliderPositions SlidersForSpike(double phiDegrees)
{
    // A line is the same line half a turn on, so the angle counts modulo 180 degrees.
    constexpr long HalfTurnTenths = 1800;
    long tenths = std::lround((phiDegrees - 90.0) * 10.0) % HalfTurnTenths;
    if (tenths < 0)
        tenths += HalfTurnTenths;
    return {static_cast<int>(tenths / 10), static_cast<int>(tenths % 10)};
}

} // namespace reading
