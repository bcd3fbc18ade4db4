// An Alpaca camera's ImageBytes reply (44-byte header, then the elements), against a sensor
// size the first eight bytes give, as a hostile camera would report it.

#include "FuzzInput.h"
#include "devices/AlpacaImage.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 8)
        return 0;
    std::int32_t sides[2];
    std::memcpy(sides, data, sizeof sides);
    const devices::SensorSize sensor{sides[0], sides[1]};
    (void)devices::AlpacaImage::largestImageBytes(sensor);
    const devices::DecodedImage decoded =
        devices::AlpacaImage::fromImageBytes(fuzzinput::Bytes(data + 8, size - 8), sensor);
    if (!decoded.ok())
        return 0;
    const focus::FocusImage &image = decoded.image;
    fuzzinput::Require(image.width <= sensor.width && image.height <= sensor.height,
                       "an image fits the sensor");
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        fuzzinput::Require(std::isfinite(image.pixels[i]) ||
                               (!image.ignore.empty() && image.ignore[i] != 0),
                           "a pixel that is not finite is set aside");
    return 0;
}
