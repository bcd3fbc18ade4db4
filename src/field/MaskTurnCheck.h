#pragma once

#include "field/FieldMap.h"

#include <string>

namespace field
{

// Two maps of one pointing, the second with the mask turned by 180 degrees. Turning the mask
// flips the sign of every star's reading of a real defocus (the sensor's backfocus, tilt and
// the field's curvature), while a fault of the optics that shifts the spikes (coma, say) reads
// the same either way. So half the difference is the sensor's own map, at the first map's
// sign, and half the sum is what the optics add; the maps agree when that sum is zero within
// the sigmas.
struct MaskTurnCheck
{
    bool compared = false;
    std::string message; // why not, when not
    FieldMap sensor;     // what flips with the mask
    FieldMap optical;    // what does not
    double chi2 = 0.0;   // of the optical part's backfocus and tilt against zero
    int degrees = 3;
    bool disagree = false; // beyond chance: once in a thousand pairs of agreeing maps
};

MaskTurnCheck CompareTurnedMask(const FieldMap &asIs, const FieldMap &turned);

} // namespace field
