#pragma once

#include <array>
#include <string>

namespace focus
{

// One of the three patterns of a mask with a small grating in each third of the aperture.
// Its central spike's direction phiCentral is in [0, 360): the three lie 120 degrees apart and
// the first in [0, 60), and each focus error is taken along the normal (-sin phi, cos phi) of
// its own direction, so that the three turn with the mask and a collimated telescope gives
// three equal errors at any focus.
struct SubPatternReading
{
    bool read = false;
    std::string message; // why not, when not read
    double phiCentral = 0.0;
    double focusError = 0.0;      // pixels
    double focusErrorSigma = 0.0; // pixels
};

// How far the three disagree: e_k = mean + v . (cos phi_k, sin phi_k) holds exactly for three
// directions 120 degrees apart, and v is the disagreement as a vector in the image.
struct CollimationReading
{
    double errorPx = 0.0;  // |v|
    double sigmaPx = 0.0;  // of |v|, along v
    double angleDeg = 0.0; // of v, [0, 360), from +x towards +y
    double vx = 0.0;
    double vy = 0.0;
    double chiSquare = 0.0; // of the three about their weighted mean, two degrees of freedom
    bool collimated = false;
    // The sub-pattern that stands furthest from the other two, by how much (its error less
    // their mean) and that difference's sigma.
    int mostOff = 0;
    double mostOffBy = 0.0;
    double mostOffSigma = 0.0;
};

struct ThreePatternReading
{
    double theta = 0.0; // the gratings' angle, degrees
    std::array<SubPatternReading, 3> subPatterns;
    bool allRead = false;
    CollimationReading collimation; // when all three were read
};

} // namespace focus
