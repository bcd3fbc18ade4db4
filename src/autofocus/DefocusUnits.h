#pragma once

#include "autofocus/FocusCamera.h"

#include <optional>

namespace autofocus
{

// What turns pixels of e into micrometres at the focal plane.
struct OpticsScale
{
    double pixelSizeMicrons = 0.0;
    double focalRatio = 0.0;
    double wavelengthMicrons = 0.55;
    // The central obstruction's diameter as a share of the aperture's (it moves the gratings'
    // shares of the aperture outwards, and with them the spikes).
    double obstruction = 0.0;
};

// The scale from the options where given, else from the frame's header or the camera;
// nothing when the pixel size or the focal ratio is not known.
std::optional<OpticsScale> OpticsScaleFrom(const focus::FrameOptics &optics,
                                           std::optional<double> pixelSizeMicrons,
                                           std::optional<double> focalRatio,
                                           double wavelengthMicrons = 0.55);

struct Defocus
{
    enum class Verdict
    {
        InFocus,    // within the critical focus zone, sigma included
        OutOfFocus, // outside it, sigma included
        CannotTell, // the sigma straddles the zone's edge
    };
    // Longitudinal, at the focal plane; its sign is e's (which side of focus that is
    // depends on how the mask is turned on the telescope).
    double microns = 0.0;
    double sigmaMicrons = 0.0;
    // The whole depth of focus, 4.88 lambda N^2; in focus is within half of it either side.
    double criticalZoneMicrons = 0.0;
    Verdict verdict = Verdict::CannotTell;
};

// "in_focus", "out_of_focus", "cannot_tell".
const char *VerdictName(Defocus::Verdict verdict);

// The focus error e of the mask's pattern in the units of the telescope. A ray through pupil
// point u (in aperture radii) lands b u from the star, b = defocus / (2 N pixel). Each
// grating's spike passes through b times the centroid of its share of the aperture: for the
// central half 4 / (3 pi) along the half's axis, for the quarters the same along both axes.
// The outer spikes, at -+theta, cross on the axis at -(4 / (3 pi)) (1 + tan theta) b, so
// e = (4 / (3 pi)) (2 + tan theta) b, times (1 - eps^3) / (1 - eps^2) with an obstruction eps.
class DefocusUnits
{
  public:
    explicit DefocusUnits(const OpticsScale &scale) : scale_(scale) {}

    // Pixels of e per pixel of blur radius, for the mask's half-angle theta between spikes.
    static double FocusErrorPerBlurRadius(double thetaDegrees, double obstruction = 0.0);

    double micronsPerPixel(double thetaDegrees) const;
    double criticalZoneMicrons() const;
    // theta from the reading itself.
    Defocus convert(double focusErrorPx, double sigmaPx, double thetaDegrees) const;

  private:
    OpticsScale scale_;
};

// e and its sigma at the focal plane, for the spikes' half-angle theta the reading measured;
// nothing when the scale is not known. Every reading is turned into micrometres here.
std::optional<Defocus> DefocusOf(const std::optional<OpticsScale> &scale, double focusErrorPx,
                                 double sigmaPx, double thetaDegrees);

} // namespace autofocus
