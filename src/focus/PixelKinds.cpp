/*
 * Settles a pixel's kind when the inline lookup finds it still Unknown.
 */
#include "focus/PixelKinds.h"

#include "focus/RobustStatistics.h"

namespace focus
{

PixelKinds::PixelKinds(const FocusImage &image, double pixelNoise)
    : image_(image), noise_(pixelNoise)
{
}

PixelKinds::Kind PixelKinds::classify(std::size_t index, int x, int y)
{
    Kind kind = Plain;
    // An unusable pixel skips the hot test.
    if (!Usable(image_, x, y))
        kind = Unusable;
    else if (HotPixel(image_, x, y, noise_))
        kind = Hot;
    // Relies on at() having sized the table first.
    kinds_[index] = kind;
    return kind;
}

} // namespace focus
