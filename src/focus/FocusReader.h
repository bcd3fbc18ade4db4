#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <optional>

namespace focus
{

struct ReadOptions
{
    // Where the star is expected (the guide's centre in a live view); the reader looks
    // there first and prefers a star near it.
    std::optional<ImagePoint> starHint;
};

// Finds the star and its three spikes and measures the focus error, or says why not.
FocusReading ReadFocus(const FocusImage &image, const ReadOptions &options = {});

} // namespace focus
