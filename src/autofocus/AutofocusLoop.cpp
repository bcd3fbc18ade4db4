#include "autofocus/AutofocusLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace autofocus
{
namespace
{
// Past the backlash by a quarter of it, and never by less than this.
constexpr int MinOvershootMarginSteps = 50;
// How far past the expected zero the reading that brackets it aims, in pixels of e beyond
// two sigmas of the zero: far enough to land on the other side, near enough to stay linear.
constexpr double BracketMarginPx = 0.15;
// How far off a slope from an earlier run may be (temperature, another filter or camera).
constexpr double HintedSlopeShare = 0.2;
// Averaging stops once sigma is under this share of |e| (far out, the slope is what counts).
constexpr double RelativeSigmaEnough = 0.05;
// A measured play is trusted to this many of its sigmas: the overshoot covers that much more.
constexpr double PlaySigmas = 2.0;
// The reading after the reversal is averaged until its own share of the play's sigma is this
// many steps plus this share of the play, within the usual cap on readings at one position.
constexpr double PlaySigmaWantedSteps = 15.0;
constexpr double PlaySigmaWantedShare = 0.04;
// A reversal shorter than this cannot tell play from noise.
constexpr int MinReversalSteps = 100;

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int Sign(double value)
{
    return value < 0.0 ? -1 : 1;
}

// Play is never negative: a reading that says so is noise about 0, and its sigma says how much.
BacklashMeasurement AtLeastZero(BacklashMeasurement measured)
{
    measured.steps = std::max(measured.steps, 0.0);
    return measured;
}
} // namespace

const char *ActivityName(AutofocusProgress::Activity activity)
{
    switch (activity)
    {
    case AutofocusProgress::Activity::Calibrating:
        return "calibrating";
    case AutofocusProgress::Activity::Checking:
        return "checking";
    case AutofocusProgress::Activity::Repeating:
        return "repeating";
    case AutofocusProgress::Activity::Averaging:
        return "averaging";
    case AutofocusProgress::Activity::Reversing:
        return "backlash";
    }
    return "calibrating";
}

AutofocusLoop::AutofocusLoop(FocusCamera &camera, Focuser &focuser, AutofocusOptions options)
    : camera_(camera), focuser_(focuser), options_(options)
{
    if (options_.spikeAngle)
        spikeAngle_.startFrom(*options_.spikeAngle);
}

void AutofocusLoop::requestStop()
{
    stopRequested_ = true;
    focuser_.abort();
}

bool AutofocusLoop::stopAsked() const
{
    return stopRequested_ || (options_.stop && options_.stop->load());
}

AutofocusResult AutofocusLoop::run()
{
    result_ = {};
    line_ = {};
    fitted_.reset();
    lastGoodPosition_.reset();
    mover_.reset();
    reversalReading_.reset();
    if (setUp(false) && calibrate() && (!measuringPlay_ || measurePlay()))
        converge();
    return result_;
}

AutofocusResult AutofocusLoop::measureBacklash()
{
    result_ = {};
    line_ = {};
    fitted_.reset();
    lastGoodPosition_.reset();
    mover_.reset();
    reversalReading_.reset();
    if (!setUp(true) || !calibrate() || !measurePlay())
        return result_;
    if (stopAsked())
    {
        stopped("stopped before going back to " + std::to_string(result_.startPosition));
        return result_;
    }
    const MoveResult back = mover_->approach(mover_->clampToReachable(result_.startPosition));
    result_.position = mover_->position();
    if (back.outcome != MoveResult::Outcome::Arrived)
    {
        halt(back);
        return result_;
    }
    result_.outcome = AutofocusResult::Outcome::Measured;
    finish();
    result_.message = "backlash measured: " + Fixed(result_.backlash->steps, 0) + " +- " +
                      Fixed(result_.backlash->sigmaSteps, 0) + " steps after " +
                      std::to_string(result_.exposures) + " exposures";
    return result_;
}

bool AutofocusLoop::setUp(bool measureBacklash)
{
    const std::optional<int> now = focuser_.position();
    if (!now)
        return failDevice(Failure::FocuserPositionUnknown,
                          "the focuser does not report its position");
    const int start = options_.startPosition.value_or(*now);
    result_.startPosition = start;
    result_.position = *now;
    AllowedTravel allowed{start - std::max(options_.rangeSteps, 0),
                          start + std::max(options_.rangeSteps, 0)};
    if (const std::optional<FocuserTravel> travel = focuser_.travel())
    {
        if (start < travel->minimum || start > travel->maximum)
            return failDevice(Failure::StartOutsideTravel,
                              "the start position " + std::to_string(start) +
                                  " lies outside the focuser's travel " +
                                  std::to_string(travel->minimum) + " to " +
                                  std::to_string(travel->maximum));
        allowed.low = std::max(allowed.low, travel->minimum);
        allowed.high = std::min(allowed.high, travel->maximum);
    }
    allowed_ = allowed;
    // Many focusers say 0 when their own compensation is off: that says nothing of the play.
    const int told = std::max(0, options_.backlashSteps.value_or(0));
    const int reported = std::max(0, focuser_.backlashSteps().value_or(0));
    measuringPlay_ = measureBacklash || (!options_.backlashSteps && reported == 0);
    if (measuringPlay_)
        return placeMover(std::max(options_.backlashProbeSteps, MinReversalSteps));
    const int backlash = options_.backlashSteps ? told : reported;
    return placeMover(backlash + std::max(MinOvershootMarginSteps, backlash / 4));
}

bool AutofocusLoop::placeMover(int overshoot)
{
    const int position = mover_ ? mover_->position() : result_.position;
    mover_.emplace(focuser_, allowed_, overshoot, options_.approachFromBelow ? 1 : -1, position);
    result_.overshootSteps = overshoot;
    const AllowedTravel reachable = mover_->reachable();
    if (reachable.low > reachable.high)
        return failDevice(Failure::RangeTooShort, "the range " + std::to_string(allowed_.low) +
                                                      " to " + std::to_string(allowed_.high) +
                                                      " is too short for an overshoot of " +
                                                      std::to_string(overshoot) + " steps");
    return true;
}

// With the play taken up, the focuser passes the zero and comes back the other way by the
// probe's length, to where the optics land near the zero whatever the play (sharp readings,
// the line known best). The optics lag by the play, so the reading lies off the line by the
// play times the slope; if the play exceeds the reversal the optics did not move at all.
bool AutofocusLoop::measurePlay()
{
    const int direction = options_.approachFromBelow ? 1 : -1;
    const int probe = mover_->overshoot();
    const int passed = mover_->clampToReachable(fitted_->zeroPosition + direction * probe / 2.0);
    reversalPosition_ = std::clamp(passed - direction * probe, allowed_.low, allowed_.high);
    reversalSteps_ = std::abs(passed - reversalPosition_);
    if (reversalSteps_ < MinReversalSteps)
        return failHere(Failure::NoRoomForBacklash,
                        "no room to measure the backlash: the range ends " +
                            std::to_string(reversalSteps_) + " steps beyond " +
                            std::to_string(passed));
    for (const int target : {passed, reversalPosition_})
    {
        if (stopAsked())
            return stopped("stopped before moving to " + std::to_string(target));
        const MoveResult move =
            target == passed ? mover_->approach(target) : mover_->reverseTo(target);
        result_.position = mover_->position();
        if (move.outcome != MoveResult::Outcome::Arrived)
            return halt(move);
    }
    if (readHere(AutofocusSample::Role::Reversal, true) != Step::Read)
        return false;
    const BacklashMeasurement measured = playFrom(*fitted_);
    result_.backlash = AtLeastZero(measured);
    if (measured.steps < -PlaySigmas * measured.sigmaSteps - MinOvershootMarginSteps)
        return failHere(
            Failure::BacklashWrongWay,
            "the reading after reversing lies " + Fixed(-measured.steps, 0) + " +- " +
                Fixed(measured.sigmaSteps, 0) +
                " steps the wrong way for any backlash: did the star or the seeing change?");
    if (measured.steps + PlaySigmas * measured.sigmaSteps >= reversalSteps_)
        return failHere(Failure::BacklashTooLong,
                        "the backlash is about " + std::to_string(reversalSteps_) +
                            " steps or more: the optics did not follow a reversal that long");
    const double play = std::max(measured.steps, 0.0);
    const double covered = play + PlaySigmas * measured.sigmaSteps;
    return placeMover(static_cast<int>(
        std::ceil(covered + std::max<double>(MinOvershootMarginSteps, play / 4.0))));
}

// The lost motion on the reversal against the line: its uncertainty takes in the reading's,
// the line's at that position, and the slope's it is divided by. Not clamped at 0.
BacklashMeasurement AutofocusLoop::playFrom(const FittedFocusLine &line) const
{
    const int direction = options_.approachFromBelow ? 1 : -1;
    const FocusPoint read{static_cast<double>(reversalPosition_), reversalReading_->mean(),
                          reversalReading_->sigma()};
    const double k = line.pxPerStep;
    const double play = (read.focusErrorPx - line.focusErrorAt(read.position)) / (k * direction);
    const double offLine = std::hypot(FocusLine::uncertainty(read), line_.sigmaAt(read.position));
    const double sigma = std::hypot(offLine / std::abs(k), play * line.pxPerStepSigma / k);
    return {play, sigma, reversalPosition_, reversalSteps_};
}

bool AutofocusLoop::calibrate()
{
    if (!moveAndRead(mover_->clampToReachable(result_.startPosition),
                     AutofocusSample::Role::Calibration))
        return false;
    if (!readSecondPosition())
        return false;
    for (;;)
    {
        if (!fitted_)
            return failHere(Failure::NoSecondPosition,
                            "the range leaves no room to read at a second position");
        const FittedFocusLine line = *fitted_;
        const AllowedTravel reachable = mover_->reachable();
        const double significance = line.slopeSignificance();
        if (significance < SlopeSignKnown)
        {
            if (!widen(line))
                return false;
            continue;
        }
        const double zero = line.zeroPosition;
        if (zero < reachable.low || zero > reachable.high)
        {
            // The zero may be a long extrapolation: read at the end of the range facing it
            // before giving up.
            const int edge = zero < reachable.low ? reachable.low : reachable.high;
            if (!hasSampleAt(edge))
            {
                if (!moveAndRead(edge, AutofocusSample::Role::Calibration))
                    return false;
                continue;
            }
            if (!bracketed())
                return failHere(Failure::FocusOutsideRange,
                                "best focus lies at about " + Fixed(zero, 0) +
                                    ", outside the range " + std::to_string(reachable.low) +
                                    " to " + std::to_string(reachable.high));
        }
        if (!bracketed())
        {
            const int next = bracketPosition(line);
            if (!hasSampleAt(next))
            {
                if (!moveAndRead(next, AutofocusSample::Role::Calibration))
                    return false;
                continue;
            }
            // The zero lies at the end of the range: there is no other side to read.
        }
        if (significance >= MinSlopeSignificance)
            return true;
        if (!widen(line))
            return false;
    }
}

bool AutofocusLoop::widen(const FittedFocusLine &line)
{
    const std::optional<int> wider = widerPosition(line);
    if (!wider)
        return failHere(Failure::SlopeTooWeak, "the slope is too weak to trust: e changes by " +
                                                   Fixed(line.pxPerStep * 1000.0, 4) + " +- " +
                                                   Fixed(line.pxPerStepSigma * 1000.0, 4) +
                                                   " px per 1000 steps over the whole range");
    return moveAndRead(*wider, AutofocusSample::Role::Calibration);
}

bool AutofocusLoop::converge()
{
    for (;;)
    {
        const FittedFocusLine line = *fitted_;
        const AllowedTravel reachable = mover_->reachable();
        if (line.zeroPosition < reachable.low || line.zeroPosition > reachable.high)
            return failHere(Failure::FocusOutsideRange,
                            "best focus lies at about " + Fixed(line.zeroPosition, 0) +
                                ", outside the range " + std::to_string(reachable.low) + " to " +
                                std::to_string(reachable.high));
        const int target = mover_->clampToReachable(line.zeroPosition);
        const AutofocusSample &last = result_.samples.back();
        const bool freshHere = last.position == target && target == mover_->position();
        if (freshHere && std::abs(last.focusErrorPx) <= options_.tolerancePx)
            return focused();
        if (!moveAndRead(target, AutofocusSample::Role::Check))
            return false;
        if (std::abs(result_.samples.back().focusErrorPx) <= options_.tolerancePx)
            return focused();
    }
}

// The second position may be the wrong way, out where the pattern fades: then the first
// position's other side is tried before giving up.
bool AutofocusLoop::readSecondPosition()
{
    const int first = result_.samples.front().position;
    const int second = secondPosition();
    const Step step = tryMoveAndRead(second, AutofocusSample::Role::Calibration, false);
    if (step != Step::NoReading)
        return step == Step::Read;
    const int mirrored = mover_->clampToReachable(2.0 * first - second);
    if (mirrored == first || mirrored == second)
        return failHere(Failure::NoReading, result_.message);
    return moveAndRead(mirrored, AutofocusSample::Role::Calibration);
}

bool AutofocusLoop::moveAndRead(int target, AutofocusSample::Role role)
{
    return tryMoveAndRead(target, role, true) == Step::Read;
}

AutofocusLoop::Step AutofocusLoop::tryMoveAndRead(int target, AutofocusSample::Role role,
                                                  bool missingIsFatal)
{
    if (stopAsked())
    {
        stopped("stopped before moving to " + std::to_string(target));
        return Step::Ended;
    }
    const MoveResult move = mover_->approach(target);
    result_.position = mover_->position();
    if (move.outcome != MoveResult::Outcome::Arrived)
    {
        halt(move);
        return Step::Ended;
    }
    const Step read = readHere(role, missingIsFatal);
    if (read != Step::Read)
        return read;
    fitted_ = line_.fit();
    if (line_.points().size() >= 3 && fitted_ && line_.worstDeviation(*fitted_) > MaxDeviation)
    {
        failHere(Failure::ReadingsOffLine,
                 "the readings disagree with the line fitted to them (one lies " +
                     Fixed(line_.worstDeviation(*fitted_), 1) +
                     " of its sigmas off): is the backlash larger than " +
                     std::to_string(mover_->overshoot()) +
                     " steps, or did the star or the seeing change?");
        return Step::Ended;
    }
    return Step::Read;
}

// A check has to show |e| within the tolerance; a calibration reading only has to be
// small against the changes of e the slope is measured from.
double AutofocusLoop::sigmaLimit(double focusError, AutofocusSample::Role role) const
{
    const double floor =
        role == AutofocusSample::Role::Check ? options_.tolerancePx / 2.0 : options_.tolerancePx;
    return std::max(floor, RelativeSigmaEnough * std::abs(focusError));
}

AutofocusLoop::Step AutofocusLoop::readHere(AutofocusSample::Role role, bool missingIsFatal)
{
    const int position = mover_->position();
    int missing = 0;
    ReadingAverage average;
    while (!enoughHere(average, role))
    {
        if (stopAsked())
        {
            stopped("stopped before exposing at " + std::to_string(position));
            return Step::Ended;
        }
        if (result_.exposures >= options_.maxExposures)
        {
            if (!average.empty())
                break; // the last exposure allowed: what was read here has to do
            failHere(Failure::ExposureLimit,
                     "no focus within " + std::to_string(options_.maxExposures) + " exposures");
            return Step::Ended;
        }
        const std::optional<focus::FocusReading> reading =
            expose(activityFor(role, missing, average));
        if (!reading)
            return Step::Ended;
        if (reading->ok())
        {
            average.add(*reading);
            continue;
        }
        if (++missing <= options_.retriesWithoutReading)
            continue;
        const std::string why = "no reading at " + std::to_string(position) + " in " +
                                std::to_string(missing) + " exposures: " + reading->message;
        if (!missingIsFatal)
        {
            result_.message = why;
            return Step::NoReading;
        }
        failHere(Failure::NoReading, why);
        return Step::Ended;
    }
    keep(position, average, role);
    return Step::Read;
}

bool AutofocusLoop::enoughHere(const ReadingAverage &average, AutofocusSample::Role role) const
{
    if (average.empty())
        return false;
    if (role == AutofocusSample::Role::Reversal && fitted_)
    {
        const double k = std::abs(fitted_->pxPerStep);
        const double play = std::abs(average.mean() - fitted_->focusErrorAt(reversalPosition_)) / k;
        if (average.sigma() > (PlaySigmaWantedSteps + PlaySigmaWantedShare * play) * k)
            return average.count() >= std::max(1, options_.maxReadingsPerPosition);
    }
    // A check outside the tolerance by more than its sigma is not averaged: a reading
    // nearer the zero that the line, with this reading in it, gives next is worth more.
    const bool clearlyOff = role == AutofocusSample::Role::Check &&
                            std::abs(average.mean()) - average.sigma() > options_.tolerancePx;
    return clearlyOff || average.sigma() <= sigmaLimit(average.mean(), role) ||
           average.count() >= std::max(1, options_.maxReadingsPerPosition);
}

AutofocusProgress::Activity AutofocusLoop::activityFor(AutofocusSample::Role role, int missing,
                                                       const ReadingAverage &average) const
{
    if (role == AutofocusSample::Role::Reversal)
        return AutofocusProgress::Activity::Reversing;
    if (missing > 0)
        return AutofocusProgress::Activity::Repeating;
    if (!average.empty())
        return AutofocusProgress::Activity::Averaging;
    return role == AutofocusSample::Role::Check ? AutofocusProgress::Activity::Checking
                                                : AutofocusProgress::Activity::Calibrating;
}

std::optional<focus::FocusReading> AutofocusLoop::expose(AutofocusProgress::Activity activity)
{
    const Exposure exposure = camera_.expose(options_.exposureSeconds);
    ++result_.exposures;
    if (exposure.outcome == Exposure::Outcome::Failed)
    {
        failDevice(Failure::CameraFailed, exposure.message);
        return std::nullopt;
    }
    if (exposure.outcome == Exposure::Outcome::Stopped)
    {
        stopped(exposure.message.empty() ? "stopped during an exposure" : exposure.message);
        return std::nullopt;
    }
    result_.optics = exposure.optics;
    focus::FocusReading reading = exposure.reading;
    const std::optional<std::string> signLost = followSpikeAngle(reading);
    report(reading, activity);
    if (signLost)
    {
        failHere(Failure::SignLost, *signLost);
        return std::nullopt;
    }
    return reading;
}

// One sign for the whole run: the slope and the zero are only valid along one normal. The
// run's first reading may start afresh from an angle it was handed (another target since).
std::optional<std::string> AutofocusLoop::followSpikeAngle(focus::FocusReading &reading)
{
    const std::optional<std::string> afresh = spikeAngle_.follow(reading);
    const bool firstReading = !result_.spikeAngle;
    if (reading.ok())
        result_.spikeAngle = spikeAngle_.reference();
    if (afresh && !firstReading)
        return "the sign of e cannot be carried on: " + *afresh;
    return std::nullopt;
}

void AutofocusLoop::keep(int position, const ReadingAverage &average, AutofocusSample::Role role)
{
    if (role == AutofocusSample::Role::Reversal)
    {
        reversalReading_ = average; // off the line by the play: kept apart
        return;
    }
    AutofocusSample sample;
    sample.position = position;
    sample.focusErrorPx = average.mean();
    sample.sigmaPx = average.sigma();
    sample.thetaDegrees = average.thetaDegrees();
    sample.readings = average.count();
    sample.role = role;
    result_.samples.push_back(sample);
    line_.add({static_cast<double>(position), sample.focusErrorPx, sample.sigmaPx});
    lastGoodPosition_ = position;
}

void AutofocusLoop::report(const focus::FocusReading &reading, AutofocusProgress::Activity activity)
{
    if (!progress_)
        return;
    AutofocusProgress progress;
    progress.exposure = result_.exposures;
    progress.position = mover_->position();
    progress.reading = reading;
    progress.activity = activity;
    progress.line = fitted_;
    progress_(progress);
}

int AutofocusLoop::secondPosition() const
{
    const AutofocusSample &first = result_.samples.front();
    const int direction = options_.approachFromBelow ? 1 : -1;
    int step = direction * std::max(1, options_.initialStepSteps);
    if (options_.expectedStepsPerPixel && *options_.expectedStepsPerPixel != 0.0)
    {
        // Aim past the zero the earlier slope predicts, by what a slope 20 % off would miss
        // it by, so that the zero lies between the two readings; and move by at least one
        // pixel's worth so that this run measures its own slope well.
        const double stepsPerPixel = *options_.expectedStepsPerPixel;
        const double toZero = -first.focusErrorPx * stepsPerPixel;
        const double past = std::abs(stepsPerPixel) * (BracketMarginPx + 2.0 * first.sigmaPx) +
                            HintedSlopeShare * std::abs(toZero);
        const double distance = std::max(std::abs(toZero) + past, std::abs(stepsPerPixel));
        step = static_cast<int>(std::lround((toZero == 0.0 ? direction : Sign(toZero)) * distance));
    }
    const AllowedTravel reachable = mover_->reachable();
    if (reachable.contains(first.position + step))
        return first.position + step;
    if (reachable.contains(first.position - step))
        return first.position - step;
    return first.position + step > reachable.high ? reachable.high : reachable.low;
}

std::optional<int> AutofocusLoop::widerPosition(const FittedFocusLine &line) const
{
    int low = result_.samples.front().position, high = low;
    for (const AutofocusSample &s : result_.samples)
    {
        low = std::min(low, s.position);
        high = std::max(high, s.position);
    }
    // Far enough that the slope, if it is what these readings hint at, stands out clearly.
    const double significance = std::max(line.slopeSignificance(), 0.5);
    const double growth = std::clamp(2.0 * MinSlopeSignificance / significance, 2.0, 8.0);
    const int extra = static_cast<int>(std::lround((growth - 1.0) * std::max(high - low, 1)));
    const AllowedTravel reachable = mover_->reachable();
    const int forward = options_.approachFromBelow ? 1 : -1;
    const int ends[2] = {forward > 0 ? high : low, forward > 0 ? low : high};
    for (int k = 0; k < 2; ++k)
    {
        const int way = k == 0 ? forward : -forward;
        const int candidate = mover_->clampToReachable(ends[k] + way * static_cast<double>(extra));
        if (candidate != ends[k] && reachable.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool AutofocusLoop::bracketed() const
{
    bool below = false, above = false;
    for (const AutofocusSample &s : result_.samples)
    {
        below = below || s.focusErrorPx < 0.0;
        above = above || s.focusErrorPx > 0.0;
    }
    return below && above;
}

int AutofocusLoop::bracketPosition(const FittedFocusLine &line) const
{
    // All readings so far lie on one side of the zero: aim past it, on the other side.
    const int side = Sign(result_.samples.back().position - line.zeroPosition);
    const double margin = 2.0 * line.zeroSigma + BracketMarginPx / std::abs(line.pxPerStep);
    return mover_->clampToReachable(line.zeroPosition - side * margin);
}

bool AutofocusLoop::hasSampleAt(int position) const
{
    return std::any_of(result_.samples.begin(), result_.samples.end(),
                       [position](const AutofocusSample &s) { return s.position == position; });
}

bool AutofocusLoop::halt(const MoveResult &move)
{
    if (move.outcome == MoveResult::Outcome::Stopped)
        return stopped(move.message.empty() ? "stopped during a move" : move.message);
    return failDevice(Failure::FocuserFailed, move.message);
}

bool AutofocusLoop::failDevice(Failure failure, const std::string &message)
{
    result_.outcome = AutofocusResult::Outcome::Failed;
    result_.failure = failure;
    result_.message = message;
    finish();
    return false;
}

bool AutofocusLoop::failHere(Failure failure, const std::string &message)
{
    result_.outcome = AutofocusResult::Outcome::Failed;
    result_.failure = failure;
    result_.message = message;
    // Leave the focuser where it last gave a reading, approached the usual way.
    if (lastGoodPosition_ && *lastGoodPosition_ != mover_->position() && !stopAsked())
    {
        const MoveResult back = mover_->approach(*lastGoodPosition_);
        if (back.outcome != MoveResult::Outcome::Arrived)
            result_.message += "; going back to " + std::to_string(*lastGoodPosition_) +
                               " failed: " + back.message;
    }
    finish();
    return false;
}

bool AutofocusLoop::stopped(const std::string &message)
{
    focuser_.abort();
    result_.outcome = AutofocusResult::Outcome::Stopped;
    result_.message = message;
    finish();
    return false;
}

bool AutofocusLoop::focused()
{
    result_.outcome = AutofocusResult::Outcome::Focused;
    finish();
    result_.message = "focused at " + std::to_string(result_.position) +
                      ": e = " + Fixed(result_.focusErrorPx, 3) + " +- " +
                      Fixed(result_.sigmaPx, 3) + " px after " + std::to_string(result_.exposures) +
                      " exposures";
    return true;
}

void AutofocusLoop::finish()
{
    if (mover_)
        result_.position = mover_->position();
    result_.line = fitted_;
    // The readings since the play was measured know the line better: so the play too.
    if (reversalReading_ && fitted_)
        result_.backlash = AtLeastZero(playFrom(*fitted_));
    for (auto s = result_.samples.rbegin(); s != result_.samples.rend(); ++s)
        if (s->position == result_.position)
        {
            result_.hasReading = true;
            result_.focusErrorPx = s->focusErrorPx;
            result_.sigmaPx = s->sigmaPx;
            inMicrometres(*s);
            break;
        }
}

void AutofocusLoop::inMicrometres(const AutofocusSample &sample)
{
    std::optional<OpticsScale> scale = OpticsScaleFrom(
        result_.optics, options_.pixelSizeMicrons, options_.focalRatio, options_.wavelengthMicrons);
    if (scale)
        scale->obstruction = options_.obstruction;
    result_.defocus = DefocusOf(scale, sample.focusErrorPx, sample.sigmaPx, sample.thetaDegrees);
}

} // namespace autofocus
