#include "focus/SignContinuity.h"

#include <cmath>
#include <cstdio>

namespace focus
{

namespace
{
std::string OneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Turning the central spike's angle by k half turns turns its normal with it: e changes
// sign for every half turn.
void TurnByHalves(FocusReading &reading, long halves)
{
    reading.phiCentral += 180.0 * static_cast<double>(halves);
    if (halves % 2 != 0)
        reading.focusError = -reading.focusError;
}

// The outer spikes are lines, the same half a turn on: each is given beside the central one
// (within 90 degrees of it), so that a series shows them alike on either side of 0/180.
void OuterBesideCentral(FocusReading &reading)
{
    for (double &outer : reading.phiOuter)
        outer += 180.0 * std::round((reading.phiCentral - outer) / 180.0);
}
} // namespace

long HalfTurnsToward(double phi, double reference)
{
    const double halves = std::floor((reference - phi) / 180.0 + 0.5);
    return std::isfinite(halves) ? static_cast<long>(halves) : 0;
}

double ErrorOnBranch(double focusError, double phi, double reference)
{
    return HalfTurnsToward(phi, reference) % 2 != 0 ? -focusError : focusError;
}

void SignContinuity::reset()
{
    reference_.reset();
    lastSeconds_.reset();
    framesWithout_ = 0;
}

void SignContinuity::startFrom(double angle)
{
    reset();
    reference_ = angle;
}

std::optional<std::string> SignContinuity::whyAfresh(double turn,
                                                     std::optional<double> seconds) const
{
    if (seconds && lastSeconds_ && *seconds - *lastSeconds_ > limits_.lostAfterSeconds)
        return "no reading for " + OneDecimal(*seconds - *lastSeconds_) + " s: the star was lost";
    if (!seconds && framesWithout_ >= limits_.lostAfterFrames)
        return "no reading in " + std::to_string(framesWithout_) + " frames: the star was lost";
    if (std::abs(turn) > limits_.maxTurnDegrees)
        return "the central spike turned by " + OneDecimal(std::abs(turn)) +
               " degrees since the last reading: another target";
    return std::nullopt;
}

std::optional<std::string> SignContinuity::follow(FocusReading &reading,
                                                  std::optional<double> seconds)
{
    if (!reading.ok() || !std::isfinite(reading.phiCentral))
    {
        ++framesWithout_;
        return std::nullopt;
    }
    std::optional<std::string> afresh;
    if (reference_)
    {
        const long halves = HalfTurnsToward(reading.phiCentral, *reference_);
        const double turn = reading.phiCentral + 180.0 * static_cast<double>(halves) - *reference_;
        afresh = whyAfresh(turn, seconds);
        if (!afresh)
            TurnByHalves(reading, halves);
    }
    OuterBesideCentral(reading);
    reference_ = reading.phiCentral;
    lastSeconds_ = seconds;
    framesWithout_ = 0;
    return afresh;
}

} // namespace focus
