#include "reading/ClearPlacement.h"

#include <limits>

namespace reading
{

namespace
{
long long Overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

QList<QPoint> Candidates(const QSize &size, const QRect &available, int margin)
{
    const int left = available.left() + margin;
    const int top = available.top() + margin;
    const int right = available.right() + 1 - margin - size.width();
    const int bottom = available.bottom() + 1 - margin - size.height();
    const int middle = available.top() + (available.height() - size.height()) / 2;
    return {{left, top},     {right, top},   {left, bottom},
            {right, bottom}, {left, middle}, {right, middle}};
}
} // namespace

QPoint PlaceClear(const QSize &frameSize, const QRect &available, const QRect &mustStayClear,
                  const QRect &betterClear, const QList<QRect> &taken, int margin)
{
    QPoint best;
    long long bestCost = std::numeric_limits<long long>::max();
    for (const QPoint &corner : Candidates(frameSize, available, margin))
    {
        const QRect place(corner, frameSize);
        // Covering what is always read costs most; hiding another of our windows next; covering
        // what the reading may grow to, least.
        long long cost = 1'000'000 * Overlap(place, mustStayClear) + Overlap(place, betterClear);
        for (const QRect &other : taken)
            cost += 1'000 * Overlap(place, other);
        if (cost < bestCost)
        {
            best = corner;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace reading
