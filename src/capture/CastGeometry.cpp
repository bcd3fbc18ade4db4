#include "capture/CastGeometry.h"

#include <cmath>

namespace capture
{

QRect CastGeometry::VisiblePart(const QRect &square) const
{
    if (logical.isEmpty() || framePixels.isEmpty())
        return {};
    return square.intersected(logical);
}

QRect CastGeometry::FrameRect(const QRect &part) const
{
    if (part.isEmpty() || logical.isEmpty())
        return {};
    const double sx = static_cast<double>(framePixels.width()) / logical.width();
    const double sy = static_cast<double>(framePixels.height()) / logical.height();
    const int left = static_cast<int>(std::floor((part.left() - logical.left()) * sx));
    const int top = static_cast<int>(std::floor((part.top() - logical.top()) * sy));
    const int right = static_cast<int>(std::ceil((part.right() + 1 - logical.left()) * sx));
    const int bottom = static_cast<int>(std::ceil((part.bottom() + 1 - logical.top()) * sy));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .intersected(QRect(QPoint(0, 0), framePixels));
}

bool CastGeometry::Unscaled() const
{
    return logical.size() == framePixels;
}

} // namespace capture
