#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

namespace focustest
{

// The guide's centre line as its window shape leaves it in the reader's ignore mask: a stroke
// `width` pixels wide with round caps through `centre` at `phi` degrees, `halfLength` to
// either side (0: across the whole frame), and the short bar across it at the centre. A pixel
// is covered when its centre lies within half the width of either stroke.
struct GuideLine
{
    focus::ImagePoint centre;
    double phi = 0.0;
    double halfLength = 0.0;
    double width = 2.0;
    double barHalfLength = 10.0;
};

// Flags the line's pixels in frame.ignore (made if empty), leaving the values as they are.
void MaskGuideLine(focus::FocusImage &frame, const GuideLine &line);

} // namespace focustest
