#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <string>
#include <vector>

namespace field
{

// One star of the frame: its focus error with sigma, or why it was set aside.
struct StarReading
{
    focus::ImagePoint star;
    double focusError = 0.0;
    double focusErrorSigma = 0.0;
    bool read = false;        // it has a focus error
    bool used = false;        // the plane is fitted to it (set by the fit)
    std::string reason;       // why it gave no focus error, or why the fit left it out
    double focuserMove = 0.0; // steps from the first frame of a series
};

struct FieldReading
{
    bool anglesKnown = false; // the mask's spikes were found on enough stars
    double phiCentral = 0.0;  // degrees [0, 180), shared by every star
    double theta = 0.0;
    std::string message; // why no star was read, when anglesKnown is false
    std::vector<StarReading> stars;
};

// Reads every star of a frame seen through one mask: the spikes' angles once from the
// brightest stars that stand alone, then each star in a crop about it, with the neighbours'
// cores and spikes left out and its lines started at the shared angles. A star whose lines
// settle at other angles, whose core another star's spike crosses, or whose core is two stars
// is set aside.
FieldReading ReadField(const focus::FocusImage &image);

} // namespace field
