#include "reading/RepeatedPixels.h"

#include <cmath>
#include <vector>

namespace reading
{

namespace
{
constexpr int kLargestRepeat = 16;
// Of the change between neighbours, the share that must fall on block edges: noise inside
// the camera's frame changes every camera pixel, and a repeated one never inside a block.
constexpr double kOnEdges = 0.995;
// Fewer differing neighbours than this say nothing (a flat, empty square).
constexpr int kEnoughChanges = 200;

// How much neighbours differ across each gap: gap i lies between i and i + 1 along the axis.
std::vector<double> ChangeAcrossGaps(const focus::FocusImage &image, bool alongX, int &changes)
{
    const int length = alongX ? image.width : image.height;
    const int across = alongX ? image.height : image.width;
    std::vector<double> change(static_cast<std::size_t>(std::max(0, length - 1)), 0.0);
    for (int i = 0; i + 1 < length; ++i)
        for (int j = 0; j < across; ++j)
        {
            const int x0 = alongX ? i : j, y0 = alongX ? j : i;
            const int x1 = alongX ? i + 1 : j, y1 = alongX ? j : i + 1;
            if (image.ignored(x0, y0) || image.ignored(x1, y1))
                continue;
            const double d = std::abs(double(image.at(x1, y1)) - double(image.at(x0, y0)));
            if (d > 0.0)
            {
                change[static_cast<std::size_t>(i)] += d;
                ++changes;
            }
        }
    return change;
}

// Whether all but a sliver of the change lies on every n-th gap, at some phase.
bool RepeatsEvery(const std::vector<double> &change, int n)
{
    double total = 0.0;
    std::vector<double> byPhase(static_cast<std::size_t>(n), 0.0);
    for (std::size_t i = 0; i < change.size(); ++i)
    {
        total += change[i];
        byPhase[i % static_cast<std::size_t>(n)] += change[i];
    }
    if (total <= 0.0)
        return false;
    for (const double share : byPhase)
        if (share >= kOnEdges * total)
            return true;
    return false;
}

std::optional<int> RepeatAlong(const focus::FocusImage &image, bool alongX)
{
    int changes = 0;
    const std::vector<double> change = ChangeAcrossGaps(image, alongX, changes);
    if (changes < kEnoughChanges)
        return std::nullopt;
    // The largest n that fits: the change of a view at 400 % also lies on every second gap,
    // but not on every eighth. At least three blocks must be seen.
    for (int n = std::min<int>(kLargestRepeat, static_cast<int>(change.size()) / 3); n >= 2; --n)
        if (RepeatsEvery(change, n))
            return n;
    return std::nullopt;
}
} // namespace

std::optional<int> RepeatedPixels(const focus::FocusImage &image)
{
    const std::optional<int> x = RepeatAlong(image, true);
    if (!x || RepeatAlong(image, false) != x)
        return std::nullopt;
    return x;
}

} // namespace reading
