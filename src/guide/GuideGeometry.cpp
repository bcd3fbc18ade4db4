#include "GuideGeometry.h"

#include <cmath>

namespace guide
{

namespace
{
// Pi to a 64-bit significand.
constexpr long double Pi = 3.141592653589793238462643383279502884L;
} // namespace

long double AngleRadians(int fineTenths, int wholeDegrees)
{
    long double angle = static_cast<long double>(fineTenths) / 10.0L;
    angle += static_cast<long double>(wholeDegrees);
    angle *= Pi;
    return angle / 180.0L;
}

Offset PolarOffset(int radius, long double radians)
{
    const long double r = radius;
    // Truncation, never rounding: 9.9988 gives 9 and -0.157 gives 0.
    return {static_cast<int>(r * std::cos(radians)), static_cast<int>(r * std::sin(radians))};
}

Offset DirectionOffset(int radius, int coarse, int fineTenths, int k)
{
    return PolarOffset(radius, AngleRadians(fineTenths, coarse + DegreesPerDirection * k));
}

CircleSize CircleSizeAt(int position, CircleSize atThirty)
{
    return {position * atThirty.width / 30, position * atThirty.height / 30};
}

} // namespace guide
