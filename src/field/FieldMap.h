#pragma once

#include "field/FieldReader.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace field
{

struct MapValue
{
    double focusError = 0.0; // px
    double sigma = 0.0;
};

// The sensor's focus error over the frame fitted to its stars:
//   e(x, y) = c + tx (x - W/2) + ty (y - H/2) [+ k r^2 / R^2]
// with r the distance from the centre and R half the diagonal, so that k is what the
// curvature adds at the corners. Over a series, a last term s m takes out each star's focuser
// move m (steps from the first frame): the map is at the first frame's position and s is the
// px per step.
struct FieldMap
{
    bool fitted = false;
    std::string message; // why there is no map
    int width = 0, height = 0;
    std::vector<double> coefficients; // c, tx, ty[, k][, s]
    std::vector<double> covariance;   // row-major, scaled by the reduced chi2 when above 1
    double reducedChi2 = 0.0;
    int starsUsed = 0;

    // The amplitude at the corners of a field pattern growing as r cos 3psi, and whether it is
    // beyond chance: coma, which a tilt cannot make (its part linear across the field reads
    // as a tilt of its own and cannot be told from one in a single frame).
    std::optional<MapValue> comaPattern;
    bool comaWarning = false;
    bool curvature = false; // k is fitted
    bool steps = false;     // s is fitted

    bool curvatureFitted() const { return curvature; }
    // s with its sigma; only when `steps`.
    MapValue pxPerStep() const { return coefficient(coefficients.size() - 1); }
    MapValue at(double x, double y) const;
    MapValue centre() const { return at(0.5 * width, 0.5 * height); }
    // The image's corners as stored (y down): top-left, top-right, bottom-left, bottom-right.
    std::array<MapValue, 4> corners() const;
    MapValue coefficient(std::size_t i) const;
};

// Weighted least squares over the stars read, leaving out those more than a few sigmas off
// (marking each star's `used`); curvature is fitted when enough stars spread far enough out
// and kept only when it is significant. Too few stars, or stars over too little of the frame:
// no map, with the reason. With `fitSteps` the stars' focuser moves are fitted as well.
FieldMap FitFieldMap(std::vector<StarReading> &stars, int width, int height, bool fitSteps = false);

} // namespace field
