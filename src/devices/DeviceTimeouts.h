#pragma once

#include <chrono>

namespace devices
{

// How long each kind of answer may take before the wait gives up and names what did not
// answer. Generous for a Raspberry Pi over Wi-Fi, short enough that nobody waits in vain.
struct DeviceTimeouts
{
    std::chrono::milliseconds server{5000};       // the TCP connection
    std::chrono::milliseconds device{5000};       // a device and its properties to be offered
    std::chrono::milliseconds connect{20000};     // a driver connecting to its hardware
    std::chrono::milliseconds frameMargin{30000}; // beyond the exposure: readout, download
    std::chrono::milliseconds move{180000};       // the longest focuser move
    std::chrono::milliseconds abort{5000};        // the focuser to report it stopped
};

} // namespace devices
