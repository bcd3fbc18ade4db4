// A FITS frame from memory, as a camera sends it: the project's reader over cfitsio's memory
// files, with the limits that keep a hostile header from allocating.

#include "FuzzInput.h"
#include "imagefiles/FitsFileReader.h"
#include "imagefiles/ImageFileLimits.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const imagefiles::FitsMemoryResult read = imagefiles::ReadFitsMemory(data, size);
    if (!read.frame.ok())
    {
        fuzzinput::Require(read.frame.error.find('\n') == std::string::npos,
                           "an error is one line");
        return 0;
    }
    const focus::FocusImage &image = read.frame.image;
    fuzzinput::Require(image.width >= imagefiles::kMinSide && image.height >= imagefiles::kMinSide,
                       "a frame is at least the smallest side");
    fuzzinput::Require(std::int64_t(image.width) * image.height <= imagefiles::kMaxPixels,
                       "a frame is within the pixel limit");
    fuzzinput::Require(image.pixels.size() == std::size_t(image.width) * image.height,
                       "a frame holds width x height pixels");
    for (const std::optional<double> &value :
         {read.optics.pixelSizeMicrons, read.optics.focalLengthMillimetres,
          read.optics.apertureMillimetres})
        fuzzinput::Require(!value || (std::isfinite(*value) && *value > 0),
                           "optics are positive and finite");
    return 0;
}
