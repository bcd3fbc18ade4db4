#include "field/FieldSeries.h"

#include <cmath>

namespace field
{

namespace
{
constexpr double StepSignificance = 3.0; // px per step sigmas from zero to trust the sign
}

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
    for (const SeriesFrame &f : frames)
        for (StarReading s : f.stars)
        {
            s.focuserMove = moved ? *f.focuserPosition - *frames.front().focuserPosition : 0.0;
            stars.push_back(s);
        }
    result.map = FitFieldMap(stars, width, height, moved);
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
