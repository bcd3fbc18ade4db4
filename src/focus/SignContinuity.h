#pragma once

#include "focus/FocusReading.h"

#include <optional>
#include <string>

namespace focus
{

// The half turns k that put the angle phi on the branch phi + k * 180 nearest `reference`.
// Exactly a quarter turn apart, where neither branch is nearer, k is rounded up. 0 for an
// angle that is not finite.
long HalfTurnsToward(double phi, double reference);

// A focus error measured along the normal of phi, as measured along the normal of the branch
// nearest `reference`: the normal, and with it the error's sign, turns over with every half
// turn. Every reading is put on its series' branch by this.
double ErrorOnBranch(double focusError, double phi, double reference);

// One frame cannot tell the central spike at phi from the same spike at phi + 180 degrees,
// which gives the same picture with the opposite sign of e; the reader picks phi in
// [0, 180). A series of frames from one telescope can tell them apart: each reading is put
// on the branch phi + k * 180 nearest the previous one, so that a pattern that wobbles or
// turns through 0/180 degrees keeps its sign. The angle then may leave [0, 180).
class SignContinuity
{
  public:
    struct Limits
    {
        // A larger turn between two readings is taken for another target, not a wobble.
        double maxTurnDegrees = 5.0;
        // Without a reading for this long (when times are given) or this many frames in a
        // row (when not), the star is taken for lost and the next reading starts afresh.
        double lostAfterSeconds = 10.0;
        int lostAfterFrames = 5;
    };

    SignContinuity() = default;
    explicit SignContinuity(Limits limits) : limits_(limits) {}

    // Puts an Ok reading on the branch nearest the reference and makes it the reference;
    // other readings only count towards losing the star. `seconds` is the frame's time on
    // any steady clock, or nothing for frames without one (files). Returns why the
    // reference started afresh, when it did after an earlier one ("the star was lost",
    // "another target"), in words that follow "the sign starts afresh: ".
    std::optional<std::string> follow(FocusReading &reading,
                                      std::optional<double> seconds = std::nullopt);

    // Forgets the reference: the next reading keeps the reader's own angle.
    void reset();

    // Carries on from readings taken elsewhere along `angle` (another run of the same
    // telescope), as if the last reading had been there.
    void startFrom(double angle);

    // The angle the last reading was put at, if any.
    std::optional<double> reference() const { return reference_; }

  private:
    std::optional<std::string> whyAfresh(double turn, std::optional<double> seconds) const;

    Limits limits_;
    std::optional<double> reference_;
    std::optional<double> lastSeconds_;
    int framesWithout_ = 0;
};

} // namespace focus
