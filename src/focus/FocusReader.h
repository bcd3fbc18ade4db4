#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"
#include "focus/SpikeSearch.h"

#include <array>
#include <optional>

namespace focus
{

struct ReadOptions
{
    // Where the star is expected (the guide's centre in a live view); the reader looks
    // there first and prefers a star near it.
    std::optional<ImagePoint> starHint;
    // The three lines (central, then the two outer) to measure along instead of searching
    // for them: with the true lines of a test frame, this gives what the noise alone leaves.
    std::optional<std::array<SpikeLine, 3>> knownLines;
};

// Finds the star and its three spikes and measures the focus error, or says why not.
FocusReading ReadFocus(const FocusImage &image, const ReadOptions &options = {});

} // namespace focus
