#pragma once

#include "field/FieldMap.h"
#include "field/FieldSeries.h"

#include <optional>
#include <string>
#include <vector>

namespace field
{

// The screws that tilt the sensor: on a circle of this radius about the sensor's centre, at
// these angles in the image as stored (degrees from +x towards +y), each moving its corner of
// the plate by `pitchMm` a turn.
struct TiltPlate
{
    double radiusMm = 0.0;
    double pitchMm = 0.0;
    std::vector<double> anglesDeg;
};

// "RADIUS_MM:PITCH_MM:ANGLE,ANGLE,ANGLE[,ANGLE]", or nothing with the reason.
std::optional<TiltPlate> ParseTiltPlate(const std::string &text, std::string &problem);

struct ScrewTurn
{
    double angleDeg = 0.0;
    double turns = 0.0; // positive: the sensor there moves towards the telescope
    double sigmaTurns = 0.0;
};

// The turns that square the sensor while the centre stays where it is: the plate is rigid, so
// moving each screw by the tilt's height at its place takes the tilt out. Curvature is left
// alone (no screw changes it).
std::vector<ScrewTurn> ScrewTurns(const TiltPlate &plate, const FieldMap &map,
                                  const SensorScale &scale, double pixelSizeMicrons);

} // namespace field
