#pragma once

#include "focus/FocusImage.h"

#include <cstdint>
#include <string>

namespace imagefiles
{

// Whether a frame of this size may be allocated and measured; the reason when not. Called
// with the sizes a header claims, before any pixel is read.
std::string CheckFrameSize(std::int64_t width, std::int64_t height);

// Marks NaN and infinite pixels (blank FITS pixels arrive as NaN) to be ignored and gives
// them the sky's typical value, so that nothing downstream sums a NaN or sees a hole. Such
// pixels are common at the edges of stacked and registered frames, so a few of them leave
// the frame usable; a frame with none left is unreadable, and the reason is returned.
std::string SetAsideNonFinitePixels(focus::FocusImage &image);

} // namespace imagefiles
