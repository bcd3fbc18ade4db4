/*
 * Moves a motor and lets the optics lag behind it within the gears' play. Each command is logged
 * as given, before it is limited to the travel, so failed and out-of-range moves count and can be
 * checked afterwards. The move then fails where it stands, is cut off halfway, or arrives; in the
 * last two cases the optics are pulled to within `backlash` steps below the motor.
 */
#include "SimulatedFocuser.h"

#include <algorithm>
#include <cstdlib>

namespace autofocustest
{

SimulatedFocuser::SimulatedFocuser(const FocuserSetup &setup)
    : setup_(setup), motor_(setup.position),
      optical_(setup.position - setup.backlash * std::clamp(setup.initialPlay, 0.0, 1.0))
{
}

autofocus::MoveResult SimulatedFocuser::moveTo(int position)
{
    commands_.push_back(position);
    const int move = static_cast<int>(commands_.size());
    if (move == setup_.failOnMove)
        return {autofocus::MoveResult::Outcome::Failed, motor_,
                "focuser \"Sim Focuser\" did not answer within 30 s"};
    // A real focuser stops at its ends; the tests check that no command goes past them.
    const int target = std::clamp(position, setup_.travel.minimum, setup_.travel.maximum);
    if (move == setup_.stopOnMove)
    {
        if (setup_.stopFlag)
            setup_.stopFlag->store(true);
        const int halfway = motor_ + (target - motor_) / 2;
        motor_ = halfway;
        optical_ = std::clamp(optical_, static_cast<double>(motor_ - setup_.backlash),
                              static_cast<double>(motor_));
        return {autofocus::MoveResult::Outcome::Stopped, motor_, "motion aborted"};
    }
    if (target != motor_)
    {
        const int direction = target > motor_ ? 1 : -1;
        const int distance = std::abs(target - motor_);
        runSinceReversal_ = direction == lastDirection_ ? runSinceReversal_ + distance : distance;
        lastDirection_ = direction;
        stepsTravelled_ += distance;
    }
    // With a play of 400 and the optics at 29800, a move from 30000 to 30100 leaves them there;
    // going on to 30500 drags them to 30100.
    motor_ = target;
    // A monotonic move leaves the optics where the play lets them be at its end.
    optical_ = std::clamp(optical_, static_cast<double>(motor_ - setup_.backlash),
                          static_cast<double>(motor_));
    return {autofocus::MoveResult::Outcome::Arrived, motor_, {}};
}

} // namespace autofocustest
