#pragma once

#include "focus/FocusReader.h"

#include <optional>

namespace focus
{

// A frame with three patterns around one star (a mask with a small grating in each third of
// the aperture) read as three: each pattern measured on its own, with the other six spikes left
// out, then their focus error together and how far they disagree (the collimation). Nothing
// when the frame does not show three patterns. `one` is the frame read as an ordinary mask's: a
// reading of it must be of one of the three patterns found, else they are taken for lines that
// the ordinary pattern lit beside its spikes.
std::optional<FocusReading> ReadThreePatterns(const FocusImage &image, const ReadOptions &options,
                                              const FocusReading &one);

// The three readings, in the convention of ThreePatternReading, combined: the focus error, and
// the collimation from the three's disagreement. `reading` gets the numbers.
void CombineThreePatterns(const ThreePatternReading &three, FocusReading &reading);

} // namespace focus
