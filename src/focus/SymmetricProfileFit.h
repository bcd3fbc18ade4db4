#pragma once

#include <vector>

namespace focus
{

// One visible pixel of a spike's cross-profile: its centre's offset across the strip and its
// value less the sky.
struct CrossSample
{
    double offset = 0.0;
    double value = 0.0;
};

struct SymmetricCentre
{
    bool ok = false;
    double centre = 0.0;
    double variance = 0.0;
    // The fitted profile: even cubic B-spline coefficients on knots this far apart.
    std::vector<double> coefficients;
    double knotSpacing = 1.0;
    // The residuals beyond the profile's shoulders, the far side's less the near side's: zero
    // but for noise when the profile is symmetric, so summed over a spike it shows a lopsided
    // profile that this centre would misplace.
    double tailImbalance = 0.0;

    // The fitted profile's value at an offset across the strip.
    double profileAt(double offset) const;
};

// Where a cross-profile with a hole in it is centred: the place c about which one smooth
// symmetric profile best fits the visible pixels on both sides. The profile is an even cubic
// spline in (offset - c) with free coefficients, so any symmetric shape fits and only pixels
// whose mirror image is visible too say anything about c; a hidden stretch of the profile just
// leaves its coefficients unconstrained. A square pixel seen across a straight spike at any
// angle averages the profile over a symmetric footprint, so pixel values keep the symmetry.
// The variance comes from the residuals (never below the pixel noise) and the curvature of
// their sum in c.
class SymmetricProfileFit
{
  public:
    SymmetricProfileFit(std::vector<CrossSample> samples, double halfWidth, double pixelNoise);

    SymmetricCentre fit() const;

  private:
    double squaredResidual(double centre, std::vector<double> *residuals = nullptr,
                           std::vector<double> *coefficients = nullptr) const;
    bool coarseMinimum(double &centre, double &value) const;
    bool refineMinimum(double &centre, double value, double &curvature) const;
    bool flanksSeen(double centre) const;
    double tailImbalance(double centre, const std::vector<double> &residuals) const;
    bool bothSidesSeen(const SymmetricCentre &fitted) const;
    int basisCount() const;

    std::vector<CrossSample> samples_;
    double halfWidth_;
    double noise_;
    double profileSigma_; // what the window's half-width implies
    double knotSpacing_;
    double searchReach_;
};

} // namespace focus
