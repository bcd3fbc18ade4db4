/*
 * Judges a frame before and after its pixels are read. The size check needs only the claimed
 * dimensions; the pixel check then replaces non-finite values in place and marks them in the
 * ignore mask. Both return an empty string when the frame is usable, otherwise the reason it is
 * not.
 */
#include "imagefiles/FrameChecks.h"

#include "imagefiles/ImageFileLimits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace imagefiles
{

namespace
{

std::string SizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// The median of up to about 100,000 finite pixels spread over the frame: the sky's level in
// any frame a star does not fill.
float TypicalFiniteValue(const std::vector<float> &pixels, std::size_t finiteCount)
{
    // The step counts finite pixels only, so blank areas do not thin the sample.
    const std::size_t step = std::max<std::size_t>(1, finiteCount / 100000);
    std::vector<float> sample;
    sample.reserve(std::min<std::size_t>(finiteCount, 100001));
    std::size_t seen = 0;
    for (float value : pixels)
    {
        if (!std::isfinite(value))
            continue;
        if (seen++ % step == 0)
            sample.push_back(value);
    }
    // The first finite pixel is always sampled, so middle is readable as long as finiteCount is
    // not zero, which the caller rules out beforehand.
    auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

} // namespace

std::string CheckFrameSize(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return "the image has no pixels (" + SizeText(width, height) + ")";
    // Each side is tested before the product, so absurd claimed sizes are refused without being
    // multiplied.
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
        return "the image is too large (" + SizeText(width, height) + "; the limit is " +
               std::to_string(kMaxPixels / 1'000'000) + " megapixels)";
    if (width < kMinSide || height < kMinSide)
        return "the image is too small to hold a star (" + SizeText(width, height) + "; at least " +
               SizeText(kMinSide, kMinSide) + ")";
    return {};
}

std::string SetAsideNonFinitePixels(focus::FocusImage &image)
{
    const std::size_t total = image.pixels.size();
    const std::size_t finite = static_cast<std::size_t>(std::count_if(
        image.pixels.begin(), image.pixels.end(), [](float v) { return std::isfinite(v); }));
    if (finite == total)
        return {};
    if (finite == 0)
        return "the image holds no usable pixels (all are NaN, infinite or blank)";
    const float fill = TypicalFiniteValue(image.pixels, finite);
    // A mask that already fits is kept, so pixels ignored earlier stay ignored.
    if (image.ignore.size() != total)
        image.ignore.assign(total, 0);
    for (std::size_t i = 0; i < total; ++i)
    {
        if (std::isfinite(image.pixels[i]))
            continue;
        image.pixels[i] = fill;
        image.ignore[i] = 1;
    }
    return {};
}

} // namespace imagefiles
