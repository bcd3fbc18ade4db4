#include "field/TiltPlate.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace field
{

namespace
{
bool ParseNumber(const std::string &text, double &value)
{
    std::istringstream in(text);
    in >> value;
    return !in.fail() && in.eof() && std::isfinite(value);
}
} // namespace

std::optional<TiltPlate> ParseTiltPlate(const std::string &text, std::string &problem)
{
    problem = "--tilt-plate wants RADIUS_MM:PITCH_MM:ANGLE,ANGLE,ANGLE[,ANGLE], such as "
              "30:0.5:90,210,330; got '" +
              text + "'";
    const std::size_t first = text.find(':'), second = text.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return std::nullopt;
    TiltPlate plate;
    if (!ParseNumber(text.substr(0, first), plate.radiusMm) ||
        !ParseNumber(text.substr(first + 1, second - first - 1), plate.pitchMm) ||
        !(plate.radiusMm > 0.0 && plate.radiusMm < 1000.0) ||
        !(plate.pitchMm > 0.0 && plate.pitchMm < 100.0))
        return std::nullopt;
    std::istringstream angles(text.substr(second + 1));
    for (std::string item; std::getline(angles, item, ',');)
    {
        double a = 0.0;
        if (!ParseNumber(item, a) || std::abs(a) > 3600.0)
            return std::nullopt;
        plate.anglesDeg.push_back(a);
    }
    if (plate.anglesDeg.size() < 3 || plate.anglesDeg.size() > 4 || text.back() == ',')
        return std::nullopt;
    problem.clear();
    return plate;
}

std::vector<ScrewTurn> ScrewTurns(const TiltPlate &plate, const FieldMap &map,
                                  const SensorScale &scale, double pixelSizeMicrons)
{
    std::vector<ScrewTurn> turns;
    const MapValue tx = map.coefficient(1), ty = map.coefficient(2);
    const std::size_t n = map.coefficients.size();
    const double covXY = map.covariance[1 * n + 2];
    const double radiusPx = plate.radiusMm * 1000.0 / pixelSizeMicrons;
    const double pitchMicrons = plate.pitchMm * 1000.0;
    for (double angle : plate.anglesDeg)
    {
        const double a = angle * std::numbers::pi / 180.0;
        const double u = radiusPx * std::cos(a), v = radiusPx * std::sin(a);
        // The tilt's e at the screw, then the sensor's height there beyond the focal surface.
        const double e = tx.focusError * u + ty.focusError * v;
        const double varE =
            u * u * tx.sigma * tx.sigma + v * v * ty.sigma * ty.sigma + 2.0 * u * v * covXY;
        const double microns = scale.micronsPerPx * e;
        const double sigmaMicrons =
            std::hypot(std::abs(scale.micronsPerPx) * std::sqrt(std::max(0.0, varE)),
                       scale.sigmaShare * microns);
        turns.push_back({angle, microns / pitchMicrons, sigmaMicrons / pitchMicrons});
    }
    return turns;
}

} // namespace field
