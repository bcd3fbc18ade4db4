#include "NonWhiteRegion.h"

#include <vector>

namespace
{
constexpr QRgb White = 0xFFFFFFFFu;

QRegion RowRuns(const QImage &picture, int y)
{
    const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
    const int width = picture.width();
    std::vector<QRect> runs;
    for (int x = 0; x < width;)
    {
        if (row[x] == White)
        {
            ++x;
            continue;
        }
        const int start = x;
        while (x < width && row[x] != White)
            ++x;
        runs.emplace_back(start, y, x - start, 1);
    }
    // One row of separate runs is a single band, which is all setRects asks for.
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

// Pairwise, so that the rows' union costs n log n rather than n squared.
QRegion Union(std::vector<QRegion> regions)
{
    while (regions.size() > 1)
    {
        std::vector<QRegion> halved;
        for (std::size_t i = 0; i + 1 < regions.size(); i += 2)
            halved.push_back(regions[i].united(regions[i + 1]));
        if (regions.size() % 2 == 1)
            halved.push_back(regions.back());
        regions.swap(halved);
    }
    return regions.empty() ? QRegion() : regions.front();
}
} // namespace

QRegion NonWhiteRegion(const QImage &picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRegion> rows;
    for (int y = 0; y < pixels.height(); ++y)
    {
        QRegion row = RowRuns(pixels, y);
        if (!row.isEmpty())
            rows.push_back(std::move(row));
    }
    return Union(std::move(rows));
}
