#include "autofocus/FocusLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace autofocus
{

double FittedFocusLine::slopeSignificance() const
{
    if (pxPerStepSigma <= 0.0)
        return std::numeric_limits<double>::infinity();
    return std::abs(pxPerStep) / pxPerStepSigma;
}

double FocusLine::uncertainty(const FocusPoint &point)
{
    const double scale = ScaleShare * point.focusErrorPx;
    return std::sqrt(point.sigmaPx * point.sigmaPx + SigmaFloorPx * SigmaFloorPx + scale * scale);
}

std::optional<FittedFocusLine> FocusLine::fit() const
{
    double sw = 0.0, swp = 0.0, swe = 0.0;
    for (const FocusPoint &p : points_)
    {
        const double s = uncertainty(p);
        const double w = 1.0 / (s * s);
        sw += w;
        swp += w * p.position;
        swe += w * p.focusErrorPx;
    }
    if (points_.size() < 2 || sw <= 0.0)
        return std::nullopt;
    // About the weighted centre, where intercept and slope are uncorrelated.
    const double centre = swp / sw, meanE = swe / sw;
    double spp = 0.0, spe = 0.0;
    for (const FocusPoint &p : points_)
    {
        const double s = uncertainty(p);
        const double w = 1.0 / (s * s);
        spp += w * (p.position - centre) * (p.position - centre);
        spe += w * (p.position - centre) * p.focusErrorPx;
    }
    if (spp <= 0.0)
        return std::nullopt;
    FittedFocusLine line;
    line.pxPerStep = spe / spp;
    line.pxPerStepSigma = std::sqrt(1.0 / spp);
    if (line.pxPerStep == 0.0)
    {
        line.zeroPosition = std::numeric_limits<double>::infinity();
        line.zeroSigma = std::numeric_limits<double>::infinity();
        return line;
    }
    line.zeroPosition = centre - meanE / line.pxPerStep;
    const double distance = line.zeroPosition - centre;
    const double varE = 1.0 / sw + distance * distance / spp;
    line.zeroSigma = std::sqrt(varE) / std::abs(line.pxPerStep);
    return line;
}

double FocusLine::sigmaAt(double position) const
{
    double sw = 0.0, swp = 0.0;
    for (const FocusPoint &p : points_)
    {
        const double s = uncertainty(p);
        sw += 1.0 / (s * s);
        swp += p.position / (s * s);
    }
    double spp = 0.0;
    for (const FocusPoint &p : points_)
    {
        const double s = uncertainty(p);
        spp += (p.position - swp / sw) * (p.position - swp / sw) / (s * s);
    }
    if (points_.size() < 2 || spp <= 0.0)
        return std::numeric_limits<double>::infinity();
    const double distance = position - swp / sw;
    return std::sqrt(1.0 / sw + distance * distance / spp);
}

double FocusLine::worstDeviation(const FittedFocusLine &line) const
{
    double worst = 0.0;
    for (const FocusPoint &p : points_)
        worst = std::max(worst,
                         std::abs(p.focusErrorPx - line.focusErrorAt(p.position)) / uncertainty(p));
    return worst;
}

} // namespace autofocus
