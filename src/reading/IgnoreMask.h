#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

namespace reading
{

// One flag per pixel of area, row after row: non-zero where own (the program's own pixels,
// in the same coordinates as area) covers the pixel. Empty when nothing of area is covered,
// which tells the reader to use every pixel.
std::vector<std::uint8_t> IgnoreMask(const QRect &area, const QRegion &own);

} // namespace reading
