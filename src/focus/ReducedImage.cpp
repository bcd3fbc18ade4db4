#include "focus/ReducedImage.h"

#include "focus/RobustStatistics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace focus
{

namespace
{
// Whether none of the values is infinite or NaN, by their exponent bits (integer operations,
// which the compiler vectorises).
bool AllFinite(const float *values, int count)
{
    std::uint32_t special = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        special |= std::uint32_t((bits & 0x7f800000u) == 0x7f800000u);
    }
    return special == 0;
}

// A row whose pixels are all usable (the common case) added to its blocks' sums and brightest
// values: each block's pixels in their order along the row, but the same place in every block
// at once, which the compiler vectorises for the usual block widths.
template <int Width>
void AddUsableRow(const float *__restrict row, int blocks, double *__restrict sums,
                  float *__restrict brightest)
{
    for (int q = 0; q < Width; ++q)
        for (int bx = 0; bx < blocks; ++bx)
        {
            const float v = row[bx * Width + q];
            sums[bx] += double(v);
            brightest[bx] = std::max(brightest[bx], v);
        }
}

void AddUsableRow(const float *row, int blocks, int width, double *sums, float *brightest)
{
    switch (width)
    {
    case 2:
        return AddUsableRow<2>(row, blocks, sums, brightest);
    case 4:
        return AddUsableRow<4>(row, blocks, sums, brightest);
    case 8:
        return AddUsableRow<8>(row, blocks, sums, brightest);
    case 16:
        return AddUsableRow<16>(row, blocks, sums, brightest);
    case 32:
        return AddUsableRow<32>(row, blocks, sums, brightest);
    default:
        for (int bx = 0; bx < blocks; ++bx)
            for (int x = bx * width; x < (bx + 1) * width; ++x)
            {
                sums[bx] += double(row[x]);
                brightest[bx] = std::max(brightest[bx], row[x]);
            }
    }
}
} // namespace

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
            if (!flags && AllFinite(row, width_ * factor))
            {
                AddUsableRow(row, width_, factor, sums.data(), brightest.data());
                for (int &count : counts)
                    count += factor;
                continue;
            }
            // Without branches, which would cost more than the sums on a frame of a million
            // pixels: an unusable pixel adds nothing (+0.0 leaves a sum as it is) and is
            // never the brightest.
            for (int bx = 0; bx < width_; ++bx)
                for (int x = bx * factor; x < (bx + 1) * factor; ++x)
                {
                    const float v = row[x];
                    const bool usable = (!flags || flags[x] == 0) && v - v == 0.0f;
                    sums[bx] += usable ? v : 0.0f;
                    brightest[bx] = std::max(brightest[bx],
                                             usable ? v : -std::numeric_limits<float>::infinity());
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
