#pragma once

#include "result/Result.h"

#include <optional>
#include <string>

namespace devices
{

// What kind of thing went wrong with a device server or a device: what a caller decides on
// (a stop is not a failure to report; a server gone must be connected again), while the
// message is what a user reads.
enum class DeviceFault
{
    BadAddress,     // the server's address is not one
    Unreachable,    // nothing answers at the address
    ServerLost,     // the server answered before and has gone away
    NoSuchDevice,   // the server offers no such device, or it left
    Unsuitable,     // the device is there but cannot be used so (a relative focuser, ...)
    NotConnected,   // the device could not connect to its hardware
    NoAnswer,       // a wait for an answer timed out
    DeviceReported, // the device itself reported an error
    BadReply,       // an answer that makes no sense
    Stopped,        // a stop was asked for
};

// The message is one line, naming the device or the server.
struct DeviceError : result::Error<DeviceFault>
{
    bool stopped() const { return code == DeviceFault::Stopped; }
};

// The end of a step that gives nothing back: empty when it succeeded.
using DeviceStatus = result::Status<DeviceError>;

// A value, or the error that kept it from being had.
template <typename T> using DeviceResult = result::Result<T, DeviceError>;

inline DeviceError Stopped()
{
    return {DeviceFault::Stopped, "stopped"};
}

} // namespace devices
