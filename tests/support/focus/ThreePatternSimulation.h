#pragma once

#include "focus/FocusImage.h"
#include "simulator/ThreeSectorMask.h"
#include "support/focus/PupilSimulation.h"

#include <vector>

namespace focustest
{

// Frames of a three-sector mask computed from its pupil, as PupilSimulation does for one
// pattern: each wavelength's field is the FFT of the masked pupil carrying the wavefront
// (defocus, coma), its intensity binned to pixels, then sky and noise. The truth comes from
// geometric optics (ThreeSectorPupil::truth), independently of the FFT.
class ThreePatternSimulation
{
  public:
    static constexpr int SamplesPerPixel = 2;

    ThreePatternSimulation(const simulator::ThreeSectorMask &mask, const Telescope &telescope = {});

    // `exposure.defocus` is ignored: the wavefront says it. Throws std::invalid_argument for a
    // frame larger than the computed focal plane.
    focus::FocusImage render(const Exposure &exposure, const simulator::Wavefront &wavefront,
                             simulator::ThreePatternTruth *truth = nullptr) const;

  private:
    double scaleOf(int wavelength) const;
    double radiusInSamples(int wavelength) const;

    simulator::ThreeSectorPupil pupil_;
    Telescope telescope_;
    int band_ = 0;
    std::vector<std::vector<float>> transmission_; // per wavelength, band * band
    std::vector<double> energy_;
};

} // namespace focustest
