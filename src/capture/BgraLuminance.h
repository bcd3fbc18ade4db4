#pragma once

#include "focus/FocusImage.h"

#include <cstddef>
#include <cstdint>

namespace capture
{

// Fills image with the luminance of 32-bit pixels stored blue, green, red, unused (Windows'
// DIB sections and desktop textures), rowBytes apart, top row first.
void BgraToLuminance(const std::uint8_t *rows, std::size_t rowBytes, focus::FocusImage &image);

} // namespace capture
