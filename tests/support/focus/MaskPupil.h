#pragma once

#include <array>

namespace focustest
{

// The mask over the telescope's aperture, in pupil coordinates u normalised to the aperture's
// radius and oriented like the image (x right, y down). In the mask's own frame (a, b) the
// dividing line runs along a; the half b >= 0 holds one grating whose slits run along b,
// across the dividing line; the half b < 0 is split at a = 0 into two quarters whose slits
// are tilted by -theta (a < 0) and +theta (a >= 0) against the first half's. The whole mask
// is then turned by `rotation` from +x towards +y.
struct MaskGeometry
{
    double rotation = 0.0;    // degrees, any value
    double theta = 20.0;      // degrees
    double obstruction = 0.0; // central obstruction's diameter as a share of the aperture's
    int slitPeriods = 10;     // grating periods across the aperture's diameter
    double slitDuty = 0.5;    // open share of each period
};

// One grating's share of the aperture: its spike runs along `spikeAngle` (degrees, across
// its slits), and `centroid` is where the middle of that share lies in the pupil. It is the
// centroid of the whole share, not of its open slits: every diffraction order that makes up
// the spike away from the core carries the share's outline, slits or not.
struct SubAperture
{
    double spikeAngle = 0.0;
    double centroid[2] = {0.0, 0.0};
};

class MaskPupil
{
  public:
    explicit MaskPupil(const MaskGeometry &geometry);

    // Central half, then the quarters at -theta and +theta.
    const std::array<SubAperture, 3> &subApertures() const { return subs_; }

    // Open (1) or not (0) at a point of the pupil.
    bool open(double ux, double uy) const;

    // Open share of a square of side `side` centred on (ux, uy): the pupil sampled with its
    // edges anti-aliased, so that its sampled centroids match the continuous ones closely.
    float coverage(double ux, double uy, double side) const;

  private:
    struct Local
    {
        double a, b;
    };
    Local toMask(double ux, double uy) const;
    int regionOf(const Local &p) const;
    double gratingPhase(int region, const Local &p) const;
    double distanceToEdge(const Local &p, double radius) const;

    MaskGeometry geometry_;
    double cosRot_, sinRot_;
    double slitDirection_[3][2]; // per region: the grating's vector, in the mask's frame
    double period_;
    std::array<SubAperture, 3> subs_;
};

} // namespace focustest
