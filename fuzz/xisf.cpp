// An XISF file from memory: the header's XML, the block's place and size, the codecs and the
// sample layouts, with the limits that keep a hostile header from allocating.

#include "FuzzInput.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/XisfFileReader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const imagefiles::ImageFileResult read = imagefiles::ReadXisf(fuzzinput::Bytes(data, size));
    if (!read.ok())
    {
        fuzzinput::Require(read.error.find('\n') == std::string::npos, "an error is one line");
        return 0;
    }
    const focus::FocusImage &image = read.image;
    fuzzinput::Require(image.width >= imagefiles::kMinSide && image.height >= imagefiles::kMinSide,
                       "a frame is at least the smallest side");
    fuzzinput::Require(std::int64_t(image.width) * image.height <= imagefiles::kMaxPixels,
                       "a frame is within the pixel limit");
    fuzzinput::Require(image.pixels.size() == std::size_t(image.width) * image.height,
                       "a frame holds width x height pixels");
    fuzzinput::Require(image.ignore.empty() || image.ignore.size() == image.pixels.size(),
                       "the ignore mask covers the frame");
    for (float value : image.pixels)
        fuzzinput::Require(std::isfinite(value), "every pixel left in is finite");
    return 0;
}
