#include "PupilFrameCamera.h"

#include "focus/FocusReader.h"

namespace autofocustest
{

PupilFrameCamera::PupilFrameCamera(const SimulatedFocuser &focuser,
                                   const focustest::MaskGeometry &mask, double bestFocus,
                                   double blurPerStep, std::uint64_t seed)
    : focuser_(focuser), simulation_(mask), bestFocus_(bestFocus), blurPerStep_(blurPerStep),
      random_(seed)
{
}

focustest::Exposure PupilFrameCamera::exposureNow() const
{
    focustest::Exposure exposure;
    exposure.defocus = blurPerStep_ * (focuser_.opticalPosition() - bestFocus_);
    exposure.starFlux = 8.0e6;
    exposure.background = 300.0;
    exposure.gain = 1.0;
    exposure.readNoise = 5.0;
    exposure.saturation = 65535.0;
    return exposure;
}

double PupilFrameCamera::trueFocusError() const
{
    return simulation_.geometricTruth(exposureNow()).focusError;
}

autofocus::Exposure PupilFrameCamera::expose(double)
{
    ++frames_;
    std::normal_distribution<double> wander(0.0, 0.3);
    std::uniform_real_distribution<double> seeing(0.5, 1.2);
    focustest::Exposure exposure = exposureNow();
    exposure.star = {121.4 + wander(random_), 133.8 + wander(random_)};
    exposure.seeingSigma = seeing(random_);
    exposure.seed = random_();
    autofocus::Exposure result;
    result.outcome = autofocus::Exposure::Outcome::Read;
    result.reading = focus::ReadFocus(simulation_.render(exposure));
    result.optics.pixelSizeMicrons = 3.2;
    result.optics.focalLengthMillimetres = 1600.0;
    result.optics.apertureMillimetres = 200.0;
    return result;
}

} // namespace autofocustest
