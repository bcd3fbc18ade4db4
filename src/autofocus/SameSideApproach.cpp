#include "autofocus/SameSideApproach.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace autofocus
{
namespace
{
// A focuser may stop a step or two off the position asked for; more is a fault.
constexpr int ArrivalSlackSteps = 2;
} // namespace

SameSideApproach::SameSideApproach(Focuser &focuser, AllowedTravel allowed, int overshootSteps,
                                   int direction, int currentPosition)
    : focuser_(focuser), allowed_(allowed), overshoot_(overshootSteps),
      direction_(direction >= 0 ? 1 : -1), position_(currentPosition)
{
}

AllowedTravel SameSideApproach::reachable() const
{
    if (direction_ > 0)
        return {allowed_.low + overshoot_, allowed_.high};
    return {allowed_.low, allowed_.high - overshoot_};
}

int SameSideApproach::clampToReachable(double position) const
{
    const AllowedTravel r = reachable();
    const double clamped =
        std::clamp(position, static_cast<double>(r.low), static_cast<double>(r.high));
    return static_cast<int>(std::lround(clamped));
}

MoveResult SameSideApproach::approach(int target)
{
    if (!reachable().contains(target))
    {
        MoveResult refused;
        refused.position = position_;
        refused.message = "refused to move to " + std::to_string(target) +
                          ": it cannot be approached inside the allowed travel " +
                          std::to_string(allowed_.low) + " to " + std::to_string(allowed_.high);
        return refused;
    }
    // Moving on the same way keeps the play taken up, and a run longer than the overshoot
    // takes it up whatever its state; anything else backs off past the target first.
    const int ahead = (target - position_) * direction_;
    if (!(ahead >= overshoot_ || (playTakenUp_ && ahead >= 0)))
    {
        const MoveResult back = moveTo(target - direction_ * overshoot_);
        if (back.outcome != MoveResult::Outcome::Arrived)
            return back;
    }
    MoveResult arrived = moveTo(target);
    if (arrived.outcome == MoveResult::Outcome::Arrived)
        playTakenUp_ = true;
    return arrived;
}

MoveResult SameSideApproach::reverseTo(int target)
{
    if (!allowed_.contains(target))
    {
        MoveResult refused;
        refused.position = position_;
        refused.message = "refused to move to " + std::to_string(target) +
                          ": it lies outside the allowed travel " + std::to_string(allowed_.low) +
                          " to " + std::to_string(allowed_.high);
        return refused;
    }
    playTakenUp_ = false;
    return moveTo(target);
}

MoveResult SameSideApproach::moveTo(int target)
{
    if (target == position_ && playTakenUp_)
        return {MoveResult::Outcome::Arrived, position_, {}};
    playTakenUp_ = false; // until the move has ended where it should
    MoveResult result = focuser_.moveTo(target);
    position_ = result.position; // where it reports to be, arrived, stopped or failed
    if (result.outcome != MoveResult::Outcome::Arrived)
        return result;
    if (std::abs(result.position - target) > ArrivalSlackSteps)
    {
        result.outcome = MoveResult::Outcome::Failed;
        result.message = "the focuser stopped at " + std::to_string(result.position) +
                         " instead of " + std::to_string(target);
    }
    return result;
}

} // namespace autofocus
