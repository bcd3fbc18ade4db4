/*
 * Maps logical rectangles, regions and images onto device pixels by whole-number edges, so no
 * colours are blended. The region and image functions both build on the rectangle one, which makes
 * their results line up.
 */
#include "DevicePixels.h"

#include <vector>

QRect ToDevice(const QRect &logical, const guide::PixelScale &scale)
{
    const int left = scale.ToDevice(logical.left());
    const int top = scale.ToDevice(logical.top());
    // The far edge is scaled and the size taken from the difference, so rectangles that touch
    // still touch afterwards. At factor 2, left 3 and width 2 give edges 6 and 10, hence width 4.
    return {left, top, scale.ToDevice(logical.left() + logical.width()) - left,
            scale.ToDevice(logical.top() + logical.height()) - top};
}

QRegion ToDevice(const QRegion &logical, const guide::PixelScale &scale)
{
    if (scale.Factor() < 1)
    {
        // Shrinking may merge neighbouring pixels; let QRegion sort that out.
        QRegion device;
        for (const QRect &r : logical)
            device += ToDevice(r, scale);
        return device;
    }
    // Growing keeps every gap and every band of the original, so the rectangles stay valid.
    std::vector<QRect> rects;
    rects.reserve(static_cast<std::size_t>(logical.rectCount()));
    for (const QRect &r : logical)
    {
        const QRect mapped = ToDevice(r, scale);
        if (!mapped.isEmpty())
            rects.push_back(mapped);
    }
    QRegion device;
    // setRects needs sorted rectangles that don't overlap, an order kept from the loop over
    // logical.
    device.setRects(rects.data(), static_cast<int>(rects.size()));
    return device;
}

void MagnifyInto(QImage &device, const QImage &source, const QRect &logical,
                 const guide::PixelScale &scale)
{
    const QSize size(scale.ToDevice(source.width()), scale.ToDevice(source.height()));
    // While size and format match, device keeps its earlier pixels and only the area below is
    // rewritten.
    if (device.size() != size || device.format() != source.format())
        device = QImage(size, source.format());
    const QRect area = ToDevice(logical.intersected(source.rect()), scale);
    std::vector<int> column(static_cast<std::size_t>(std::max(area.width(), 0)));
    // The source column of each device column is worked out once and reused for every row.
    for (int x = 0; x < area.width(); ++x)
        column[static_cast<std::size_t>(x)] = scale.ToLogical(area.left() + x);
    for (int y = area.top(); y <= area.bottom(); ++y)
    {
        // Reading pixels as QRgb requires a format of 32 bits per pixel.
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(scale.ToLogical(y)));
        auto *to = reinterpret_cast<QRgb *>(device.scanLine(y)) + area.left();
        for (std::size_t x = 0; x < column.size(); ++x)
            to[x] = from[column[x]];
    }
}
