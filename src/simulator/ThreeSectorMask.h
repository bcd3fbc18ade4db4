#pragma once

#include "focus/FocusReading.h"

#include <array>

namespace simulator
{

// A mask with a small grating in each third of the aperture, in pupil coordinates u normalised
// to the aperture's radius and oriented like the image (x right, y down). Sector k is the 120
// degree wedge about the direction beta_k = rotation + 120 k. A chord across it at `split` from
// the middle divides it: beyond the chord (towards the rim) the central grating, whose spike
// runs at beta_k + 90; inside, the wedge's two halves on either side of beta_k, whose spikes run
// at beta_k + 90 - theta (the half towards beta_k - 90) and + theta (the other).
struct ThreeSectorMask
{
    double rotation = 90.0;   // degrees, any value
    double theta = 12.0;      // degrees, the gratings' angle
    double obstruction = 0.0; // central obstruction's diameter as a share of the aperture's
    double split = 0.55;
    int slitPeriods = 12; // grating periods across the aperture's diameter
    double slitDuty = 0.5;
};

// The wavefront over the pupil in pixels of the image: a ray through pupil point u lands at
// star + grad W(u), with W = defocus / 2 |u|^2 + |u|^2 (coma . u). Defocus blurs every region's
// light about its own place; coma (the wavefront of a miscollimated telescope) moves the regions
// by different amounts.
struct Wavefront
{
    double defocus = 0.0;
    double comaX = 0.0;
    double comaY = 0.0;
};

// Where sub-aperture `region` (3 k + part; part 0 central, 1 and 2 the outer halves) sends its
// spike: the angle it runs at (degrees, as the grating makes it) and its mean wavefront slope.
struct RegionSpike
{
    double angle = 0.0;
    double slopeX = 0.0;
    double slopeY = 0.0;
};

// What the frame of such a mask holds, from geometric optics: each region's spike runs through
// star + its region's mean wavefront slope. The three patterns are in the readers' convention:
// directions 120 degrees apart, the first in [0, 60), each focus error along its own normal.
struct ThreePatternTruth
{
    struct Pattern
    {
        double phiCentral = 0.0; // [0, 360)
        double focusError = 0.0;
        focus::ImagePoint crossing;
        // The central spike's direction as the mask lays it (beta_k + 90, any value): the
        // frame generators draw from it.
        double drawnPhi = 0.0;
        double drawnFocusError = 0.0; // along the normal of drawnPhi
    };
    focus::ImagePoint star;
    double theta = 0.0;
    std::array<Pattern, 3> patterns;
    // The plain mean of the three, and their disagreement e_k = mean + v . (cos phi_k, sin phi_k).
    double meanFocusError = 0.0;
    double collimationX = 0.0;
    double collimationY = 0.0;
};

class ThreeSectorPupil
{
  public:
    explicit ThreeSectorPupil(const ThreeSectorMask &mask);

    // -1 where the pupil is closed by the obstruction or outside it; the region otherwise.
    int regionOf(double ux, double uy) const;
    // Open (1) or not (0): the region's slits.
    bool open(double ux, double uy) const;
    // Open share of a square of side `side` centred on (ux, uy).
    float coverage(double ux, double uy, double side) const;

    double spikeAngle(int region) const;
    std::array<RegionSpike, 9> regionSpikes(const Wavefront &wavefront) const;
    ThreePatternTruth truth(focus::ImagePoint star, const Wavefront &wavefront) const;

    const ThreeSectorMask &mask() const { return mask_; }

  private:
    ThreeSectorMask mask_;
};

} // namespace simulator
