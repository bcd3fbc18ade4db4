// PNG, JPEG, TIFF and BMP through Qt's image readers, with the project's format list, size
// checks and allocation limit, from memory.

#include "FuzzInput.h"
#include "imagefiles/ImageFileLimits.h"
#include "imagefiles/QtImageFileReader.h"

#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const imagefiles::ImageFileResult read =
        imagefiles::ReadQtImageData(fuzzinput::Bytes(data, size));
    if (!read.ok())
    {
        fuzzinput::Require(read.error.find('\n') == std::string::npos, "an error is one line");
        return 0;
    }
    const focus::FocusImage &image = read.image;
    fuzzinput::Require(std::int64_t(image.width) * image.height <= imagefiles::kMaxPixels,
                       "a frame is within the pixel limit");
    fuzzinput::Require(image.pixels.size() == std::size_t(image.width) * image.height,
                       "a frame holds width x height pixels");
    return 0;
}
