#include "Nudge.h"

namespace guide
{

Point NudgeStep(int direction, Point corner, const NudgeBounds &bounds)
{
    switch (direction)
    {
    case NudgeUp:
        if (corner.y > bounds.minTop)
            --corner.y;
        break;
    case NudgeLeft:
        if (corner.x > bounds.minLeft)
            --corner.x;
        break;
    case NudgeRight:
        if (corner.x < bounds.maxLeft)
            ++corner.x;
        break;
    case NudgeDown:
        if (corner.y < bounds.maxTop)
            ++corner.y;
        break;
    default:
        break;
    }
    return corner;
}

int NudgeIntervalForSpeed(int itemIndex)
{
    switch (itemIndex)
    {
    case 0:
        return 50;
    case 1:
        return 20;
    case 2:
        return 1;
    default:
        return 0;
    }
}

} // namespace guide
