#include "focus/SymmetricProfileFit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace focus
{

namespace
{
// Knots this many profile sigmas apart: close enough to follow a Gaussian within a percent,
// far enough apart that the spline cannot wiggle between the pixels of one side and their
// mirror images on the other (they interleave at about half a pixel on a square-on spike).
constexpr double KnotSigmas = 0.8;
constexpr double SmallestKnotSpacing = 0.8;
// The grid's step is well inside the profile's width, over which the sum of squares changes;
// two parabolas through steps about its best then find the minimum.
constexpr double GridStep = 0.4;
constexpr double ParabolaSteps[] = {0.2, 0.05};
// Pixels on each side of the centre, on the profile's flanks, needed to pair them up.
constexpr int SmallestFlankCount = 3;
// What the pixels on the weaker side must tell about the centre (the sum of the profile's
// squared slope over them) against the stronger side. A hole over one whole flank leaves the
// other flank nothing to be matched with: a narrow spike under the line just off its middle was
// read 0.3 to 0.5 px off, with a sigma of 0.01 to 0.02, before this check.
constexpr double SmallestSideShare = 0.1;

double CubicBSpline(double s)
{
    s = std::abs(s);
    if (s < 1.0)
        return 2.0 / 3.0 - s * s + 0.5 * s * s * s;
    if (s < 2.0)
        return (2.0 - s) * (2.0 - s) * (2.0 - s) / 6.0;
    return 0.0;
}

// The k-th even basis function at u = |offset - centre| / spacing.
double EvenBasis(int k, double u)
{
    return CubicBSpline(u - k) + (k > 0 ? CubicBSpline(u + k) : 0.0);
}

// Solves the symmetric positive definite system in place (Cholesky); false if singular.
bool SolveInPlace(std::vector<double> &a, std::vector<double> &b, int n)
{
    for (int j = 0; j < n; ++j)
    {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        if (!(d > 0.0))
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int i = j + 1; i < n; ++i)
        {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i)
    {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}
} // namespace

SymmetricProfileFit::SymmetricProfileFit(std::vector<CrossSample> samples, double halfWidth,
                                         double pixelNoise)
    : samples_(std::move(samples)), halfWidth_(halfWidth), noise_(pixelNoise)
{
    profileSigma_ = std::max(1.0, (halfWidth - 1.0) / 3.0);
    knotSpacing_ = std::max(SmallestKnotSpacing, KnotSigmas * profileSigma_);
    searchReach_ = 0.6 * halfWidth;
}

int SymmetricProfileFit::basisCount() const
{
    return int(std::ceil((halfWidth_ + searchReach_ + GridStep) / knotSpacing_)) + 2;
}

double SymmetricCentre::profileAt(double offset) const
{
    const double u = std::abs(offset - centre) / knotSpacing;
    const int p = int(coefficients.size());
    double value = 0.0;
    for (int k = std::max(0, int(std::floor(u)) - 1); k <= std::min(p - 1, int(std::floor(u)) + 2);
         ++k)
        value += coefficients[static_cast<std::size_t>(k)] * EvenBasis(k, u);
    return value;
}

double SymmetricProfileFit::squaredResidual(double centre, std::vector<double> *residuals,
                                            std::vector<double> *coefficients) const
{
    const int p = basisCount();
    std::vector<double> a(static_cast<std::size_t>(p * p), 0.0), b(static_cast<std::size_t>(p));
    auto span = [&](double u, int &lo, int &hi)
    {
        lo = std::max(0, int(std::floor(u)) - 1);
        hi = std::min(p - 1, int(std::floor(u)) + 2);
    };
    for (const CrossSample &s : samples_)
    {
        const double u = std::abs(s.offset - centre) / knotSpacing_;
        int lo, hi;
        span(u, lo, hi);
        double phi[4];
        for (int k = lo; k <= hi; ++k)
            phi[k - lo] = EvenBasis(k, u);
        for (int i = lo; i <= hi; ++i)
        {
            b[i] += phi[i - lo] * s.value;
            for (int j = lo; j <= hi; ++j)
                a[i * p + j] += phi[i - lo] * phi[j - lo];
        }
    }
    // Coefficients of stretches the hole hides have nothing to fit: a faint ridge holds them
    // at zero without touching the rest.
    double largest = 0.0;
    for (int i = 0; i < p; ++i)
        largest = std::max(largest, a[i * p + i]);
    for (int i = 0; i < p; ++i)
        a[i * p + i] += 1e-9 * largest + 1e-30;
    if (!SolveInPlace(a, b, p))
        return -1.0;
    if (coefficients)
        *coefficients = b;
    double sum = 0.0;
    if (residuals)
        residuals->clear();
    for (const CrossSample &s : samples_)
    {
        const double u = std::abs(s.offset - centre) / knotSpacing_;
        int lo, hi;
        span(u, lo, hi);
        double model = 0.0;
        for (int k = lo; k <= hi; ++k)
            model += b[k] * EvenBasis(k, u);
        const double r = s.value - model;
        sum += r * r;
        if (residuals)
            residuals->push_back(r);
    }
    return sum;
}

// The sum of squares over c is not convex where the profile is faint: a grid first. False when
// its best lies on the grid's edge (the spike is off the window's middle, or not there).
bool SymmetricProfileFit::coarseMinimum(double &centre, double &value) const
{
    const int steps = int(std::floor(searchReach_ / GridStep));
    int bestStep = 0;
    value = -1.0;
    for (int i = -steps; i <= steps; ++i)
    {
        const double r = squaredResidual(i * GridStep);
        if (r >= 0.0 && (value < 0.0 || r < value))
        {
            value = r;
            bestStep = i;
        }
    }
    centre = bestStep * GridStep;
    return value >= 0.0 && std::abs(bestStep) < steps;
}

// Parabolas through ever closer steps about the minimum; the last one's curvature too.
bool SymmetricProfileFit::refineMinimum(double &centre, double value, double &curvature) const
{
    for (double h : ParabolaSteps)
    {
        const double below = squaredResidual(centre - h), above = squaredResidual(centre + h);
        curvature = (below - 2.0 * value + above) / (h * h);
        if (below < 0.0 || above < 0.0 || !(curvature > 0.0))
            return false;
        centre += std::clamp(-0.5 * (above - below) / (h * curvature), -h, h);
        if (h != ParabolaSteps[std::size(ParabolaSteps) - 1])
            value = squaredResidual(centre);
    }
    return true;
}

// Both flanks must be seen, within the part of the window mirrored on both sides.
bool SymmetricProfileFit::flanksSeen(double centre) const
{
    const double mirrored = halfWidth_ - std::abs(centre);
    int flanks[2] = {0, 0};
    for (const CrossSample &s : samples_)
    {
        const double x = s.offset - centre, u = std::abs(x);
        if (u <= mirrored && u >= 0.5 * profileSigma_ && u <= 2.5 * profileSigma_)
            flanks[x > 0.0]++;
    }
    return flanks[0] >= SmallestFlankCount && flanks[1] >= SmallestFlankCount;
}

double SymmetricProfileFit::tailImbalance(double centre, const std::vector<double> &residuals) const
{
    const double mirrored = halfWidth_ - std::abs(centre);
    double tail = 0.0;
    for (std::size_t i = 0; i < samples_.size(); ++i)
    {
        const double x = samples_[i].offset - centre, u = std::abs(x);
        if (u <= mirrored && u > 1.5 * profileSigma_)
            tail += x > 0.0 ? residuals[i] : -residuals[i];
    }
    return tail;
}

SymmetricCentre SymmetricProfileFit::fit() const
{
    SymmetricCentre result;
    const int p = basisCount();
    double centre = 0.0, value = 0.0, curvature = 0.0;
    if (int(samples_.size()) < p + 4 || !coarseMinimum(centre, value) ||
        !refineMinimum(centre, value, curvature) || !flanksSeen(centre))
        return result;
    std::vector<double> residuals;
    const double minimum = squaredResidual(centre, &residuals, &result.coefficients);
    if (minimum < 0.0)
        return result;
    const double freedom = double(samples_.size()) - p - 1.0;
    const double residualVariance = std::max(minimum / freedom, noise_ * noise_);
    result.centre = centre;
    result.knotSpacing = knotSpacing_;
    result.variance = 2.0 * residualVariance / curvature;
    result.tailImbalance = tailImbalance(centre, residuals);
    result.ok = bothSidesSeen(result);
    return result;
}

bool SymmetricProfileFit::bothSidesSeen(const SymmetricCentre &fitted) const
{
    constexpr double step = 0.05;
    const double mirrored = halfWidth_ - std::abs(fitted.centre);
    double information[2] = {0.0, 0.0};
    for (const CrossSample &s : samples_)
    {
        const double x = s.offset - fitted.centre;
        if (std::abs(x) > mirrored)
            continue;
        const double slope =
            (fitted.profileAt(s.offset + step) - fitted.profileAt(s.offset - step)) / (2 * step);
        information[x > 0.0] += slope * slope;
    }
    const double stronger = std::max(information[0], information[1]);
    return stronger > 0.0 &&
           std::min(information[0], information[1]) >= SmallestSideShare * stronger;
}

} // namespace focus
