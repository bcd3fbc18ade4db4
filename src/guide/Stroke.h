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
    // What every row's span needs, worked out once for the stroke, in doubled units.
    struct RowGeometry
    {
        double ax, ay, bx, by, radius;
        // Near the segment's line: x within centre +- halfWidth, centre moving along the rows.
        bool nearLineOnEveryRow;
        double centreAtAy, centrePerRow, halfWidth;
        // Beside the segment (between the perpendiculars at its ends): x within an interval
        // moving along the rows.
        bool besideOnEveryRow;
        double besideLoAtAy, besideHiAtAy, besidePerRow;
    };
    RowGeometry GeometryOfRows() const;

    bool SpanOnRow(int y, int &first, int &last) const;
    bool BandOnRow(double py, double &lo, double &hi) const;
    int FirstCovered(double lo, int y) const;
    int LastCovered(double hi, int y) const;
    int FirstCoveredNear(int x, int y) const;
    int LastCoveredNear(int x, int y) const;

    // All coordinates doubled, so that pixel centres are whole numbers.
    long long m_ax, m_ay, m_bx, m_by, m_radius;
    long long m_length2;
    int m_penWidth;
    RowGeometry m_rows;
};

} // namespace guide
