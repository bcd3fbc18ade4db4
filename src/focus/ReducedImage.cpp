#include "focus/ReducedImage.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace focus
{

ReducedImage::ReducedImage(const FocusImage &image, int factor)
    : factor_(factor), width_(image.width / factor), height_(image.height / factor),
      values_(static_cast<std::size_t>(width_) * height_, std::numeric_limits<float>::quiet_NaN())
{
    std::vector<double> sums(width_);
    std::vector<float> brightest(width_);
    std::vector<int> counts(width_);
    for (int by = 0; by < height_; ++by)
    {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(brightest.begin(), brightest.end(), -std::numeric_limits<float>::infinity());
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = by * factor; y < (by + 1) * factor; ++y)
        {
            const std::size_t start = static_cast<std::size_t>(y) * image.width;
            const float *row = image.pixels.data() + start;
            const uint8_t *flags = image.ignore.empty() ? nullptr : image.ignore.data() + start;
            // Without branches, which would cost more than the sums on a frame of a million
            // pixels: an unusable pixel adds nothing (+0.0 leaves a sum as it is) and is
            // never the brightest.
            for (int bx = 0; bx < width_; ++bx)
                for (int x = bx * factor; x < (bx + 1) * factor; ++x)
                {
                    const float v = row[x];
                    const bool usable = (!flags || flags[x] == 0) && v - v == 0.0f;
                    sums[bx] += usable ? v : 0.0f;
                    brightest[bx] = std::max(
                        brightest[bx], usable ? v : -std::numeric_limits<float>::infinity());
                    counts[bx] += usable;
                }
        }
        for (int bx = 0; bx < width_; ++bx)
            if (counts[bx] >= 2)
                values_[static_cast<std::size_t>(by) * width_ + bx] =
                    float((sums[bx] - brightest[bx]) / (counts[bx] - 1));
    }
}

} // namespace focus
