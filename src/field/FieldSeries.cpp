#include "field/FieldSeries.h"

#include <algorithm>
#include <cmath>

namespace field
{

namespace
{
constexpr double StepSignificance = 3.0; // px per step sigmas from zero to trust the sign

// The seeing shifts a whole frame's focus errors alike, which the stars' own sigmas do not
// hold. When the frames' mean residuals scatter about the fit more than their stars say, the
// sigmas of what a shift moves (the backfocus, and the px per step) are widened by the frames'
// reduced chi2; the tilt, which a shift leaves alone, keeps its own.
void WidenForFrameShifts(FieldMap &map, const std::vector<StarReading> &stars,
                         const std::vector<std::size_t> &frameOf, std::size_t frames)
{
    std::vector<double> weight(frames, 0.0), weighted(frames, 0.0);
    for (std::size_t i = 0; i < stars.size(); ++i)
    {
        const StarReading &s = stars[i];
        if (!s.used || !(s.focusErrorSigma > 0.0))
            continue;
        double model = map.at(s.star.x, s.star.y).focusError;
        if (map.steps)
            model += map.pxPerStep().focusError * s.focuserMove;
        const double w = 1.0 / (s.focusErrorSigma * s.focusErrorSigma);
        weight[frameOf[i]] += w;
        weighted[frameOf[i]] += w * (s.focusError - model);
    }
    const double scale = std::max(1.0, map.reducedChi2);
    double chi2 = 0.0;
    int used = 0;
    for (std::size_t f = 0; f < frames; ++f)
        if (weight[f] > 0.0)
        {
            const double mean = weighted[f] / weight[f];
            chi2 += mean * mean * weight[f] / scale;
            ++used;
        }
    const int dof = used - (map.steps ? 2 : 1);
    if (dof < 1 || chi2 <= dof)
        return;
    const double widen = std::sqrt(chi2 / dof);
    const std::size_t n = map.coefficients.size();
    const auto shifted = [&](std::size_t i)
    {
        return i == 0 || (map.steps && i == n - 1);
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            map.covariance[i * n + j] *= (shifted(i) ? widen : 1.0) * (shifted(j) ? widen : 1.0);
}
} // namespace

SeriesMap FitSeries(const std::vector<SeriesFrame> &frames, int width, int height)
{
    SeriesMap result;
    bool positioned = !frames.empty();
    for (const SeriesFrame &f : frames)
        positioned = positioned && f.focuserPosition.has_value();
    bool moved = false;
    for (const SeriesFrame &f : frames)
        moved = moved || (positioned && *f.focuserPosition != *frames.front().focuserPosition);
    if (!positioned)
        result.message = "the frames' headers do not all give the focuser's position (FOCPOS or "
                         "FOCUSPOS): which side of focus the sensor is stays unknown";
    else if (!moved)
        result.message = "the focuser did not move between the frames: which side of focus the "
                         "sensor is stays unknown";
    std::vector<StarReading> stars;
    std::vector<std::size_t> frameOf;
    for (std::size_t k = 0; k < frames.size(); ++k)
        for (StarReading s : frames[k].stars)
        {
            const SeriesFrame &f = frames[k];
            s.focuserMove = moved ? *f.focuserPosition - *frames.front().focuserPosition : 0.0;
            stars.push_back(s);
            frameOf.push_back(k);
        }
    result.map = FitFieldMap(stars, width, height, moved);
    if (result.map.fitted)
        WidenForFrameShifts(result.map, stars, frameOf, frames.size());
    return result;
}

std::optional<SensorScale> SensorScaleFrom(const FieldMap &map,
                                           std::optional<double> opticsMicronsPerPx,
                                           std::optional<double> stepMicrons, bool reversed,
                                           std::string &why)
{
    if (!map.fitted || !map.steps)
    {
        why = "a series at two focuser positions is needed to tell which side of focus the "
              "sensor is";
        return std::nullopt;
    }
    const MapValue s = map.pxPerStep();
    if (!(std::abs(s.focusError) > StepSignificance * s.sigma))
    {
        why = "the focuser's move did not change the focus error beyond its sigma: too small a "
              "move to tell which side of focus the sensor is";
        return std::nullopt;
    }
    const double direction = reversed ? -1.0 : 1.0;
    if (opticsMicronsPerPx && *opticsMicronsPerPx > 0.0)
        return SensorScale{std::copysign(*opticsMicronsPerPx, s.focusError) * direction, 0.0};
    if (stepMicrons && *stepMicrons > 0.0)
        return SensorScale{*stepMicrons * direction / s.focusError,
                           s.sigma / std::abs(s.focusError)};
    why = "the pixel size and focal ratio, or the focuser's step size (--step-size), are needed "
          "for micrometres at the sensor";
    return std::nullopt;
}

} // namespace field
