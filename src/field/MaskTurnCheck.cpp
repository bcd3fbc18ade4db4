#include "field/MaskTurnCheck.h"

#include "field/SmallSolve.h"

#include <vector>

namespace field
{

namespace
{

// chi2 at 3 degrees of freedom above which chance alone comes once in a thousand.
constexpr double kDisagreeChi2 = 16.27;

// x^T A^-1 x; negative when A is singular.
double QuadraticForm(const std::vector<double> &a, const std::vector<double> &x)
{
    std::vector<double> y = x;
    if (!SolveSmall(a, y))
        return -1.0;
    double q = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        q += x[i] * y[i];
    return q;
}

// The map of (a + sign b) / 2 over the first n terms, both maps' errors independent.
FieldMap Combined(const FieldMap &a, const FieldMap &b, double sign, std::size_t n)
{
    FieldMap m;
    m.fitted = true;
    m.width = a.width;
    m.height = a.height;
    m.curvature = n > 3;
    m.starsUsed = a.starsUsed + b.starsUsed;
    m.coefficients.resize(n);
    m.covariance.resize(n * n);
    const std::size_t na = a.coefficients.size(), nb = b.coefficients.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        m.coefficients[i] = 0.5 * (a.coefficients[i] + sign * b.coefficients[i]);
        for (std::size_t j = 0; j < n; ++j)
            m.covariance[i * n + j] = 0.25 * (a.covariance[i * na + j] + b.covariance[i * nb + j]);
    }
    return m;
}

} // namespace

MaskTurnCheck CompareTurnedMask(const FieldMap &asIs, const FieldMap &turned)
{
    MaskTurnCheck check;
    if (!asIs.fitted || !turned.fitted)
    {
        check.message =
            "both maps are needed to compare them: " +
            (asIs.fitted ? "the turned mask's " + turned.message : "the first " + asIs.message);
        return check;
    }
    if (asIs.width != turned.width || asIs.height != turned.height)
    {
        check.message = "the frames with the mask turned are of another size: not one field";
        return check;
    }
    // The px per step of a series are not a map's term: left out with it.
    const std::size_t n = asIs.curvature && turned.curvature ? 4 : 3;
    check.sensor = Combined(asIs, turned, -1.0, n);
    check.optical = Combined(asIs, turned, +1.0, n);
    // The backfocus and the tilt the optics add, against none.
    std::vector<double> covariance(9), offset(3);
    for (std::size_t i = 0; i < 3; ++i)
    {
        offset[i] = check.optical.coefficients[i];
        for (std::size_t j = 0; j < 3; ++j)
            covariance[i * 3 + j] = check.optical.covariance[i * n + j];
    }
    check.chi2 = QuadraticForm(covariance, offset);
    if (check.chi2 < 0.0)
    {
        check.message = "the maps' sigmas are degenerate: they cannot be compared";
        return check;
    }
    check.compared = true;
    check.disagree = check.chi2 > kDisagreeChi2;
    return check;
}

} // namespace field
