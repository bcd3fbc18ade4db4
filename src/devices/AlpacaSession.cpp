#include "devices/AlpacaSession.h"

#include "devices/AlpacaDiscovery.h"

#include <charconv>
#include <utility>

namespace devices
{

DeviceResult<int> AlpacaDeviceNumber(const std::string &text, const std::string &type)
{
    int number = -1;
    const char *end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || rest != end || number < 0)
        return DeviceError{DeviceFault::NoSuchDevice,
                           "an Alpaca " + type + " is named by its number, not '" + text + "'"};
    return number;
}

AlpacaSession::AlpacaSession(ServerAddress address, DeviceTimeouts timeouts)
    : client_(std::move(address), timeouts)
{
}

DeviceResult<DeviceList> AlpacaSession::offered()
{
    const auto configured = AlpacaDiscovery::configuredDevices(client_.server());
    if (!configured.ok())
        return configured.error();
    DeviceList list;
    for (const AlpacaConfiguredDevice &device : configured.value())
    {
        const OfferedDevice offered{std::to_string(device.number),
                                    std::to_string(device.number) + ": " + device.name};
        if (device.type == "Camera")
            list.cameras.push_back(offered);
        else if (device.type == "Focuser")
            list.focusers.push_back(offered);
    }
    return list;
}

DeviceStatus AlpacaSession::prepare(const std::string &camera, const std::string &focuser)
{
    camera_.reset();
    focuser_.reset();
    const DeviceResult<int> cameraNumber = AlpacaDeviceNumber(camera, "camera");
    if (!cameraNumber.ok())
        return cameraNumber.error();
    std::unique_ptr<AlpacaFocuser> preparedFocuser;
    if (!focuser.empty())
    {
        const DeviceResult<int> focuserNumber = AlpacaDeviceNumber(focuser, "focuser");
        if (!focuserNumber.ok())
            return focuserNumber.error();
        preparedFocuser = std::make_unique<AlpacaFocuser>(client_, focuserNumber.value());
        if (DeviceStatus problem = preparedFocuser->prepare())
            return problem;
    }
    auto preparedCamera = std::make_unique<AlpacaCamera>(client_, cameraNumber.value());
    preparedCamera->waitForFocuser(preparedFocuser.get());
    if (DeviceStatus problem = preparedCamera->prepare())
        return problem;
    focuser_ = std::move(preparedFocuser);
    camera_ = std::move(preparedCamera);
    return {};
}

std::optional<DeviceError> AlpacaSession::fault() const
{
    if (focuser_)
        if (auto fault = focuser_->fault())
            return fault;
    return camera_ ? camera_->fault() : std::nullopt;
}

// Only ends the waits, which never blocks the caller: the camera aborts its exposure on the
// session's own thread as its wait ends.
void AlpacaSession::stop()
{
    client_.stop();
}

void AlpacaSession::resume()
{
    client_.resume();
}

} // namespace devices
