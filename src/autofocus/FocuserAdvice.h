#pragma once

#include "autofocus/FocusLine.h"

namespace autofocus
{

// Which way and how far to move the focuser for a reading, once a run of the loop has
// measured how e changes with the position. Positions grow outwards, as INDI's focusers
// count them.
struct FocuserAdvice
{
    enum class Direction
    {
        Out,
        In,
        Stay, // in focus already, or the move needed is within its own uncertainty
    };
    Direction direction = Direction::Stay;
    int steps = 0;      // how far, always >= 0
    int stepsSigma = 0; // from the reading's sigma and the slope's
};

// The move that brings e to zero: -e steps-per-pixel, with the reading's sigma and the
// fitted slope's carried into its uncertainty. Within the tolerance the focuser stays.
FocuserAdvice AdviceFor(double focusErrorPx, double sigmaPx, const FittedFocusLine &line,
                        double tolerancePx);

} // namespace autofocus
