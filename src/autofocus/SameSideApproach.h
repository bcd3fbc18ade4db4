#pragma once

#include "autofocus/Focuser.h"

#include <string>

namespace autofocus
{

// The positions the loop may command, both ends included.
struct AllowedTravel
{
    int low = 0;
    int high = 0;
    bool contains(int position) const { return position >= low && position <= high; }
};

// Moves the focuser so that every position is reached travelling the same way, the play of
// the gears taken up: after a reversal it first goes past the target by the overshoot (more
// than the backlash) and then comes back. Refuses, without moving, any position outside the
// allowed travel.
class SameSideApproach
{
  public:
    // direction +1: positions are reached moving to larger ones; -1: to smaller ones.
    SameSideApproach(Focuser &focuser, AllowedTravel allowed, int overshootSteps, int direction,
                     int currentPosition);

    // The targets that can be reached this way: the overshoot has to fit inside the travel.
    AllowedTravel reachable() const;
    int clampToReachable(double position) const;

    MoveResult approach(int target);
    // Straight to the target whichever way that is, the play left as the move leaves it (the
    // next approach overshoots): for measuring the play. Refuses targets outside the travel.
    MoveResult reverseTo(int target);

    int position() const { return position_; }
    int overshoot() const { return overshoot_; }

  private:
    MoveResult moveTo(int target);

    Focuser &focuser_;
    AllowedTravel allowed_;
    int overshoot_;
    int direction_;
    int position_;
    bool playTakenUp_ = false; // unknown at the start: the first move overshoots
};

} // namespace autofocus
