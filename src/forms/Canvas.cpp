#include "Canvas.h"

#include "SystemColours.h"
#include "guide/Stroke.h"

#include <vector>

namespace
{
// The first pixel from x on (before end) that is not the key; most of a row is the key, so
// four pixels are checked at a time.
int SkipKey(const Argb *pixels, int x, int end, Argb key)
{
    while (x + 4 <= end && ((pixels[x] ^ key) | (pixels[x + 1] ^ key) | (pixels[x + 2] ^ key) |
                            (pixels[x + 3] ^ key)) == 0)
        x += 4;
    while (x < end && pixels[x] == key)
        ++x;
    return x;
}
} // namespace

TCanvas::TCanvas(std::function<QSize()> sizeSource) : m_sizeSource(std::move(sizeSource)) {}

guide::Raster TCanvas::Surface()
{
    const QSize size = m_sizeSource();
    if (m_image.size() != size)
    {
        m_image = QImage(size, QImage::Format_RGB32);
        m_image.fill(m_background);
        m_ink = {};
        Changed({0, 0, size.width(), size.height()});
    }
    return {reinterpret_cast<Argb *>(m_image.bits()), m_image.width(), m_image.height(),
            m_image.bytesPerLine() / static_cast<qsizetype>(sizeof(Argb))};
}

void TCanvas::Changed(const guide::PixelRect &rect)
{
    m_changed = guide::United(m_changed, rect);
}

void TCanvas::Clear()
{
    const guide::Raster raster = Surface();
    const Argb colour = ColourToArgb(Brush.Color);
    const guide::PixelRect area = colour == m_background ? m_ink : raster.Bounds();
    guide::FillRect(raster, area, colour);
    Changed(guide::Intersected(area, raster.Bounds()));
    m_background = colour;
    m_ink = {};
}

void TCanvas::MoveTo(int X, int Y)
{
    m_penPosition = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    const guide::Raster raster = Surface();
    const guide::Stroke stroke(m_penPosition, {X, Y}, Pen.Width);
    const guide::PixelRect drawn = stroke.Draw(raster, raster.Bounds(), ColourToArgb(Pen.Color));
    m_ink = guide::United(m_ink, drawn);
    Changed(drawn);
    m_penPosition = {X, Y};
}

const QImage &TCanvas::Image()
{
    Surface();
    return m_image;
}

QRect TCanvas::TakeChangedRect()
{
    const guide::PixelRect r = m_changed;
    m_changed = {};
    return r.IsEmpty() ? QRect() : QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QRegion TCanvas::RegionOtherThan(Argb key)
{
    const guide::Raster raster = Surface();
    const Argb keyPixel = key | 0xFF000000u;
    // Outside the ink the surface is uniform: all of it or none of it is keyed out.
    QRegion region;
    if (m_background != keyPixel)
        region = QRegion(0, 0, raster.width, raster.height);

    const guide::PixelRect scan = guide::Intersected(m_ink, raster.Bounds());
    std::vector<QRect> rects;
    std::vector<QRect> previousRow;
    std::vector<QRect> row;
    // Runs of one row make one band; a row whose runs repeat the row above extends it.
    for (int y = scan.top; y < scan.bottom; ++y)
    {
        row.clear();
        const Argb *pixels = raster.Row(y);
        for (int x = SkipKey(pixels, scan.left, scan.right, keyPixel); x < scan.right;
             x = SkipKey(pixels, x, scan.right, keyPixel))
        {
            const int start = x;
            while (x < scan.right && pixels[x] != keyPixel)
                ++x;
            row.emplace_back(start, y, x - start, 1);
        }
        const bool sameAsAbove = !row.empty() && row.size() == previousRow.size() &&
                                 std::equal(row.begin(), row.end(), previousRow.begin(),
                                            [](const QRect &a, const QRect &b) {
                                                return a.left() == b.left() &&
                                                       a.width() == b.width() &&
                                                       b.bottom() + 1 == a.top();
                                            });
        if (sameAsAbove)
        {
            for (std::size_t i = 0; i < row.size(); ++i)
                rects[rects.size() - row.size() + i].setBottom(y);
            for (QRect &r : previousRow)
                r.setBottom(y);
            continue;
        }
        rects.insert(rects.end(), row.begin(), row.end());
        previousRow = row;
    }
    QRegion ink;
    ink.setRects(rects.data(), static_cast<int>(rects.size()));
    if (region.isEmpty())
        return ink;
    // A non-key background is rare (never in the overlay): subtract the keyed ink pixels.
    const QRegion scanRect(scan.left, scan.top, scan.right - scan.left, scan.bottom - scan.top);
    return region.subtracted(scanRect).united(ink);
}

TCanvas::Drawing::Drawing(TCanvas &canvas) : m_canvas(canvas)
{
    ++m_canvas.m_drawingDepth;
}

TCanvas::Drawing::~Drawing()
{
    if (--m_canvas.m_drawingDepth == 0 && m_canvas.onDrawingEnded)
        m_canvas.onDrawingEnded();
}
