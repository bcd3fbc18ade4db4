#pragma once

#include "field/FieldMap.h"

#include <optional>
#include <string>
#include <vector>

namespace field
{

struct SeriesFrame
{
    std::vector<StarReading> stars;
    std::optional<double> focuserPosition; // steps, from the header
};

struct SeriesMap
{
    FieldMap map;        // over every frame's stars, at the first frame's position
    std::string message; // why the px per step are not known, when they are not
};

// One map over a series of frames of the same field. Frames at two or more focuser positions
// give the px per step as well, each frame's move taken out; frames at one position (or
// without positions) are averaged, which evens out the seeing.
// Frames whose mean residuals scatter beyond their stars' sigmas (the seeing shifting a whole
// frame) widen the backfocus's and the px per step's sigmas.
SeriesMap FitSeries(const std::vector<SeriesFrame> &frames, int width, int height);

// Micrometres the sensor sits beyond the focal surface (away from the telescope) per px of e:
// signed, so it tells "too far" from "too near".
struct SensorScale
{
    double micronsPerPx = 0.0;
    double sigmaShare = 0.0; // relative sigma of the scale
};

// The scale from a series whose focuser moved, the sign from which way e moved with it: a
// larger position moves the sensor away from the telescope unless `reversed`. The size from
// the optics (`opticsMicronsPerPx`, unsigned) when known, else from the step's size. Nothing,
// with the reason, when the series cannot tell.
std::optional<SensorScale> SensorScaleFrom(const FieldMap &map,
                                           std::optional<double> opticsMicronsPerPx,
                                           std::optional<double> stepMicrons, bool reversed,
                                           std::string &why);

} // namespace field
