#include "devices/OfferedDevices.h"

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

OfferedDevices WaitForOfferedDevices(IndiConnection &connection)
{
    IndiClient &client = connection.client();
    client.waitFor(EveryDeviceDescribed, connection.timeouts().device);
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
