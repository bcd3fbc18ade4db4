#pragma once

#include "autofocus/AutofocusOptions.h"
#include "autofocus/AutofocusResult.h"
#include "autofocus/FocusCamera.h"
#include "autofocus/FocusLine.h"
#include "autofocus/Focuser.h"
#include "autofocus/ReadingAverage.h"
#include "autofocus/SameSideApproach.h"
#include "focus/SignContinuity.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace autofocus
{

// What the loop did with one exposure: enough for a line of output or a point on a plot.
struct AutofocusProgress
{
    enum class Activity
    {
        Calibrating, // a reading to measure the slope
        Checking,    // a fresh reading at the fitted zero
        Repeating,   // the exposure before gave no reading
        Averaging,   // the readings here were too uncertain on their own
        Reversing,   // a reading after moving the other way, to measure the backlash
    };
    int exposure = 0; // counted from 1
    int position = 0;
    focus::FocusReading reading;
    Activity activity = Activity::Calibrating;
    // The line as fitted to the readings before this one, once there is one.
    std::optional<FittedFocusLine> line;
};

// "calibrating", "checking", "repeating", "averaging", "backlash".
const char *ActivityName(AutofocusProgress::Activity activity);

// The closed loop: e is linear in the focuser's position, so a few readings give the slope
// and the zero. Reads at two or more positions until the zero lies between readings of
// either sign, moves to it and checks with a fresh reading, refining until |e| is within the
// tolerance. Every position is approached from the same side with an overshoot larger than
// the backlash, and none lies outside the range about the start or the focuser's travel.
// When the backlash is not known (not given, and the focuser says 0 or nothing), the loop
// measures it once the slope is known: one reading after a reversal shows the lost motion.
class AutofocusLoop
{
  public:
    using ProgressCallback = std::function<void(const AutofocusProgress &)>;

    AutofocusLoop(FocusCamera &camera, Focuser &focuser, AutofocusOptions options);

    void onProgress(ProgressCallback callback) { progress_ = std::move(callback); }

    // Blocks until focused, failed or stopped.
    AutofocusResult run();
    // Only measures the backlash (whatever the options say of it) and brings the focuser back
    // to the start, approached the usual way: Measured, Failed or Stopped.
    AutofocusResult measureBacklash();

    // From any thread: the loop stops before its next step and the motion is aborted now.
    void requestStop();

    // Readings must change with the position by this many of their sigmas to be trusted;
    // from SlopeSignKnown on, the loop already aims at the zero they point to.
    static constexpr double MinSlopeSignificance = 6.0;
    static constexpr double SlopeSignKnown = 3.0;
    // A reading further than this many of its uncertainties off the fitted line stops the loop.
    static constexpr double MaxDeviation = 4.5;

  private:
    bool setUp(bool measureBacklash);
    bool placeMover(int overshoot);
    bool calibrate();
    bool measurePlay();
    BacklashMeasurement playFrom(const FittedFocusLine &line) const;
    bool converge();
    bool widen(const FittedFocusLine &line);
    enum class Step
    {
        Read,
        NoReading, // only when the caller asked to be told rather than stop
        Ended,     // the result says why
    };
    bool moveAndRead(int target, AutofocusSample::Role role);
    Step tryMoveAndRead(int target, AutofocusSample::Role role, bool missingIsFatal);
    Step readHere(AutofocusSample::Role role, bool missingIsFatal);
    bool enoughHere(const ReadingAverage &average, AutofocusSample::Role role) const;
    AutofocusProgress::Activity activityFor(AutofocusSample::Role role, int missing,
                                            const ReadingAverage &average) const;
    // The reading, or nothing when the exposure failed or was stopped (the run has ended).
    std::optional<focus::FocusReading> expose(AutofocusProgress::Activity activity);
    // Why the run must end when the reading cannot carry the run's sign on.
    std::optional<std::string> followSpikeAngle(focus::FocusReading &reading);
    void keep(int position, const ReadingAverage &average, AutofocusSample::Role role);
    bool readSecondPosition();
    void report(const focus::FocusReading &reading, AutofocusProgress::Activity activity);
    bool stopAsked() const;

    int secondPosition() const;
    std::optional<int> widerPosition(const FittedFocusLine &line) const;
    bool bracketed() const;
    int bracketPosition(const FittedFocusLine &line) const;
    bool hasSampleAt(int position) const;
    double sigmaLimit(double focusError, AutofocusSample::Role role) const;

    // Each ends the run: the result says why.
    using Failure = AutofocusResult::Failure;
    bool failDevice(Failure failure, const std::string &message);
    bool failHere(Failure failure, const std::string &message);
    bool stopped(const std::string &message);
    bool focused();
    bool halt(const MoveResult &move);
    void finish();
    void inMicrometres(const AutofocusSample &sample);

    FocusCamera &camera_;
    Focuser &focuser_;
    AutofocusOptions options_;
    ProgressCallback progress_;
    std::atomic<bool> stopRequested_{false};

    AutofocusResult result_;
    std::optional<SameSideApproach> mover_;
    FocusLine line_;
    std::optional<FittedFocusLine> fitted_;
    std::optional<int> lastGoodPosition_;
    AllowedTravel allowed_;
    bool measuringPlay_ = false;
    std::optional<ReadingAverage> reversalReading_;
    int reversalPosition_ = 0;
    int reversalSteps_ = 0;
    focus::SignContinuity spikeAngle_;
};

} // namespace autofocus
