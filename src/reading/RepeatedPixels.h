#pragma once

#include "focus/FocusImage.h"

#include <optional>

namespace reading
{

// The zoom a viewer shows a camera's frame at, where the pattern itself tells it: a view that
// repeats each camera pixel (nearest-neighbour zoom, as viewers do at 200 % and up) shows it in
// blocks of n x n equal screen pixels, and only between blocks do neighbours differ. Returns n
// (2 to 16) when both directions agree; nothing for a view at 100 %, a smoothly scaled one, or
// too little structure to tell. Pixels to be ignored (the guide's strokes) are left out.
std::optional<int> RepeatedPixels(const focus::FocusImage &image);

} // namespace reading
