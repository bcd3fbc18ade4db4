/*
 * Rectangle arithmetic, and a solid fill that clips to the raster before it touches memory.
 */
#include "Raster.h"

namespace guide
{

PixelRect Intersected(const PixelRect &a, const PixelRect &b)
{
    PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    // Disjoint inputs cross their edges (left 6, right 4), so they become the all-zero rectangle.
    return r.IsEmpty() ? PixelRect{} : r;
}

PixelRect United(const PixelRect &a, const PixelRect &b)
{
    // An empty rectangle's coordinates must not stretch the union.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void FillRect(const Raster &raster, PixelRect rect, Argb colour)
{
    rect = Intersected(rect, raster.Bounds());
    for (int y = rect.top; y < rect.bottom; ++y)
        std::fill(raster.Row(y) + rect.left, raster.Row(y) + rect.right, colour);
}

} // namespace guide
