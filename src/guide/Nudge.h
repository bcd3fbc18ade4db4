#pragma once

#include "OverlayPlacement.h"

namespace guide
{

// Codes of the shared nudge direction. They do not follow the arrow buttons' numbers.
enum NudgeCode : int
{
    NudgeNone = 0,
    NudgeUp = 1,
    NudgeLeft = 2,
    NudgeRight = 3,
    NudgeDown = 4,
};

// One pixel along one axis, refused at a bound; any unknown code stays put.
Point NudgeStep(int direction, Point corner, const NudgeBounds &bounds);

// Timer period in milliseconds for a speed choice, or 0 for an index that chooses none.
int NudgeIntervalForSpeed(int itemIndex);

} // namespace guide
