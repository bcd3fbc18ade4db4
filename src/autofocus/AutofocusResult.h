#pragma once

#include "autofocus/DefocusUnits.h"
#include "autofocus/FocusCamera.h"
#include "autofocus/FocusLine.h"

#include <optional>
#include <string>
#include <vector>

namespace autofocus
{

// One position the loop read: the readings there, averaged by their sigmas.
struct AutofocusSample
{
    enum class Role
    {
        Calibration, // to measure the slope and find the zero
        Check,       // a fresh reading at the fitted zero
        Reversal,    // after moving the other way: measures the backlash, not on the line
    };
    int position = 0;
    double focusErrorPx = 0.0;
    double sigmaPx = 0.0;
    double thetaDegrees = 0.0; // half the angle between the outer spikes, as read
    int readings = 0;          // exposures averaged into this sample
    Role role = Role::Calibration;
};

// The focuser's play as the loop measured it: after a reversal the optics move by the
// commanded change less the play, which the reading there shows against the fitted line.
struct BacklashMeasurement
{
    double steps = 0.0;
    double sigmaSteps = 0.0;
    int reversalPosition = 0; // where the reading after the reversal was taken
    int reversalSteps = 0;    // how far the focuser moved the other way to it
};

struct AutofocusResult
{
    enum class Outcome
    {
        Focused,
        Failed,
        Stopped,
        Measured, // only the backlash was asked for, and it was measured
    };
    // Why a run failed, for callers that word it themselves; `message` says it for a person.
    enum class Failure
    {
        None,
        FocuserPositionUnknown,
        StartOutsideTravel,
        RangeTooShort, // for the overshoot past the backlash
        CameraFailed,
        FocuserFailed,
        NoRoomForBacklash,
        BacklashWrongWay, // the reading after a reversal moved the wrong way for any play
        BacklashTooLong,  // the optics did not follow a reversal as long as the loop may make
        NoSecondPosition,
        FocusOutsideRange,
        SlopeTooWeak,
        ReadingsOffLine, // the readings disagree with the line fitted to them
        NoReading,       // the pattern could not be read at a position
        ExposureLimit,
        SignLost, // the star was lost or another target came into view
    };
    Outcome outcome = Outcome::Failed;
    Failure failure = Failure::None;
    int position = 0; // where the focuser was left
    int startPosition = 0;
    // The last reading where the focuser was left (0 when there is none).
    double focusErrorPx = 0.0;
    double sigmaPx = 0.0;
    bool hasReading = false;
    int exposures = 0;
    std::string message;
    // The line fitted to the calibration and check readings, once there was one.
    std::optional<FittedFocusLine> line;
    // The central spike's angle (degrees, not folded into [0, 180)) whose normal the run's
    // readings, and so the line's slope, are measured along.
    std::optional<double> spikeAngle;
    std::vector<AutofocusSample> samples;
    // When the loop measured the backlash itself.
    std::optional<BacklashMeasurement> backlash;
    int overshootSteps = 0;    // past the backlash on every approach, as used at the end
    focus::FrameOptics optics; // what the last exposure said of the optics
    // The last reading where the focuser was left, in micrometres at the focal plane and
    // against the critical focus zone, when the pixel size and the focal ratio are known.
    std::optional<Defocus> defocus;
};

// "focused", "failed", "stopped", "measured": the words scripts see.
const char *OutcomeName(AutofocusResult::Outcome outcome);
// "none", "camera_failed", "slope_too_weak", ...: the failure's code as scripts see it.
const char *FailureName(AutofocusResult::Failure failure);

} // namespace autofocus
