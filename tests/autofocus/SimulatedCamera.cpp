/*
 * Makes up readings from the optical position of the focuser it watches. expose() first records
 * where the focuser stood, then decides in a fixed order whether the exposure fails, stops the
 * run, shows no pattern or gives a noisy reading, and last folds the spike angle, which may turn
 * the sign of e. One seeded generator feeds every random draw, so the same seed and the same moves
 * give the same readings.
 */
#include "SimulatedCamera.h"

#include <cmath>

namespace autofocustest
{

SimulatedCamera::SimulatedCamera(const SimulatedFocuser &focuser, const OpticsSetup &setup)
    : focuser_(focuser), setup_(setup), random_(setup.seed)
{
}

double SimulatedCamera::trueFocusError() const
{
    return setup_.pxPerStep * (focuser_.opticalPosition() - setup_.bestFocus) +
           setup_.flatFocusErrorPx;
}

autofocus::Exposure SimulatedCamera::expose(double)
{
    // Counted from 1, so a setup value of 0 matches no exposure.
    const int number = static_cast<int>(records_.size()) + 1;
    const double truth = trueFocusError();
    records_.push_back({focuser_.motorPosition(), focuser_.opticalPosition(),
                        focuser_.lastDirection(), focuser_.runSinceReversal(), truth,
                        focuser_.commands().size()});
    autofocus::Exposure exposure;
    exposure.optics = setup_.optics;
    if (number == setup_.failOnExposure)
    {
        exposure.outcome = autofocus::Exposure::Outcome::Failed;
        exposure.message = "camera \"Sim CCD\" sent no frame within 32 s";
        return exposure;
    }
    if (number == setup_.stopOnExposure)
    {
        if (setup_.stopFlag)
            setup_.stopFlag->store(true);
        exposure.outcome = autofocus::Exposure::Outcome::Stopped;
        return exposure;
    }
    exposure.outcome = autofocus::Exposure::Outcome::Read;
    focus::FocusReading &reading = exposure.reading;
    reading.theta = 20.0;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const bool missing = chance(random_) < setup_.missingChance;
    if (missing || std::abs(truth) > setup_.readableLimitPx)
    {
        reading.status = focus::ReadingStatus::NoPattern;
        reading.message = "a star, but not the mask's three spikes";
        return exposure;
    }
    const double sigma = setup_.sigmaNearFocus + setup_.sigmaPerPixel * std::abs(truth);
    std::normal_distribution<double> noise(0.0, sigma * setup_.noiseScale);
    const bool shifted = number >= setup_.shiftFromExposure && number <= setup_.shiftToExposure;
    reading.status = focus::ReadingStatus::Ok;
    // The curvature term keeps the sign of e: at 0.01, a truth of 3 px gains 0.09 and one of -3 px
    // loses 0.09.
    reading.focusError = truth + setup_.curvature * truth * std::abs(truth) + noise(random_) +
                         (shifted ? setup_.shiftPx : 0.0);
    reading.focusErrorSigma = sigma;
    foldSpikeAngle(reading, number);
    return exposure;
}

void SimulatedCamera::foldSpikeAngle(focus::FocusReading &reading, int number)
{
    double angle = setup_.spikeAngle + setup_.spikeTurnPerExposure * (number - 1);
    // A normal distribution needs a sigma above 0.
    if (setup_.spikeWobble > 0.0)
        angle += std::normal_distribution<double>(0.0, setup_.spikeWobble)(random_);
    // Each half turn reverses the normal and so the sign of e: 190 degrees folds to 10 and -10 to
    // 170, both with e negated, while 370 folds to 10 with e kept.
    const double halves = std::floor(angle / 180.0);
    reading.phiCentral = angle - 180.0 * halves;
    reading.phiOuter[0] = reading.phiCentral - reading.theta;
    reading.phiOuter[1] = reading.phiCentral + reading.theta;
    if (std::fmod(std::abs(halves), 2.0) != 0.0)
        reading.focusError = -reading.focusError;
}

} // namespace autofocustest
