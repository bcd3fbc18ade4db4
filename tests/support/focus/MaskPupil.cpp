#include "MaskPupil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace focustest
{
namespace
{
constexpr double Degree = std::numbers::pi / 180.0;
constexpr int Central = 0;
constexpr int QuarterMinus = 1; // a < 0, slits at -theta
constexpr int QuarterPlus = 2;  // a >= 0, slits at +theta

// Centroid's distance from the centre of an annular sector of half-angle alpha between
// radii eps and 1.
double SectorCentroidDistance(double alpha, double eps)
{
    const double radial = eps > 0.0 ? (1.0 - eps * eps * eps) / (1.0 - eps * eps) : 1.0;
    return 2.0 / 3.0 * std::sin(alpha) / alpha * radial;
}
} // namespace

MaskPupil::MaskPupil(const MaskGeometry &geometry)
    : geometry_(geometry), cosRot_(std::cos(geometry.rotation * Degree)),
      sinRot_(std::sin(geometry.rotation * Degree)), period_(2.0 / geometry.slitPeriods)
{
    const double spikeInMask[3] = {0.0, -geometry.theta, geometry.theta};
    // Where each share's middle lies in the mask's frame, and how wide it is.
    const double centreAngle[3] = {90.0, -135.0, -45.0};
    const double halfAngle[3] = {std::numbers::pi / 2, std::numbers::pi / 4, std::numbers::pi / 4};
    const double eps = geometry.obstruction;
    for (int k = 0; k < 3; ++k)
    {
        slitDirection_[k][0] = std::cos(spikeInMask[k] * Degree);
        slitDirection_[k][1] = std::sin(spikeInMask[k] * Degree);
        const double rho = SectorCentroidDistance(halfAngle[k], eps);
        const double angle = (centreAngle[k] + geometry.rotation) * Degree;
        subs_[k].spikeAngle = spikeInMask[k] + geometry.rotation;
        subs_[k].centroid[0] = rho * std::cos(angle);
        subs_[k].centroid[1] = rho * std::sin(angle);
    }
}

MaskPupil::Local MaskPupil::toMask(double ux, double uy) const
{
    return {ux * cosRot_ + uy * sinRot_, -ux * sinRot_ + uy * cosRot_};
}

int MaskPupil::regionOf(const Local &p) const
{
    if (p.b >= 0.0)
        return Central;
    return p.a < 0.0 ? QuarterMinus : QuarterPlus;
}

// Position across the region's slits in periods, shifted so that a slit is centred on the
// pupil's centre line and the open part of each period is [0, duty).
double MaskPupil::gratingPhase(int region, const Local &p) const
{
    const double s = (slitDirection_[region][0] * p.a + slitDirection_[region][1] * p.b) / period_;
    const double shifted = s + geometry_.slitDuty / 2.0;
    return shifted - std::floor(shifted);
}

bool MaskPupil::open(double ux, double uy) const
{
    const Local p = toMask(ux, uy);
    const double r2 = p.a * p.a + p.b * p.b;
    const double eps = geometry_.obstruction;
    if (r2 > 1.0 || r2 < eps * eps)
        return false;
    return gratingPhase(regionOf(p), p) < geometry_.slitDuty;
}

double MaskPupil::distanceToEdge(const Local &p, double radius) const
{
    double d = std::abs(1.0 - radius);
    if (geometry_.obstruction > 0.0)
        d = std::min(d, std::abs(radius - geometry_.obstruction));
    d = std::min(d, std::abs(p.b));
    if (p.b < 0.0)
        d = std::min(d, std::abs(p.a));
    const double f = gratingPhase(regionOf(p), p);
    const double slitEdge = std::min({f, std::abs(f - geometry_.slitDuty), 1.0 - f});
    return std::min(d, slitEdge * period_);
}

float MaskPupil::coverage(double ux, double uy, double side) const
{
    const Local p = toMask(ux, uy);
    const double radius = std::hypot(p.a, p.b);
    const double margin = side * 0.75; // beyond half the square's diagonal
    if (radius > 1.0 + margin)
        return 0.0f;
    if (distanceToEdge(p, radius) > margin)
        return open(ux, uy) ? 1.0f : 0.0f;
    // Near an edge: the open share of a 6 x 6 grid of points over the square.
    constexpr int Sub = 6;
    int inside = 0;
    for (int j = 0; j < Sub; ++j)
        for (int i = 0; i < Sub; ++i)
            inside +=
                open(ux + side * ((i + 0.5) / Sub - 0.5), uy + side * ((j + 0.5) / Sub - 0.5));
    return static_cast<float>(inside) / (Sub * Sub);
}

} // namespace focustest
