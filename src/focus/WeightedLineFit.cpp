#include "focus/WeightedLineFit.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace focus
{

namespace
{
constexpr int MinimumSamples = 4;
constexpr double ClipSigmas = 4.0;

LineFitResult FitKept(const std::vector<ProfileSample> &samples, const std::vector<bool> &kept)
{
    LineFitResult fit;
    double sw = 0.0, st = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (kept[i])
        {
            const double w = 1.0 / samples[i].variance;
            sw += w;
            st += w * samples[i].t;
            ++fit.used;
        }
    if (fit.used < MinimumSamples)
        return fit;
    fit.centre = st / sw;
    double so = 0.0, stt = 0.0, sto = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (kept[i])
        {
            const double w = 1.0 / samples[i].variance, dt = samples[i].t - fit.centre;
            so += w * samples[i].offset;
            stt += w * dt * dt;
            sto += w * dt * samples[i].offset;
        }
    if (stt <= 0.0)
        return fit;
    fit.intercept = so / sw;
    fit.slope = sto / stt;
    double chiSquare = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (kept[i])
        {
            const double r =
                samples[i].offset - fit.intercept - fit.slope * (samples[i].t - fit.centre);
            chiSquare += r * r / samples[i].variance;
        }
    // The residuals' own scatter, from few pieces, is itself uncertain: a variance estimated
    // with nu degrees of freedom understates the truth on average by nu / (nu - 2) (the
    // Student t's variance), which matters for a short or dotted spike of a few pieces.
    const double freedom = fit.used - 2;
    const double reduced = chiSquare / freedom;
    const double scale = reduced * std::min(freedom > 2.0 ? freedom / (freedom - 2.0) : 3.0, 3.0);
    fit.reducedChiSquare = reduced;
    fit.interceptVariance = scale / sw;
    fit.slopeVariance = scale / stt;
    fit.ok = true;
    return fit;
}

double NormalisedResidual(const ProfileSample &s, const LineFitResult &fit)
{
    return (s.offset - fit.intercept - fit.slope * (s.t - fit.centre)) / std::sqrt(s.variance);
}
} // namespace

LineFitResult FitLine(const std::vector<ProfileSample> &samples)
{
    std::vector<bool> kept(samples.size(), true);
    LineFitResult fit = FitKept(samples, kept);
    for (int round = 0; round < 4 && fit.ok; ++round)
    {
        std::vector<double> residuals;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (kept[i])
                residuals.push_back(std::abs(NormalisedResidual(samples[i], fit)));
        // The median absolute normalised residual, as a Gaussian sigma.
        std::vector<double> forMedian(residuals);
        const double spread = std::max(1.4826 * RobustLevelOf(forMedian).median, 1e-12);
        bool changed = false;
        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            const bool keep = std::abs(NormalisedResidual(samples[i], fit)) <= ClipSigmas * spread;
            changed = changed || keep != kept[i];
            kept[i] = keep;
        }
        if (!changed)
            break;
        fit = FitKept(samples, kept);
    }
    if (fit.ok && fit.used >= 8)
    {
        std::vector<std::pair<double, double>> ordered;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (kept[i])
                ordered.push_back({samples[i].t, NormalisedResidual(samples[i], fit)});
        std::sort(ordered.begin(), ordered.end());
        double squares = 0.0, steps = 0.0;
        for (std::size_t i = 0; i < ordered.size(); ++i)
        {
            squares += ordered[i].second * ordered[i].second;
            if (i > 0)
                steps += std::pow(ordered[i].second - ordered[i - 1].second, 2);
        }
        if (squares > 0.0)
            fit.neighbourRatio =
                (steps / double(ordered.size() - 1)) / (2.0 * squares / double(ordered.size()));
    }
    return fit;
}

} // namespace focus
