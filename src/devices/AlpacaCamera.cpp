#include "devices/AlpacaCamera.h"

#include "devices/AlpacaFocuser.h"
#include "devices/ProtocolDetail.h"

#include <QDeadlineTimer>
#include <cmath>

namespace devices
{

namespace
{

// Alpaca's CameraStates.
constexpr int kCameraError = 5;

std::optional<int> WholeValue(const AlpacaReply &reply)
{
    if (!reply.ok() || !reply.value.isDouble())
        return std::nullopt;
    const double value = reply.value.toDouble();
    if (!std::isfinite(value) || std::abs(value) > 1e9)
        return std::nullopt;
    return int(std::lround(value));
}

std::chrono::milliseconds ExposureWait(double seconds, std::chrono::milliseconds margin)
{
    return std::chrono::milliseconds(std::llround(seconds * 1000.0)) + margin;
}

} // namespace

AlpacaCamera::AlpacaCamera(AlpacaClient &client, int number)
    : client_(client), device_{"camera", number}
{
}

DeviceStatus AlpacaCamera::prepare()
{
    if (DeviceStatus problem = client_.connect(device_))
        return problem;
    const AlpacaReply width = client_.get(device_, "cameraxsize");
    const AlpacaReply height = client_.get(device_, "cameraysize");
    for (const AlpacaReply *reply : {&width, &height})
        if (!reply->ok())
            return reply->error();
    const auto x = WholeValue(width);
    const auto y = WholeValue(height);
    if (!x || !y || *x <= 0 || *y <= 0)
        return DeviceError{DeviceFault::Unsuitable,
                           client_.name(device_) + " does not report its sensor's size"};
    sensor_ = {*x, *y};
    if (const AlpacaReply pixel = client_.get(device_, "pixelsizex");
        pixel.ok() && pixel.value.toDouble() > 0)
        pixelSizeMicrons_ = pixel.value.toDouble();
    return {};
}

CameraFrame AlpacaCamera::failure(const DeviceError &error)
{
    CameraFrame frame;
    frame.outcome = error.stopped() ? CameraFrame::Outcome::Stopped : CameraFrame::Outcome::Failed;
    frame.message = error.message;
    if (frame.outcome == CameraFrame::Outcome::Failed)
    {
        std::lock_guard lock(faultMutex_);
        fault_ = error;
    }
    return frame;
}

CameraFrame AlpacaCamera::takeFrame(double seconds)
{
    if (client_.stopRequested())
        return failure(Stopped());
    if (focuser_)
        if (DeviceStatus problem = focuser_->waitUntilStill())
            return failure(*problem);
    const AlpacaReply started =
        client_.put(device_, "startexposure",
                    {{"Duration", QString::number(seconds, 'g', 10)}, {"Light", "true"}});
    if (!started.ok())
        return failure(started.error());
    CameraFrame frame = waitForImage(seconds);
    // Stopped from another thread, which only ended the wait: the exposure would run on,
    // keeping the camera from the next program.
    if (frame.outcome == CameraFrame::Outcome::Stopped)
        client_.put(device_, "abortexposure", {});
    return frame;
}

CameraFrame AlpacaCamera::waitForImage(double seconds)
{
    const auto wait = ExposureWait(seconds, client_.timeouts().frameMargin);
    const QDeadlineTimer end(wait.count());
    // Nothing to ask before the shutter closes; then often, as downloads are quick.
    if (!client_.pause(std::chrono::milliseconds(std::llround(seconds * 900.0))))
        return failure(Stopped());
    while (!end.hasExpired())
    {
        const AlpacaReply ready = client_.get(device_, "imageready");
        if (!ready.ok())
            return failure(ready.error());
        if (ready.value.toBool())
            return fetchImage();
        const AlpacaReply state = client_.get(device_, "camerastate");
        if (!state.ok())
            return failure(state.error());
        if (WholeValue(state) == kCameraError)
            return failure({DeviceFault::DeviceReported,
                            client_.name(device_) + " reports an error state after the exposure"});
        if (!client_.pause(std::chrono::milliseconds(50)))
            return failure(Stopped());
    }
    client_.put(device_, "abortexposure", {});
    return failure({DeviceFault::NoAnswer, client_.name(device_) + " had no image ready " +
                                               std::to_string(wait.count() / 1000) +
                                               " s after the exposure began"});
}

CameraFrame AlpacaCamera::fetchImage()
{
    const std::int64_t largest =
        std::max(AlpacaImage::largestImageBytes(sensor_), AlpacaImage::largestJson(sensor_));
    const AlpacaReply reply = client_.getImage(device_, largest);
    if (!reply.ok())
        return failure(reply.error());
    const bool binary = reply.contentType.startsWith("application/imagebytes");
    DecodedImage decoded = binary ? AlpacaImage::fromImageBytes(reply.body, sensor_)
                                  : AlpacaImage::fromJson(reply.body, sensor_);
    if (decoded.deviceError != 0)
        return failure(
            {DeviceFault::DeviceReported,
             client_.name(device_) + " failed while downloading the image: " + decoded.problem +
                 WithDetail("GET imagearray: ErrorNumber " + std::to_string(decoded.deviceError))});
    CameraFrame frame;
    if (!decoded.ok())
    {
        frame.outcome = CameraFrame::Outcome::Undecodable;
        frame.message = decoded.problem;
        return frame;
    }
    frame.outcome = CameraFrame::Outcome::Frame;
    frame.image = std::move(decoded.image);
    frame.optics.pixelSizeMicrons = pixelSizeMicrons_;
    return frame;
}

CameraFrame AlpacaCamera::nextFrame(std::chrono::milliseconds)
{
    return failure({DeviceFault::Unsuitable,
                    "an Alpaca camera cannot be listened to; its frames are exposed one by one"});
}

void AlpacaCamera::stop()
{
    client_.stop();
    // A long exposure would otherwise run on, keeping the camera from the next program.
    client_.put(device_, "abortexposure", {});
}

std::optional<DeviceError> AlpacaCamera::fault() const
{
    std::lock_guard lock(faultMutex_);
    return fault_;
}

} // namespace devices
