#include "devices/IndiSession.h"

#include "devices/OfferedDevices.h"

#include <utility>

namespace devices
{

namespace
{

std::vector<OfferedDevice> Named(const std::vector<std::string> &names)
{
    std::vector<OfferedDevice> devices;
    for (const std::string &name : names)
        devices.push_back({name, name});
    return devices;
}

} // namespace

IndiSession::IndiSession(ServerAddress address, DeviceTimeouts timeouts)
    : connection_(std::move(address), timeouts)
{
}

DeviceStatus IndiSession::open()
{
    return connection_.open();
}

bool IndiSession::stillOpen() const
{
    return !connection_.client().holds([](const ClientState &state) { return state.serverLost; });
}

DeviceResult<DeviceList> IndiSession::offered()
{
    const OfferedDevices offered = WaitForOfferedDevices(connection_);
    return DeviceList{Named(offered.cameras), Named(offered.focusers)};
}

DeviceStatus IndiSession::prepare(const std::string &camera, const std::string &focuser)
{
    camera_.reset();
    focuser_.reset();
    auto preparedFocuser =
        focuser.empty() ? nullptr : std::make_unique<IndiFocuser>(connection_, focuser);
    if (preparedFocuser)
        if (DeviceStatus problem = preparedFocuser->prepare())
            return problem;
    auto preparedCamera = std::make_unique<IndiCamera>(connection_, camera);
    if (DeviceStatus problem = preparedCamera->prepare())
        return problem;
    camera_ = std::move(preparedCamera);
    focuser_ = std::move(preparedFocuser);
    return {};
}

std::optional<DeviceError> IndiSession::fault() const
{
    if (focuser_)
        if (auto fault = focuser_->fault())
            return fault;
    return camera_ ? camera_->fault() : std::nullopt;
}

void IndiSession::stop()
{
    connection_.stop();
}

void IndiSession::resume()
{
    connection_.resume();
}

} // namespace devices
