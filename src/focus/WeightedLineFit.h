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
    // The kept residuals' chi-square over its degrees of freedom, against the samples' own
    // variances: near 1 where the pieces scatter as their noise says.
    double reducedChiSquare = 0.0;
    // The kept residuals in the order of t, as normalised residuals: the mean square of the
    // differences of neighbours over twice the mean square (von Neumann's ratio). Near 1 when
    // they scatter independently, whatever the noise's size; well under 1 when they follow a
    // shape (a curve, a ring, a line that is not straight). 1 with fewer than 8 samples.
    double neighbourRatio = 1.0;
};

LineFitResult FitLine(const std::vector<ProfileSample> &samples);

} // namespace focus
