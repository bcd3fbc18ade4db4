#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"
#include "support/focus/AnalyticFrame.h"
#include "support/focus/MaskPupil.h"
#include "support/focus/SpikeCentroids.h"

#include <array>
#include <cstdint>
#include <vector>

namespace focustest
{

// The telescope and the light. Scales are the diffraction scale lambda * F / pixel at the
// band's two ends: 1.0 and 1.75 is 400 to 700 nm at f/8 on 3.2 um pixels. The focal plane is
// computed at two samples per pixel; the FFT's size sets how far the pattern extends before
// it wraps round (fftSize / 2 pixels).
struct Telescope
{
    double shortestScale = 1.0; // must be >= 1 so that the intensity is not aliased
    double longestScale = 1.75;
    int wavelengths = 24;
    int fftSize = 768;
};

// One frame through the telescope. `defocus` is the geometric blur's radius in pixels: a ray
// through pupil point u lands at star + defocus * u, so its sign says which side of focus
// (at f/8 with 3.2 um pixels, one pixel is a focuser move of 2 * 8 * 3.2 um = 51.2 um).
struct Exposure
{
    int width = 256;
    int height = 256;
    focus::ImagePoint star{128.3, 127.6}; // where the aperture's middle is imaged
    double defocus = 0.0;
    double seeingSigma = 0.0; // Gaussian blur of the whole image, pixels
    double starFlux = 2.0e7;  // all of the star's light, in image units
    double background = 0.0;
    double gain = 0.0;       // electrons per unit; 0: no shot noise
    double readNoise = 0.0;  // units
    double saturation = 0.0; // the camera's full scale: brighter pixels read this; 0: none
    std::uint64_t seed = 1;
};

// Frames of the mask's pattern computed from its pupil: polychromatic diffraction by FFT,
// binned to pixels, with noise. The truth comes from geometric optics, independently.
class PupilSimulation
{
  public:
    static constexpr int SamplesPerPixel = 2;

    explicit PupilSimulation(const MaskGeometry &mask, const Telescope &telescope = {});

    // Throws std::invalid_argument if the frame is larger than the computed focal plane.
    // focusErrorFloor, if given, gets the least standard deviation of the focus error that
    // the frame's noise allows.
    focus::FocusImage render(const Exposure &exposure, FrameTruth *truth = nullptr,
                             double *focusErrorFloor = nullptr) const;

    // Central spike, then the outer ones at -theta and +theta.
    std::array<SpikeLine, 3> spikeLines(const Exposure &exposure) const;
    FrameTruth geometricTruth(const Exposure &exposure) const;

    const MaskPupil &pupil() const { return pupil_; }

  private:
    double scaleOf(int wavelength) const;
    double radiusInSamples(int wavelength) const;
    void sampleTransmissions();
    std::vector<double> focalPlaneIntensity(const Exposure &exposure) const;
    double focusErrorFloor(const focus::FocusImage &noiseFree, const Exposure &exposure) const;
    double weakestSpikeSnr(const focus::FocusImage &noiseFree, const Exposure &exposure,
                           const FrameTruth &truth) const;

    MaskGeometry mask_;
    Telescope telescope_;
    MaskPupil pupil_;
    int band_ = 0; // side of the square of pupil samples that can be open
    std::vector<std::vector<float>> transmission_; // per wavelength, band * band
    std::vector<double> energy_;                   // per wavelength, sum of squares
};

} // namespace focustest
