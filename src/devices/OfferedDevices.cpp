#include "devices/OfferedDevices.h"

#include <chrono>
#include <cstdlib>

namespace devices
{

namespace
{

// INDI's driver interface bits (INDI::BaseDevice::DRIVER_INTERFACE).
constexpr long kCcdInterface = 1 << 1;
constexpr long kFocuserInterface = 1 << 3;

long DriverInterface(const ClientState &state, const std::string &device)
{
    const PropertySnapshot *info = state.find(device, "DRIVER_INFO");
    if (!info)
        return 0;
    const auto text = info->texts.find("DRIVER_INTERFACE");
    return text == info->texts.end() ? 0 : std::strtol(text->second.c_str(), nullptr, 10);
}

bool EveryDeviceDescribed(const ClientState &state)
{
    if (state.devices.empty())
        return false;
    for (const std::string &device : state.devices)
        if (!state.find(device, "DRIVER_INFO"))
            return false;
    return true;
}

} // namespace

OfferedDevices DevicesByRole(const ClientState &state)
{
    OfferedDevices offered;
    for (const std::string &device : state.devices)
    {
        const long interface = DriverInterface(state, device);
        if ((interface & kCcdInterface) || state.find(device, "CCD_EXPOSURE"))
            offered.cameras.push_back(device);
        if ((interface & kFocuserInterface) || state.find(device, "ABS_FOCUS_POSITION"))
            offered.focusers.push_back(device);
    }
    return offered;
}

// Each driver answers the server's request for its properties in its own time, and nothing
// says that all have: the list is taken once no new device has come for a moment.
OfferedDevices WaitForOfferedDevices(IndiConnection &connection)
{
    constexpr std::chrono::milliseconds kQuiet{1000};
    IndiClient &client = connection.client();
    const auto deadline = std::chrono::steady_clock::now() + connection.timeouts().device;
    const auto remaining = [&]
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
    };
    client.waitFor(EveryDeviceDescribed, remaining());
    while (remaining().count() > 0)
    {
        std::size_t known = 0;
        client.holds(
            [&](const ClientState &state)
            {
                known = state.devices.size();
                return true;
            });
        const auto more = [known](const ClientState &state)
        {
            return state.devices.size() > known;
        };
        if (client.waitFor(more, std::min(kQuiet, remaining())) != IndiClient::WaitEnd::Done)
            break;
        client.waitFor(EveryDeviceDescribed, remaining());
    }
    OfferedDevices offered;
    client.holds(
        [&](const ClientState &state)
        {
            offered = DevicesByRole(state);
            return true;
        });
    return offered;
}

} // namespace devices
