#pragma once

#include "focus/FocusTolerance.h"

#include <atomic>
#include <optional>

namespace autofocus
{

// How the closed loop runs. Positions and distances are in focuser steps.
struct AutofocusOptions
{
    // Where the loop starts and the middle of the range it may use; default: where the
    // focuser is now.
    std::optional<int> startPosition;
    // The loop never commands a position further than this from the start.
    int rangeSteps = 5000;
    // The focuser's play on reversal; default: the focuser's own setting when it gives one
    // above 0, else the loop measures it.
    std::optional<int> backlashSteps;
    // While the play is unknown every approach overshoots by this, and the reversal that
    // measures it is this long: the largest play a measurement can find.
    int backlashProbeSteps = 1000;
    // Focused when a fresh reading at the fitted zero is within this of zero.
    double tolerancePx = focus::DefaultTolerancePx;
    double exposureSeconds = 2.0;
    // Hard limit on exposures, repeats and averages included.
    int maxExposures = 12;
    // The distance from the first position to the second when the slope is not known yet.
    int initialStepSteps = 500;
    // Steps per pixel of e from an earlier run (signed): lets the second position aim at
    // the zero straight away.
    std::optional<double> expectedStepsPerPixel;
    // Every position that is read is reached moving towards larger positions (true) or
    // smaller ones (false), after an overshoot larger than the backlash.
    bool approachFromBelow = true;
    // Exposures that give no reading are repeated this many times before the loop gives up.
    int retriesWithoutReading = 2;
    // Readings averaged at one position, at most, when their sigma is large.
    int maxReadingsPerPosition = 3;
    // The central spike's angle (degrees) that earlier readings of this telescope were taken
    // along: the loop's readings carry their sign on, so that a slope measured before stays
    // valid. A frame alone cannot tell the spike at phi from phi + 180 with -e.
    std::optional<double> spikeAngle;
    // For the result in micrometres: where given, these win over what the frames say.
    std::optional<double> pixelSizeMicrons;
    std::optional<double> focalRatio;
    double wavelengthMicrons = 0.55;
    double obstruction = 0.0; // the central obstruction's diameter over the aperture's
    // Checked before every move and exposure; set it (from any thread) to stop the loop.
    // The loop then aborts the focuser's motion. Also see AutofocusLoop::requestStop.
    const std::atomic<bool> *stop = nullptr;
};

} // namespace autofocus
