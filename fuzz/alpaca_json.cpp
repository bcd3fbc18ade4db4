// An Alpaca server's JSON answers: any reply (Value, ErrorNumber, ErrorMessage) and the
// camera's imagearray, against a sensor size the first eight bytes give, as a hostile camera
// would report it.

#include "FuzzInput.h"
#include "devices/AlpacaImage.h"
#include "devices/AlpacaJsonReply.h"

#include <cstring>

namespace
{

devices::SensorSize Sensor(const std::uint8_t *data)
{
    std::int32_t sides[2];
    std::memcpy(sides, data, sizeof sides);
    return {sides[0], sides[1]};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 8)
        return 0;
    const devices::SensorSize sensor = Sensor(data);
    const QByteArray body = fuzzinput::Bytes(data + 8, size - 8);

    devices::AlpacaReply raw;
    raw.body = body;
    const devices::AlpacaReply reply =
        devices::ReadAlpacaJson(
            {"camera 0 at 127.0.0.1:11111", "waiting for the image", "GET .../imageready"}, raw);
    fuzzinput::Require(reply.ok() == (reply.deviceError == 0 && reply.problem.empty()),
                       "a reply is ok exactly when it names no problem");
    fuzzinput::Require(reply.problem.find('\n') == std::string::npos, "a problem is one line");

    // What the client would accept before the image, then the image itself.
    (void)devices::AlpacaImage::largestJson(sensor);
    const devices::DecodedImage image = devices::AlpacaImage::fromJson(body, sensor);
    if (image.ok())
        fuzzinput::Require(image.image.width <= sensor.width && image.image.height <= sensor.height,
                           "an image fits the sensor");
    return 0;
}
