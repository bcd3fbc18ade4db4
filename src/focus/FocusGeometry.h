#pragma once

#include "focus/FocusReading.h"
#include "focus/SpikeFitter.h"

namespace focus
{

// The focus error from three measured lines, with its uncertainty: each line's offset and
// slope errors (independent between lines, and uncorrelated within one since its point is the
// weighted centre of its samples) carried through by numerical derivatives.
struct FocusGeometry
{
    bool ok = false;
    ImagePoint crossing;
    double focusError = 0.0;
    double sigma = 0.0;
};

FocusGeometry MeasureFocus(const FittedSpike &central, const FittedSpike &outerA,
                           const FittedSpike &outerB);

} // namespace focus
