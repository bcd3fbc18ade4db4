/*
 * Turns four-byte pixels into packed floats; rows are found by rowBytes, so padding after a row is
 * skipped, and image must already have its size.
 */
#include "capture/BgraLuminance.h"

#include "focus/Luminance.h"

namespace capture
{

void BgraToLuminance(const std::uint8_t *rows, std::size_t rowBytes, focus::FocusImage &image)
{
    float *out = image.pixels.data();
    for (int y = 0; y < image.height; ++y)
    {
        const std::uint8_t *p = rows + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < image.width; ++x, p += 4)
            *out++ = static_cast<float>(focus::Luminance(p[2], p[1], p[0]));
    }
}

} // namespace capture
