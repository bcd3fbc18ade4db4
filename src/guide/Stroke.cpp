#include "Stroke.h"

#include <cmath>

namespace guide
{

namespace
{
// A span end worked out in floating point is off by far less than this (in doubled units);
// only a pixel centre this close to an end is left to the exact test.
constexpr double Ambiguity = 1e-6;

// Floor and ceiling of values well within int range, without a library call.
int FloorOf(double value)
{
    const int truncated = static_cast<int>(value);
    return truncated > value ? truncated - 1 : truncated;
}

int CeilingOf(double value)
{
    const int truncated = static_cast<int>(value);
    return truncated < value ? truncated + 1 : truncated;
}

// Widens [lo, hi] by the part of the disc of radius r around (cx, cy) on the row at py.
void WidenByDisc(double cx, double cy, double r, double py, double &lo, double &hi)
{
    // Whole numbers throughout, so the test and the square root are exact to the last bit.
    const double h = r * r - (py - cy) * (py - cy);
    if (h < 0)
        return;
    const double reach = std::sqrt(h);
    lo = std::min(lo, cx - reach);
    hi = std::max(hi, cx + reach);
}
} // namespace

Stroke::Stroke(Point from, Point to, int penWidth)
    : m_ax(2LL * from.x), m_ay(2LL * from.y), m_bx(2LL * to.x), m_by(2LL * to.y),
      m_radius(std::max(penWidth, 1)),
      m_length2((m_bx - m_ax) * (m_bx - m_ax) + (m_by - m_ay) * (m_by - m_ay)),
      m_penWidth(std::max(penWidth, 1)), m_rows(GeometryOfRows())
{
}

// Near the line: |cross| <= r |d|, with cross = (X - ax) dy - (Y - ay) dx.
// Beside the segment: 0 <= along <= |d|^2, with along = (X - ax) dx + (Y - ay) dy.
// On a row each bounds X to an interval whose ends move linearly with Y, unless the stroke
// runs along the rows (dy = 0) or the columns (dx = 0); then that limit takes whole rows.
Stroke::RowGeometry Stroke::GeometryOfRows() const
{
    const double dx = static_cast<double>(m_bx - m_ax);
    const double dy = static_cast<double>(m_by - m_ay);
    const double length2 = static_cast<double>(m_length2);
    RowGeometry rows{};
    rows.ax = static_cast<double>(m_ax);
    rows.ay = static_cast<double>(m_ay);
    rows.bx = static_cast<double>(m_bx);
    rows.by = static_cast<double>(m_by);
    rows.radius = static_cast<double>(m_radius);
    rows.nearLineOnEveryRow = dy != 0;
    if (dy != 0)
    {
        rows.centreAtAy = rows.ax;
        rows.centrePerRow = dx / dy;
        rows.halfWidth = std::abs(rows.radius * std::sqrt(length2) / dy);
    }
    rows.besideOnEveryRow = dx != 0;
    if (dx != 0)
    {
        const double reach = length2 / dx;
        rows.besideLoAtAy = rows.ax + std::min(0.0, reach);
        rows.besideHiAtAy = rows.ax + std::max(0.0, reach);
        rows.besidePerRow = -dy / dx;
    }
    return rows;
}

bool Stroke::Covers(int x, int y) const
{
    // Exact integer test; coordinates stay far below the range where the products overflow.
    const long long px = 2LL * x + 1;
    const long long py = 2LL * y + 1;
    const long long dx = m_bx - m_ax;
    const long long dy = m_by - m_ay;
    const long long vx = px - m_ax;
    const long long vy = py - m_ay;
    const long long r2 = m_radius * m_radius;
    const long long along = vx * dx + vy * dy;
    if (m_length2 == 0 || along <= 0)
        return vx * vx + vy * vy <= r2;
    if (along >= m_length2)
    {
        const long long wx = px - m_bx;
        const long long wy = py - m_by;
        return wx * wx + wy * wy <= r2;
    }
    const long long cross = vx * dy - vy * dx;
    return cross * cross <= r2 * m_length2;
}

PixelRect Stroke::Reach() const
{
    // Half the pen width beyond the end points, rounded outwards.
    const long long reach = m_penWidth / 2 + 1;
    const auto lo = [&](long long a, long long b)
    {
        return static_cast<int>(std::min(a, b) / 2 - reach);
    };
    const auto hi = [&](long long a, long long b)
    {
        return static_cast<int>(std::max(a, b) / 2 + reach + 1);
    };
    return {lo(m_ax, m_bx), lo(m_ay, m_by), hi(m_ax, m_bx), hi(m_ay, m_by)};
}

// The covered pixels of one row form one run, the stroke being convex: the union of the two
// caps and the band between them. Its ends are worked out in floating point; wherever a pixel
// centre lies too close to one to tell, the exact test decides, so the result is exact.
inline bool Stroke::SpanOnRow(int y, int &first, int &last) const
{
    const double py = 2.0 * y + 1;
    double lo = INFINITY;
    double hi = -INFINITY;
    BandOnRow(py, lo, hi);
    WidenByDisc(m_rows.ax, m_rows.ay, m_rows.radius, py, lo, hi);
    WidenByDisc(m_rows.bx, m_rows.by, m_rows.radius, py, lo, hi);
    if (lo > hi)
        return false;
    first = FirstCovered(lo, y);
    last = LastCovered(hi, y);
    return first <= last;
}

inline bool Stroke::BandOnRow(double py, double &lo, double &hi) const
{
    const RowGeometry &g = m_rows;
    const double vy = py - g.ay;
    // Whole numbers here, so these whole-row tests are exact.
    if (m_length2 == 0 || (!g.nearLineOnEveryRow && std::abs(vy) > g.radius))
        return false;
    const double along = vy * (g.by - g.ay);
    if (!g.besideOnEveryRow && (along < 0 || along > static_cast<double>(m_length2)))
        return false;
    double bandLo = -INFINITY;
    double bandHi = INFINITY;
    if (g.nearLineOnEveryRow)
    {
        const double centre = g.centreAtAy + vy * g.centrePerRow;
        bandLo = centre - g.halfWidth;
        bandHi = centre + g.halfWidth;
    }
    if (g.besideOnEveryRow)
    {
        bandLo = std::max(bandLo, g.besideLoAtAy + vy * g.besidePerRow);
        bandHi = std::min(bandHi, g.besideHiAtAy + vy * g.besidePerRow);
    }
    if (bandLo > bandHi)
        return false;
    lo = bandLo;
    hi = bandHi;
    return true;
}

// Pixel x has its centre at 2x + 1 in doubled units.
inline int Stroke::FirstCovered(double lo, int y) const
{
    const int x = CeilingOf((lo - 1) / 2);
    const double centre = 2.0 * x + 1;
    if (centre - lo >= Ambiguity && lo - (centre - 2) >= Ambiguity)
        return x;
    return FirstCoveredNear(x, y);
}

inline int Stroke::LastCovered(double hi, int y) const
{
    const int x = FloorOf((hi - 1) / 2);
    const double centre = 2.0 * x + 1;
    if (hi - centre >= Ambiguity && (centre + 2) - hi >= Ambiguity)
        return x;
    return LastCoveredNear(x, y);
}

// The estimate is off by less than a pixel: one of x - 1, x, x + 1 starts the run, if any.
int Stroke::FirstCoveredNear(int x, int y) const
{
    int first = x - 1;
    while (first <= x + 1 && !Covers(first, y))
        ++first;
    return first;
}

int Stroke::LastCoveredNear(int x, int y) const
{
    int last = x + 1;
    while (last >= x - 1 && !Covers(last, y))
        --last;
    return last;
}

PixelRect Stroke::Draw(const Raster &raster, PixelRect clip, Argb colour) const
{
    const PixelRect area = Intersected(Intersected(Reach(), clip), raster.Bounds());
    if (area.IsEmpty())
        return {};
    for (int y = area.top; y < area.bottom; ++y)
    {
        int first = 0;
        int last = 0;
        if (!SpanOnRow(y, first, last))
            continue;
        first = std::max(first, area.left);
        last = std::min(last, area.right - 1);
        if (first <= last)
            std::fill(raster.Row(y) + first, raster.Row(y) + last + 1, colour);
    }
    return area;
}

} // namespace guide
