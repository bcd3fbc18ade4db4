#include "field/FieldMap.h"

#include <algorithm>
#include <cmath>

namespace field
{

namespace
{
constexpr int FewestStars = 6;
constexpr int FewestForCurvature = 12;
constexpr double Spread = 0.4; // share of each side the stars must span
constexpr double OutlierSigmas = 4.0;
constexpr double CurvatureSignificance = 3.0;
constexpr int FewestForComa = 12;
constexpr double ComaChi2Drop = 25.0; // two terms: by chance once in about 270 000 maps
constexpr double InnerRadius = 0.4, OuterRadius = 0.7; // of half the diagonal

struct Model
{
    int width = 0, height = 0;
    bool curvature = false;
    bool steps = false;
    bool coma = false; // the two terms that grow with the field as r cos 3psi, r sin 3psi
    std::size_t terms() const { return 3 + curvature + 2 * coma + steps; }
};

std::vector<double> Basis(double x, double y, double moved, const Model &m)
{
    const double dx = x - 0.5 * m.width, dy = y - 0.5 * m.height;
    const double halfDiagonal2 = 0.25 * (double(m.width) * m.width + double(m.height) * m.height);
    std::vector<double> g{1.0, dx, dy};
    if (m.curvature)
        g.push_back((dx * dx + dy * dy) / halfDiagonal2);
    if (m.coma)
    {
        const double r2 = std::max(dx * dx + dy * dy, 1e-12),
                     halfDiagonal = std::sqrt(halfDiagonal2);
        g.push_back((dx * dx * dx - 3.0 * dx * dy * dy) / (r2 * halfDiagonal));
        g.push_back((3.0 * dx * dx * dy - dy * dy * dy) / (r2 * halfDiagonal));
    }
    if (m.steps)
        g.push_back(moved);
    return g;
}

std::vector<double> Basis(const StarReading &s, const Model &m)
{
    return Basis(s.star.x, s.star.y, s.focuserMove, m);
}

// The inverse of a small symmetric positive matrix, or empty when it is singular.
std::vector<double> Inverse(std::vector<double> a, std::size_t n)
{
    std::vector<double> inv(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        inv[i * n + i] = 1.0;
    for (std::size_t c = 0; c < n; ++c)
    {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r * n + c]) > std::abs(a[pivot * n + c]))
                pivot = r;
        if (std::abs(a[pivot * n + c]) < 1e-300)
            return {};
        for (std::size_t k = 0; k < n; ++k)
        {
            std::swap(a[c * n + k], a[pivot * n + k]);
            std::swap(inv[c * n + k], inv[pivot * n + k]);
        }
        const double d = a[c * n + c];
        for (std::size_t k = 0; k < n; ++k)
        {
            a[c * n + k] /= d;
            inv[c * n + k] /= d;
        }
        for (std::size_t r = 0; r < n; ++r)
            if (r != c)
            {
                const double f = a[r * n + c];
                for (std::size_t k = 0; k < n; ++k)
                {
                    a[r * n + k] -= f * a[c * n + k];
                    inv[r * n + k] -= f * inv[c * n + k];
                }
            }
    }
    return inv;
}

struct Fit
{
    std::vector<double> beta, covariance;
    double chi2 = 0.0;
    int count = 0;
};

Fit Solve(const std::vector<StarReading> &stars, const std::vector<bool> &keep, const Model &model)
{
    const std::size_t terms = model.terms();
    std::vector<double> normal(terms * terms, 0.0), rhs(terms, 0.0);
    Fit fit;
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (keep[i])
        {
            const std::vector<double> g = Basis(stars[i], model);
            const double w = 1.0 / (stars[i].focusErrorSigma * stars[i].focusErrorSigma);
            for (std::size_t a = 0; a < terms; ++a)
            {
                rhs[a] += w * g[a] * stars[i].focusError;
                for (std::size_t b = 0; b < terms; ++b)
                    normal[a * terms + b] += w * g[a] * g[b];
            }
            ++fit.count;
        }
    fit.covariance = Inverse(normal, terms);
    if (fit.covariance.empty())
        return fit;
    fit.beta.assign(terms, 0.0);
    for (std::size_t a = 0; a < terms; ++a)
        for (std::size_t b = 0; b < terms; ++b)
            fit.beta[a] += fit.covariance[a * terms + b] * rhs[b];
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (keep[i])
        {
            const std::vector<double> g = Basis(stars[i], model);
            double fitted = 0.0;
            for (std::size_t a = 0; a < terms; ++a)
                fitted += g[a] * fit.beta[a];
            const double pull = (stars[i].focusError - fitted) / stars[i].focusErrorSigma;
            fit.chi2 += pull * pull;
        }
    return fit;
}

double Pull(const StarReading &s, const Fit &fit, const Model &model, double scale)
{
    const std::vector<double> g = Basis(s, model);
    double fitted = 0.0;
    for (std::size_t a = 0; a < g.size(); ++a)
        fitted += g[a] * fit.beta[a];
    return (s.focusError - fitted) / (s.focusErrorSigma * scale);
}

// Fits, then leaves out the worst star beyond OutlierSigmas (with the scatter's own scale when
// it exceeds the sigmas) until none is.
Fit RobustFit(const std::vector<StarReading> &stars, std::vector<bool> &keep, const Model &model)
{
    const std::size_t terms = model.terms();
    for (;;)
    {
        Fit fit = Solve(stars, keep, model);
        if (fit.beta.empty() || fit.count <= int(terms) + 1)
            return fit;
        const double scale = std::sqrt(std::max(1.0, fit.chi2 / (fit.count - int(terms))));
        std::size_t worst = stars.size();
        double worstPull = OutlierSigmas;
        for (std::size_t i = 0; i < stars.size(); ++i)
            if (keep[i])
            {
                const double p = std::abs(Pull(stars[i], fit, model, scale));
                if (p > worstPull)
                {
                    worstPull = p;
                    worst = i;
                }
            }
        if (worst == stars.size())
            return fit;
        keep[worst] = false;
    }
}

std::string CoverageProblem(const std::vector<StarReading> &stars, int width, int height)
{
    int count = 0;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const StarReading &s : stars)
        if (s.read)
        {
            ++count;
            minX = std::min(minX, s.star.x);
            maxX = std::max(maxX, s.star.x);
            minY = std::min(minY, s.star.y);
            maxY = std::max(maxY, s.star.y);
        }
    if (count < FewestStars)
        return "too few stars read for a map: " + std::to_string(count) + " of the " +
               std::to_string(FewestStars) + " it needs";
    if (maxX - minX < Spread * width || maxY - minY < Spread * height)
        return "the stars read cover too little of the frame for a map";
    return {};
}

bool CurvatureReachable(const std::vector<StarReading> &stars, const std::vector<bool> &keep,
                        int width, int height)
{
    const double halfDiagonal = 0.5 * std::hypot(width, height);
    int inner = 0, outer = 0, count = 0;
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (keep[i])
        {
            const double r =
                std::hypot(stars[i].star.x - 0.5 * width, stars[i].star.y - 0.5 * height) /
                halfDiagonal;
            inner += r < InnerRadius;
            outer += r > OuterRadius;
            ++count;
        }
    return count >= FewestForCurvature && inner >= 3 && outer >= 3;
}
// A pattern over the field that grows with the distance from the centre as r cos 3psi does:
// no tilt, backfocus or curvature makes it, while the spikes' shifts under coma do. Added to
// the fit it must lower chi2 by far more than its two terms would by chance.
void ComaTest(const std::vector<StarReading> &stars, const std::vector<bool> &keep, Model model,
              const Fit &without, FieldMap &map)
{
    model.coma = true;
    const std::size_t n = model.terms();
    if (without.count < FewestForComa)
        return;
    const Fit with = Solve(stars, keep, model);
    if (with.beta.empty() || with.count <= int(n))
        return;
    const double scale = std::max(1.0, with.chi2 / (with.count - int(n)));
    const std::size_t a = 3 + model.curvature;
    const double ca = with.beta[a], cb = with.beta[a + 1];
    const double amplitude = std::hypot(ca, cb);
    const double var = amplitude > 0.0 ? (ca * ca * with.covariance[a * n + a] +
                                          cb * cb * with.covariance[(a + 1) * n + a + 1] +
                                          2.0 * ca * cb * with.covariance[a * n + a + 1]) /
                                             (amplitude * amplitude)
                                       : with.covariance[a * n + a];
    map.comaPattern = MapValue{amplitude, std::sqrt(std::max(0.0, var * scale))};
    map.comaWarning = (without.chi2 - with.chi2) / scale > ComaChi2Drop;
}
} // namespace

MapValue FieldMap::at(double x, double y) const
{
    const std::size_t n = coefficients.size();
    const std::vector<double> g = Basis(x, y, 0.0, {width, height, curvature, steps});
    MapValue v;
    double var = 0.0;
    for (std::size_t a = 0; a < n; ++a)
    {
        v.focusError += g[a] * coefficients[a];
        for (std::size_t b = 0; b < n; ++b)
            var += g[a] * covariance[a * n + b] * g[b];
    }
    v.sigma = std::sqrt(std::max(0.0, var));
    return v;
}

std::array<MapValue, 4> FieldMap::corners() const
{
    return {at(0, 0), at(width, 0), at(0, height), at(width, height)};
}

MapValue FieldMap::coefficient(std::size_t i) const
{
    const std::size_t n = coefficients.size();
    return {coefficients[i], std::sqrt(std::max(0.0, covariance[i * n + i]))};
}

FieldMap FitFieldMap(std::vector<StarReading> &stars, int width, int height, bool fitSteps)
{
    FieldMap map;
    map.width = width;
    map.height = height;
    for (StarReading &s : stars)
        s.used = false;
    if (std::string problem = CoverageProblem(stars, width, height); !problem.empty())
    {
        map.message = problem;
        return map;
    }
    std::vector<bool> keep(stars.size());
    for (std::size_t i = 0; i < stars.size(); ++i)
        keep[i] = stars[i].read && stars[i].focusErrorSigma > 0.0;
    std::vector<bool> planeKeep = keep;
    Model model{width, height, false, fitSteps};
    Fit fit = RobustFit(stars, planeKeep, model);
    if (CurvatureReachable(stars, planeKeep, width, height))
    {
        const Model curvedModel{width, height, true, fitSteps};
        const std::size_t n = curvedModel.terms();
        std::vector<bool> curvedKeep = keep;
        const Fit curved = RobustFit(stars, curvedKeep, curvedModel);
        if (!curved.beta.empty() && curved.count > int(n))
        {
            const double scale = std::max(1.0, curved.chi2 / (curved.count - int(n)));
            const double k = curved.beta[3],
                         sigmaK = std::sqrt(curved.covariance[3 * n + 3] * scale);
            if (std::abs(k) > CurvatureSignificance * sigmaK)
            {
                fit = curved;
                planeKeep = curvedKeep;
                model = curvedModel;
            }
        }
    }
    if (fit.beta.empty())
    {
        map.message = fitSteps ? "the stars read lie on one line, or the focuser never moved: no "
                                 "plane through them"
                               : "the stars read lie on one line: no plane through them";
        return map;
    }
    const int terms = int(fit.beta.size());
    map.reducedChi2 = fit.count > terms ? fit.chi2 / (fit.count - terms) : 1.0;
    const double scale = std::max(1.0, map.reducedChi2);
    map.coefficients = fit.beta;
    map.curvature = model.curvature;
    map.steps = model.steps;
    map.covariance = fit.covariance;
    for (double &c : map.covariance)
        c *= scale;
    map.starsUsed = fit.count;
    ComaTest(stars, planeKeep, model, fit, map);
    for (std::size_t i = 0; i < stars.size(); ++i)
    {
        stars[i].used = planeKeep[i];
        if (stars[i].read && !planeKeep[i])
            stars[i].reason = "off the fitted plane by more than its sigmas allow";
    }
    map.fitted = true;
    return map;
}

} // namespace field
