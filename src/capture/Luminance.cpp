#include "capture/Luminance.h"

namespace capture
{

void BgraToLuminance(const std::uint8_t *rows, std::size_t rowBytes, focus::FocusImage &image)
{
    float *out = image.pixels.data();
    for (int y = 0; y < image.height; ++y)
    {
        const std::uint8_t *p = rows + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < image.width; ++x, p += 4)
            // A grey view stays its own grey level.
            *out++ = 0.0722f * p[0] + 0.7152f * p[1] + 0.2126f * p[2];
    }
}

} // namespace capture
