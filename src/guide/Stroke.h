#pragma once

#include "OverlayPlacement.h"
#include "Raster.h"

namespace guide
{

// A pen stroke with round caps: it covers every pixel whose centre lies within half the pen
// width of the segment between the two points (pixel corners sit on whole coordinates, so
// pixel centres are at half-integers). Nothing is blended: covered pixels take the colour.
class Stroke
{
  public:
    Stroke(Point from, Point to, int penWidth);

    bool Covers(int x, int y) const;

    // Every pixel the stroke could reach, before clipping.
    PixelRect Reach() const;

    // Draws within clip and returns the rectangle of pixels it changed (maybe larger).
    PixelRect Draw(const Raster &raster, PixelRect clip, Argb colour) const;

  private:
    bool SpanOnRow(int y, int &first, int &last) const;

    // All coordinates doubled, so that pixel centres are whole numbers.
    long long m_ax, m_ay, m_bx, m_by, m_radius;
    int m_penWidth;
};

} // namespace guide
