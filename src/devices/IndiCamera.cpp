#include "devices/IndiCamera.h"

#include "devices/FitsBlobFrame.h"

#include <utility>

namespace devices
{

namespace
{

CameraFrame Failure(CameraFrame::Outcome outcome, std::string message)
{
    CameraFrame frame;
    frame.outcome = outcome;
    frame.message = std::move(message);
    return frame;
}

std::optional<double> Element(const std::optional<PropertySnapshot> &property, const char *element)
{
    if (!property)
        return std::nullopt;
    const auto it = property->numbers.find(element);
    if (it == property->numbers.end())
        return std::nullopt;
    return it->second.value;
}

} // namespace

IndiCamera::IndiCamera(IndiConnection &connection, std::string device)
    : connection_(connection), device_(std::move(device))
{
}

DeviceStatus IndiCamera::prepare()
{
    if (DeviceStatus problem = connection_.useDevice(device_, {"CCD_EXPOSURE"}))
        return problem;
    // A camera that only saves its frames on the server's disk would leave every wait for a
    // frame to time out; say so at once.
    // Drivers define it just after CCD_EXPOSURE; one that has none is not waited for long.
    connection_.client().waitFor([&](const ClientState &state)
                                 { return state.find(device_, "UPLOAD_MODE") != nullptr; },
                                 std::chrono::milliseconds(1000), device_);
    const auto upload = connection_.client().property(device_, "UPLOAD_MODE");
    if (upload && upload->switches.count("UPLOAD_LOCAL") && upload->switches.at("UPLOAD_LOCAL"))
        return DeviceError{DeviceFault::Unsuitable,
                           "'" + device_ +
                               "' only saves its frames on the server (UPLOAD_MODE is Local); "
                               "set it to Client or Both"};
    connection_.client().receiveBlobsFrom(device_);
    return {};
}

CameraFrame IndiCamera::takeFrame(double seconds)
{
    IndiClient &client = connection_.client();
    client.dropBlobs(device_); // a frame someone else asked for is not this exposure's
    client.sendNumberValue(device_, "CCD_EXPOSURE", "CCD_EXPOSURE_VALUE", seconds);
    const auto wait = std::chrono::milliseconds(static_cast<long long>(seconds * 1000)) +
                      connection_.timeouts().frameMargin;
    CameraFrame frame = waitForFrame(wait, true);
    if (frame.outcome == CameraFrame::Outcome::Stopped)
        client.sendSwitchOn(device_, "CCD_ABORT_EXPOSURE", "ABORT");
    if (frame.outcome == CameraFrame::Outcome::Failed)
        noteFault({lastWaitFault_, frame.message});
    return frame;
}

CameraFrame IndiCamera::nextFrame(std::chrono::milliseconds wait)
{
    return waitForFrame(wait, false);
}

void IndiCamera::stop()
{
    connection_.stop();
}

CameraFrame IndiCamera::waitForFrame(std::chrono::milliseconds wait, bool silenceIsFailure)
{
    IndiClient &client = connection_.client();
    const auto end = client.waitFor(
        [&](const ClientState &state)
        {
            for (const ReceivedBlob &blob : state.blobs)
                if (blob.device == device_)
                    return true;
            const PropertySnapshot *exposure = state.find(device_, "CCD_EXPOSURE");
            return silenceIsFailure && exposure && exposure->state == IPS_ALERT;
        },
        wait, device_);
    if (end == IndiClient::WaitEnd::Done)
    {
        if (std::optional<ReceivedBlob> blob = client.takeBlob(device_))
            return decode(*blob);
        lastWaitFault_ = DeviceFault::DeviceReported;
        return Failure(CameraFrame::Outcome::Failed, "'" + device_ + "' failed the exposure");
    }
    if (end == IndiClient::WaitEnd::Stopped)
        return Failure(CameraFrame::Outcome::Stopped, "stopped");
    if (end == IndiClient::WaitEnd::TimedOut && !silenceIsFailure)
        return Failure(CameraFrame::Outcome::Failed, {});
    lastWaitFault_ = DeviceFault::NoAnswer;
    if (end == IndiClient::WaitEnd::TimedOut)
        return Failure(CameraFrame::Outcome::Failed, "'" + device_ + "' sent no frame within " +
                                                         std::to_string(wait.count() / 1000) +
                                                         " s of the exposure's start");
    const DeviceError error = connection_.explain(end, device_, "the frame from '" + device_ + "'");
    lastWaitFault_ = error.code;
    return Failure(CameraFrame::Outcome::Failed, error.message);
}

CameraFrame IndiCamera::decode(const ReceivedBlob &blob) const
{
    CameraFrame frame = FitsBlobFrame(device_, blob.format, blob.bytes.data(), blob.bytes.size());
    if (frame.outcome == CameraFrame::Outcome::Frame)
        fillMissingOptics(frame.optics);
    return frame;
}

// The header is the better source (it knows the binning used); CCD_INFO gives the sensor's
// own pixel, which binning enlarges.
void IndiCamera::fillMissingOptics(focus::FrameOptics &optics) const
{
    if (optics.pixelSizeMicrons)
        return;
    IndiClient &client = connection_.client();
    // Some cameras give only the pixel's width.
    const std::optional<PropertySnapshot> info = client.property(device_, "CCD_INFO");
    std::optional<double> pixel = Element(info, "CCD_PIXEL_SIZE");
    if (!pixel || *pixel <= 0)
        pixel = Element(info, "CCD_PIXEL_SIZE_X");
    if (!pixel || *pixel <= 0)
        return;
    const double binning =
        Element(client.property(device_, "CCD_BINNING"), "HOR_BIN").value_or(1.0);
    optics.pixelSizeMicrons = *pixel * (binning >= 1 ? binning : 1.0);
}

std::optional<DeviceError> IndiCamera::fault() const
{
    std::lock_guard lock(faultMutex_);
    return fault_;
}

void IndiCamera::noteFault(const DeviceError &error)
{
    std::lock_guard lock(faultMutex_);
    fault_ = error;
}

} // namespace devices
