#include "Canvas.h"

#include "SystemColours.h"
#include "guide/Stroke.h"

#include <QPainter>
#include <cstring>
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

QRect ToQRect(const guide::PixelRect &r)
{
    return r.IsEmpty() ? QRect() : QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

guide::PixelRect Moved(const guide::PixelRect &r, int dx, int dy)
{
    return r.IsEmpty() ? r : guide::PixelRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A quarter of the size more on each side, and at least 32 pixels.
guide::PixelRect WithRoomAround(const guide::PixelRect &r)
{
    const int x = std::max(32, (r.right - r.left) / 4);
    const int y = std::max(32, (r.bottom - r.top) / 4);
    return {r.left - x, r.top - y, r.right + x, r.bottom + y};
}

guide::Raster RasterOf(QImage &image)
{
    return {reinterpret_cast<Argb *>(image.bits()), image.width(), image.height(),
            image.bytesPerLine() / static_cast<qsizetype>(sizeof(Argb))};
}
} // namespace

TCanvas::TCanvas(std::function<QSize()> sizeSource)
    : m_sizeSource(std::move(sizeSource)), m_size(0, 0)
{
}

guide::PixelRect TCanvas::Bounds()
{
    const QSize size = m_sizeSource();
    if (size != m_size)
    {
        m_size = size;
        m_heldPixels = QImage();
        m_held = {};
        m_ink = {};
        Changed({0, 0, size.width(), size.height()});
    }
    return {0, 0, m_size.width(), m_size.height()};
}

guide::Raster TCanvas::Held()
{
    return RasterOf(m_heldPixels);
}

guide::Raster TCanvas::HeldCovering(const guide::PixelRect &area)
{
    if (guide::United(m_held, area) == m_held)
        return Held();
    // Grown with room to spare, so that a drawing that creeps outwards step by step (a guide
    // turning, a circle growing) does not make it grow on every step.
    const guide::PixelRect wanted = guide::Intersected(WithRoomAround(guide::United(m_held, area)),
                                                       {0, 0, m_size.width(), m_size.height()});
    QImage grown(wanted.right - wanted.left, wanted.bottom - wanted.top, QImage::Format_RGB32);
    grown.fill(m_background);
    const guide::Raster from = Held();
    const guide::Raster to = RasterOf(grown);
    const int dx = m_held.left - wanted.left;
    const int dy = m_held.top - wanted.top;
    for (int y = 0; y < from.height; ++y)
        std::memcpy(to.Row(y + dy) + dx, from.Row(y),
                    sizeof(Argb) * static_cast<size_t>(from.width));
    m_heldPixels = grown;
    m_held = wanted;
    return Held();
}

QColor TCanvas::BackgroundColour() const
{
    return QColor::fromRgb(m_background);
}

void TCanvas::Changed(const guide::PixelRect &rect)
{
    m_changed = guide::United(m_changed, rect);
}

void TCanvas::Clear()
{
    const guide::PixelRect bounds = Bounds();
    const Argb colour = ColourToArgb(Brush.Color);
    // In the background colour only the ink needs clearing; in another, everything.
    const guide::PixelRect area = colour == m_background ? m_ink : bounds;
    guide::FillRect(Held(), Moved(guide::Intersected(area, m_held), -m_held.left, -m_held.top),
                    colour);
    Changed(guide::Intersected(area, bounds));
    m_background = colour;
    m_ink = {};
}

void TCanvas::MoveTo(int X, int Y)
{
    m_penPosition = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    const guide::Point to{X, Y};
    const guide::PixelRect reach =
        guide::Intersected(guide::Stroke(m_penPosition, to, Pen.Width).Reach(), Bounds());
    if (!reach.IsEmpty())
    {
        const guide::Raster held = HeldCovering(reach);
        const guide::Point corner{m_held.left, m_held.top};
        const guide::Stroke stroke({m_penPosition.x - corner.x, m_penPosition.y - corner.y},
                                   {X - corner.x, Y - corner.y}, Pen.Width);
        const guide::PixelRect drawn =
            Moved(stroke.Draw(held, held.Bounds(), ColourToArgb(Pen.Color)), corner.x, corner.y);
        m_ink = guide::United(m_ink, drawn);
        Changed(drawn);
    }
    m_penPosition = to;
}

QImage TCanvas::Image()
{
    QImage picture;
    CopyInto(picture, QRect(QPoint(0, 0), m_sizeSource()));
    return picture;
}

void TCanvas::CopyInto(QImage &target, const QRect &rect)
{
    const guide::PixelRect bounds = Bounds();
    guide::PixelRect area =
        guide::Intersected({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, bounds);
    if (target.size() != m_size || target.format() != QImage::Format_RGB32)
    {
        target = QImage(m_size, QImage::Format_RGB32);
        area = bounds;
    }
    const guide::Raster to = RasterOf(target);
    guide::FillRect(to, area, m_background);
    const guide::PixelRect held = guide::Intersected(area, m_held);
    const guide::Raster from = Held();
    for (int y = held.top; y < held.bottom; ++y)
        std::memcpy(to.Row(y) + held.left, from.Row(y - m_held.top) + (held.left - m_held.left),
                    sizeof(Argb) * static_cast<size_t>(held.right - held.left));
}

void TCanvas::PaintOn(QPainter &painter, const QRect &rect)
{
    const guide::PixelRect area = guide::Intersected(
        {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, Bounds());
    if (area.IsEmpty())
        return;
    const guide::PixelRect held = guide::Intersected(area, m_held);
    for (const QRect &around : QRegion(ToQRect(area)).subtracted(QRegion(ToQRect(held))))
        painter.fillRect(around, BackgroundColour());
    if (!held.IsEmpty())
        painter.drawImage(QPoint(held.left, held.top), m_heldPixels,
                          ToQRect(Moved(held, -m_held.left, -m_held.top)));
}

QRect TCanvas::TakeChangedRect()
{
    const guide::PixelRect r = m_changed;
    m_changed = {};
    return ToQRect(r);
}

QRegion TCanvas::RegionOtherThan(Argb key)
{
    const guide::PixelRect bounds = Bounds();
    const Argb keyPixel = key | 0xFF000000u;
    // Outside the ink the picture is uniform: all of it or none of it is keyed out.
    QRegion region;
    if (m_background != keyPixel)
        region = QRegion(0, 0, bounds.right, bounds.bottom);

    const guide::PixelRect scan = guide::Intersected(m_ink, bounds);
    const guide::Raster held = Held();
    // Scanned in held pixels' places: x + m_held.left and y + m_held.top on the picture.
    const int left = scan.left - m_held.left;
    const int right = scan.right - m_held.left;
    std::vector<QRect> rects;
    std::vector<QRect> previousRow;
    std::vector<QRect> row;
    // Runs of one row make one band; a row whose runs repeat the row above extends it.
    for (int y = scan.top; y < scan.bottom; ++y)
    {
        row.clear();
        const Argb *pixels = held.Row(y - m_held.top);
        for (int x = SkipKey(pixels, left, right, keyPixel); x < right;
             x = SkipKey(pixels, x, right, keyPixel))
        {
            const int start = x;
            while (x < right && pixels[x] != keyPixel)
                ++x;
            row.emplace_back(start + m_held.left, y, x - start, 1);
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
