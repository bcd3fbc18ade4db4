#include "reading/ReadingSquare.h"

#include <algorithm>
#include <cmath>

namespace reading
{

namespace
{
constexpr int SmallestSide = 512;
constexpr int LargestAutomaticSide = 800;
constexpr double SidePerRadius = 2.5;

QRect CentredSquare(const QRect &overlayDevice, int circleRadiusDevice, int atLeast)
{
    const int largest = std::min(overlayDevice.width(), overlayDevice.height());
    if (largest <= 0)
        return {};
    const int wanted =
        static_cast<int>(std::lround(SidePerRadius * std::max(0, circleRadiusDevice)));
    const int side = std::min(largest, std::max(atLeast, wanted));
    // Centred on the overlay's centre, which lies between pixels when its side is even.
    const int left = overlayDevice.left() + (overlayDevice.width() - side) / 2;
    const int top = overlayDevice.top() + (overlayDevice.height() - side) / 2;
    return {left, top, side, side};
}
} // namespace

QRect ReadingSquare(const QRect &overlayDevice, int circleRadiusDevice)
{
    return CentredSquare(overlayDevice, circleRadiusDevice, SmallestSide);
}

QRect LargestReadingSquare(const QRect &overlayDevice, int circleRadiusDevice)
{
    return CentredSquare(overlayDevice, circleRadiusDevice, LargestAutomaticSide);
}

} // namespace reading
