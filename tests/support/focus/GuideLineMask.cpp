/*
 * Marks the pixels under a straight line and its short crossbar in a frame's ignore mask, treating
 * both strokes as segments and measuring from pixel centres.
 */
#include "support/focus/GuideLineMask.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace focustest
{

namespace
{
// Distance from p to the segment centre +- halfLength (ux, uy).
double DistanceToSegment(double px, double py, focus::ImagePoint centre, double ux, double uy,
                         double halfLength)
{
    const double dx = px - centre.x, dy = py - centre.y;
    // Clamping makes this the distance to a segment, not an endless line: past either end the
    // nearest point is the end itself, which rounds the caps.
    const double along = std::clamp(dx * ux + dy * uy, -halfLength, halfLength);
    return std::hypot(dx - along * ux, dy - along * uy);
}
} // namespace

void MaskGuideLine(focus::FocusImage &frame, const GuideLine &line)
{
    // A mask that already exists is only added to, so several lines can be flagged in turn.
    if (frame.ignore.empty())
        frame.ignore.assign(frame.pixels.size(), 0);
    const double phi = line.phi * std::numbers::pi / 180.0;
    const double ux = std::cos(phi), uy = std::sin(phi);
    // The diagonal is long enough to reach every corner from a centre inside the frame.
    const double halfLength =
        line.halfLength > 0.0 ? line.halfLength : std::hypot(frame.width, frame.height);
    const double radius = line.width / 2.0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const double px = x + 0.5, py = y + 0.5;
            if (DistanceToSegment(px, py, line.centre, ux, uy, halfLength) <= radius ||
                DistanceToSegment(px, py, line.centre, -uy, ux, line.barHalfLength) <= radius)
                frame.ignore[static_cast<std::size_t>(y) * frame.width + x] = 1;
        }
}

} // namespace focustest
