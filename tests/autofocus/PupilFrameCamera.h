#pragma once

#include "SimulatedFocuser.h"
#include "autofocus/FocusCamera.h"
#include "support/focus/PupilSimulation.h"

#include <cstdint>
#include <random>

namespace autofocustest
{

// A camera whose frames are computed from the mask's pupil at the blur the focuser's optical
// position gives, with camera noise, seeing and the star wandering, and read by the real
// reader: the loop meets the readings a telescope would give it.
class PupilFrameCamera : public autofocus::FocusCamera
{
  public:
    PupilFrameCamera(const SimulatedFocuser &focuser, const focustest::MaskGeometry &mask,
                     double bestFocus, double blurPerStep, std::uint64_t seed);

    autofocus::Exposure expose(double seconds) override;

    // e of the pattern at the focuser's optical position now, from geometric optics.
    double trueFocusError() const;
    int frames() const { return frames_; }

  private:
    focustest::Exposure exposureNow() const;

    const SimulatedFocuser &focuser_;
    focustest::PupilSimulation simulation_;
    double bestFocus_;
    double blurPerStep_;
    std::mt19937_64 random_;
    int frames_ = 0;
};

} // namespace autofocustest
