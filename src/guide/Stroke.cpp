#include "Stroke.h"

#include <cmath>

namespace guide
{

Stroke::Stroke(Point from, Point to, int penWidth)
    : m_ax(2LL * from.x), m_ay(2LL * from.y), m_bx(2LL * to.x), m_by(2LL * to.y),
      m_radius(std::max(penWidth, 1)), m_penWidth(std::max(penWidth, 1))
{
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
    const long long length2 = dx * dx + dy * dy;
    const long long along = vx * dx + vy * dy;
    if (length2 == 0 || along <= 0)
        return vx * vx + vy * vy <= r2;
    if (along >= length2)
    {
        const long long wx = px - m_bx;
        const long long wy = py - m_by;
        return wx * wx + wy * wy <= r2;
    }
    const long long cross = vx * dy - vy * dx;
    return cross * cross <= r2 * length2;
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

// The covered pixels of one row form one run, the stroke being convex. A floating-point
// estimate of the run is corrected with the exact test, so the result is exact.
bool Stroke::SpanOnRow(int y, int &first, int &last) const
{
    const double py = 2.0 * y + 1;
    const double r = static_cast<double>(m_radius) + 1e-6;
    double lo = INFINITY;
    double hi = -INFINITY;
    const auto takeDisc = [&](double cx, double cy)
    {
        const double h = r * r - (py - cy) * (py - cy);
        if (h >= 0)
        {
            lo = std::min(lo, cx - std::sqrt(h));
            hi = std::max(hi, cx + std::sqrt(h));
        }
    };
    takeDisc(static_cast<double>(m_ax), static_cast<double>(m_ay));
    takeDisc(static_cast<double>(m_bx), static_cast<double>(m_by));

    // The band between the caps: |cross| <= r |d| and 0 <= along <= |d|^2, both linear in x.
    const double dx = static_cast<double>(m_bx - m_ax);
    const double dy = static_cast<double>(m_by - m_ay);
    const double length2 = dx * dx + dy * dy;
    if (length2 > 0)
    {
        double bandLo = -INFINITY;
        double bandHi = INFINITY;
        const auto limit = [&](double slope, double offset, double min, double max)
        {
            // min <= slope * x + offset <= max
            if (slope == 0)
            {
                if (offset < min || offset > max)
                    bandLo = INFINITY;
                return;
            }
            double a = (min - offset) / slope;
            double b = (max - offset) / slope;
            if (a > b)
                std::swap(a, b);
            bandLo = std::max(bandLo, a);
            bandHi = std::min(bandHi, b);
        };
        const double ax = static_cast<double>(m_ax);
        const double vy = py - static_cast<double>(m_ay);
        const double width = r * std::sqrt(length2);
        limit(dy, -ax * dy - vy * dx, -width, width);
        limit(dx, -ax * dx + vy * dy, -1e-6, length2 + 1e-6);
        if (bandLo <= bandHi)
        {
            lo = std::min(lo, bandLo);
            hi = std::max(hi, bandHi);
        }
    }
    if (lo > hi)
        return false;

    // Pixel x has its centre at 2x + 1 in doubled units.
    first = static_cast<int>(std::floor((lo - 1) / 2)) - 1;
    last = static_cast<int>(std::ceil((hi - 1) / 2)) + 1;
    while (first <= last && !Covers(first, y))
        ++first;
    while (last >= first && !Covers(last, y))
        --last;
    return first <= last;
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
