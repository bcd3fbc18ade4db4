#include "night/NightSeries.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace night
{

namespace
{

// A frame this many robust sigmas off the fit is set aside; at most this share of the night.
constexpr double kOutlierSigmas = 5.0;
constexpr double kMostSetAside = 0.2;
// A column this nearly made of the others carries nothing of its own.
constexpr double kDegenerate = 1e-9;
// Below this many sigmas px per step is too unsure to turn focus errors into steps.
constexpr double kLeastPxPerStepSignificance = 3.0;

class Matrix
{
  public:
    explicit Matrix(std::size_t n) : n_(n), values_(n * n, 0.0) {}
    double &operator()(std::size_t r, std::size_t c) { return values_[r * n_ + c]; }
    double operator()(std::size_t r, std::size_t c) const { return values_[r * n_ + c]; }
    std::size_t size() const { return n_; }

  private:
    std::size_t n_;
    std::vector<double> values_;
};

// Inverts a symmetric positive semi-definite matrix by Gauss-Jordan in column order, with
// no exchanges: the first column found to be (nearly) a combination of those before it is
// returned as degenerate.
std::optional<std::size_t> Invert(Matrix &a)
{
    const std::size_t n = a.size();
    std::vector<double> diagonal(n);
    for (std::size_t j = 0; j < n; ++j)
        diagonal[j] = a(j, j);
    Matrix inverse(n);
    for (std::size_t j = 0; j < n; ++j)
        inverse(j, j) = 1.0;
    for (std::size_t j = 0; j < n; ++j)
    {
        const double pivot = a(j, j);
        if (!(diagonal[j] > 0.0) || !(pivot > kDegenerate * diagonal[j]))
            return j;
        for (std::size_t c = 0; c < n; ++c)
        {
            a(j, c) /= pivot;
            inverse(j, c) /= pivot;
        }
        for (std::size_t r = 0; r < n; ++r)
        {
            if (r == j || a(r, j) == 0.0)
                continue;
            const double factor = a(r, j);
            for (std::size_t c = 0; c < n; ++c)
            {
                a(r, c) -= factor * a(j, c);
                inverse(r, c) -= factor * inverse(j, c);
            }
        }
    }
    a = inverse;
    return std::nullopt;
}

struct Design
{
    std::size_t filters = 0;
    bool withDrift = false;
    double meanPosition = 0.0;
    double referenceTemperature = 0.0;
    std::size_t k() const { return filters; }
    std::size_t g() const { return filters + 1; }
    std::size_t size() const { return filters + (withDrift ? 2 : 1); }
};

struct Row
{
    const NightFrame *frame = nullptr;
    std::size_t filter = 0;
};

std::vector<double> Columns(const Design &design, const Row &row)
{
    std::vector<double> x(design.size(), 0.0);
    x[row.filter] = -1.0;
    x[design.k()] = row.frame->position - design.meanPosition;
    if (design.withDrift)
        x[design.g()] = -(*row.frame->temperature - design.referenceTemperature);
    return x;
}

struct Solution
{
    std::vector<double> theta;
    Matrix covariance{0};
    double chiSquare = 0.0;
    std::vector<double> pulls; // (e - model) / sigma, one a row
    std::optional<std::size_t> degenerate;
};

Solution Solve(const Design &design, const std::vector<Row> &rows)
{
    const std::size_t m = design.size();
    Matrix normal(m);
    std::vector<double> right(m, 0.0);
    for (const Row &row : rows)
    {
        const std::vector<double> x = Columns(design, row);
        const double w = 1.0 / (row.frame->focusErrorSigma * row.frame->focusErrorSigma);
        for (std::size_t r = 0; r < m; ++r)
        {
            right[r] += w * x[r] * row.frame->focusError;
            for (std::size_t c = 0; c < m; ++c)
                normal(r, c) += w * x[r] * x[c];
        }
    }
    Solution solution;
    solution.degenerate = Invert(normal);
    if (solution.degenerate)
        return solution;
    solution.covariance = normal;
    solution.theta.assign(m, 0.0);
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = 0; c < m; ++c)
            solution.theta[r] += normal(r, c) * right[c];
    for (const Row &row : rows)
    {
        const std::vector<double> x = Columns(design, row);
        const double model = std::inner_product(x.begin(), x.end(), solution.theta.begin(), 0.0);
        const double pull = (row.frame->focusError - model) / row.frame->focusErrorSigma;
        solution.pulls.push_back(pull);
        solution.chiSquare += pull * pull;
    }
    return solution;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The worst frame, if it lies far off the others: judged against the pulls' own spread, so
// that readings whose sigmas are all too small do not each look like outliers.
std::optional<std::size_t> FarthestOff(const std::vector<double> &pulls)
{
    std::vector<double> sizes(pulls.size());
    std::transform(pulls.begin(), pulls.end(), sizes.begin(), [](double p) { return std::abs(p); });
    const double spread = std::max(1.0, 1.4826 * Median(sizes));
    const auto worst = std::max_element(sizes.begin(), sizes.end());
    if (worst == sizes.end() || *worst <= kOutlierSigmas * spread)
        return std::nullopt;
    return std::size_t(worst - sizes.begin());
}

std::string Words(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

bool UsableFrame(const NightFrame &frame)
{
    return std::isfinite(frame.position) && std::isfinite(frame.focusError) &&
           std::isfinite(frame.focusErrorSigma) && frame.focusErrorSigma > 0.0 &&
           (!frame.temperature || std::isfinite(*frame.temperature));
}

// The reasons, for each filter, when px per step is not known.
void WithoutSteps(NightFit &fit, const std::string &why)
{
    for (FilterFit &filter : fit.filters)
    {
        if (!filter.offsetSteps.estimate)
            filter.offsetSteps.reason = why;
        filter.bestFocusSteps.reason = why;
    }
    if (!fit.stepsPerDegree.estimate && fit.stepsPerDegree.reason.empty())
        fit.stepsPerDegree.reason = why;
}

} // namespace

NightFit FitNight(const std::vector<NightFrame> &frames)
{
    NightFit fit;
    fit.frames = int(frames.size());
    std::vector<const NightFrame *> usable;
    for (const NightFrame &frame : frames)
        if (UsableFrame(frame))
            usable.push_back(&frame);
    if (usable.size() < 2)
    {
        fit.reason = "fewer than two frames with a reading and the focuser's position";
        fit.pxPerStep.reason = fit.stepsPerDegree.reason = fit.reason;
        return fit;
    }

    // Temperatures: only where enough frames have them, spread wider than sensors read to.
    Design design;
    std::vector<const NightFrame *> warm;
    for (const NightFrame *frame : usable)
        if (frame->temperature)
            warm.push_back(frame);
    const auto [coldest, warmest] = std::minmax_element(
        warm.begin(), warm.end(),
        [](const NightFrame *a, const NightFrame *b) { return *a->temperature < *b->temperature; });
    const double spread = warm.empty() ? 0.0 : *(*warmest)->temperature - *(*coldest)->temperature;
    if (warm.size() < 2 || spread <= 0.0)
        fit.stepsPerDegree.reason =
            warm.size() < 2
                ? "the frames' headers give no focuser temperature"
                : "the temperature stayed at " + Words(*warm.front()->temperature) + " C all along";
    else
    {
        // A spread too small to tell the drift still takes its part of the readings' change,
        // so that px per step does not.
        design.withDrift = true;
        usable = warm;
        design.referenceTemperature = *usable.front()->temperature;
        fit.referenceTemperature = design.referenceTemperature;
    }
    const bool driftTold = design.withDrift && spread >= kMinTemperatureSpread;
    if (design.withDrift && !driftTold)
        fit.stepsPerDegree.reason =
            "the temperature stayed within " + Words(spread) + " C, too little to tell a drift";

    std::map<std::string, std::size_t> filterIndex;
    std::vector<Row> rows;
    for (const NightFrame *frame : usable)
    {
        const auto [at, added] = filterIndex.emplace(frame->filter, fit.filters.size());
        if (added)
        {
            FilterFit filter;
            filter.name = frame->filter;
            fit.filters.push_back(filter);
        }
        ++fit.filters[at->second].frames;
        rows.push_back({frame, at->second});
        design.meanPosition += frame->position / double(usable.size());
    }
    design.filters = fit.filters.size();
    fit.referenceFilter = fit.filters.front().name;

    Solution solution = Solve(design, rows);
    if (solution.degenerate && design.withDrift && *solution.degenerate == design.g())
    {
        design.withDrift = false;
        fit.referenceTemperature.reset();
        fit.stepsPerDegree.reason = "the focuser moved with the temperature (temperature "
                                    "compensation?): drift and focus cannot be told apart";
        solution = Solve(design, rows);
    }
    if (solution.degenerate)
    {
        fit.framesUsed = int(rows.size());
        fit.pxPerStep.reason = "each filter's frames were all taken at one focuser position";
        for (FilterFit &filter : fit.filters)
            filter.focusErrorPx.reason = fit.pxPerStep.reason;
        WithoutSteps(fit, "needs px per step");
        return fit;
    }
    const std::size_t mostSetAside = std::size_t(kMostSetAside * double(rows.size()));
    while (fit.setAside.size() < mostSetAside && rows.size() > design.size() + 1)
    {
        const std::optional<std::size_t> worst = FarthestOff(solution.pulls);
        if (!worst)
            break;
        std::vector<Row> kept = rows;
        kept.erase(kept.begin() + std::ptrdiff_t(*worst));
        Solution refit = Solve(design, kept);
        if (refit.degenerate)
            break;
        fit.setAside.push_back(rows[*worst].frame->label);
        rows = std::move(kept);
        solution = std::move(refit);
    }
    fit.framesUsed = int(rows.size());

    const std::size_t freedom = rows.size() - design.size();
    fit.reducedChiSquare = freedom > 0 ? solution.chiSquare / double(freedom) : 0.0;
    const double scale = std::max(1.0, fit.reducedChiSquare);
    const auto variance = [&](std::size_t a, std::size_t b)
    {
        return solution.covariance(a, b) * scale;
    };
    const std::vector<double> &theta = solution.theta;
    const double k = theta[design.k()];
    const double kSigma = std::sqrt(variance(design.k(), design.k()));
    fit.pxPerStep.estimate = Estimate{k, kSigma};

    // What a frame through each filter reads at the reference filter's best focus: c_ref - c_f.
    for (std::size_t f = 0; f < design.filters; ++f)
    {
        const double v = variance(0, 0) + variance(f, f) - 2.0 * variance(0, f);
        fit.filters[f].focusErrorPx.estimate = Estimate{theta[0] - theta[f], std::sqrt(v)};
    }
    if (!(std::abs(k) >= kLeastPxPerStepSignificance * kSigma))
    {
        WithoutSteps(fit, "px per step is too unsure (" + Words(k) + " +- " + Words(kSigma) +
                              ") to give steps");
        return fit;
    }

    // The rest by the delta method: each a function of (k, c, g), its gradient through the
    // covariance.
    const auto propagate = [&](const std::vector<std::pair<std::size_t, double>> &gradient)
    {
        double v = 0.0;
        for (const auto &[a, da] : gradient)
            for (const auto &[b, db] : gradient)
                v += da * db * variance(a, b);
        return std::sqrt(std::max(0.0, v));
    };
    const std::size_t kAt = design.k();
    for (std::size_t f = 0; f < design.filters; ++f)
    {
        // b_f = c_f / k + mean position.
        const double best = theta[f] / k + design.meanPosition;
        fit.filters[f].bestFocusSteps.estimate =
            Estimate{best, propagate({{f, 1.0 / k}, {kAt, -theta[f] / (k * k)}})};
        const double offset = (theta[f] - theta[0]) / k;
        fit.filters[f].offsetSteps.estimate =
            f == 0 ? Estimate{0.0, 0.0}
                   : Estimate{offset, propagate({{f, 1.0 / k},
                                                 {0, -1.0 / k},
                                                 {kAt, -(theta[f] - theta[0]) / (k * k)}})};
    }
    if (driftTold && design.withDrift)
    {
        const double g = theta[design.g()];
        fit.stepsPerDegree.estimate =
            Estimate{g / k, propagate({{design.g(), 1.0 / k}, {kAt, -g / (k * k)}})};
        for (const Row &row : rows)
        {
            const double offset = (theta[row.filter] - theta[0]) / k;
            fit.points.push_back({row.frame->filter, *row.frame->temperature,
                                  row.frame->position - row.frame->focusError / k - offset,
                                  row.frame->focusErrorSigma / std::abs(k)});
        }
    }
    return fit;
}

} // namespace night
