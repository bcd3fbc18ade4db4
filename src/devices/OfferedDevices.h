#pragma once

#include "devices/ClientState.h"
#include "devices/IndiConnection.h"

#include <string>
#include <vector>

namespace devices
{

// The devices a server offers, by what they can be used as: what a user picks from.
struct OfferedDevices
{
    std::vector<std::string> cameras;
    std::vector<std::string> focusers;
};

// A device is a camera when its driver says so (DRIVER_INTERFACE) or it has CCD_EXPOSURE, a
// focuser when its driver says so or it has ABS_FOCUS_POSITION.
OfferedDevices DevicesByRole(const ClientState &state);

// Waits until every device the server announced has described itself, then sorts them by
// role. A server offering nothing within the wait gives empty lists, not an error.
OfferedDevices WaitForOfferedDevices(IndiConnection &connection);

} // namespace devices
