#pragma once

#include "focus/FocusReading.h"
#include "reading/NoReadingCause.h"
#include "reading/StarSurroundings.h"

namespace reading
{

// Why a captured frame gave no number (or, for a reading, a window partly over it), from the
// core's verdict and what the frame shows around the guide's centre. A window over the pattern
// comes first: whatever else the core says, it was reading a frame with a hole in it.
CauseOfNoReading FindCause(const focus::FocusReading &reading, const StarSurroundings &around,
                           bool areaCanGrow);

} // namespace reading
