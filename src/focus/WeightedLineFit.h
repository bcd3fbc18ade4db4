#pragma once

#include <vector>

namespace focus
{

// One measured position across a spike: at distance t along the current line estimate, the
// spike's centroid sits `offset` pixels off it, with this variance.
struct ProfileSample
{
    double t = 0.0;
    double offset = 0.0;
    double variance = 0.0;
};

// offset = intercept + slope * (t - centre), weighted by the inverse variances, with samples
// more than four robust sigmas off the line left out (a hot pixel, a star on the spike).
// The variances of intercept and slope are scaled by the residuals' reduced chi-square, so
// they come from the data rather than from the noise model alone; with t measured from the
// weighted centre the two are uncorrelated.
struct LineFitResult
{
    bool ok = false;
    double centre = 0.0;
    double intercept = 0.0;
    double slope = 0.0;
    double interceptVariance = 0.0;
    double slopeVariance = 0.0;
    int used = 0;
};

LineFitResult FitLine(const std::vector<ProfileSample> &samples);

} // namespace focus
