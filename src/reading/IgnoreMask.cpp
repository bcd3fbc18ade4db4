/*
 * Paints the part of a region that lies inside a rectangle into a byte mask, one run of pixels per
 * row.
 */
#include "reading/IgnoreMask.h"

#include <algorithm>

namespace reading
{

std::vector<std::uint8_t> IgnoreMask(const QRect &area, const QRegion &own)
{
    const QRegion covered = own.intersected(area);
    if (area.isEmpty() || covered.isEmpty())
        return {};
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(area.width()) * area.height(), 0);
    for (const QRect &r : covered)
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto *row = mask.data() + static_cast<std::size_t>(y - area.top()) * area.width();
            // right() is the last column inside a QRect, so the fill ends one past it.
            std::fill(row + (r.left() - area.left()), row + (r.right() + 1 - area.left()), 1);
        }
    return mask;
}

} // namespace reading
