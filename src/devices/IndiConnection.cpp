#include "devices/IndiConnection.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace devices
{

namespace
{

std::string Seconds(std::chrono::milliseconds duration)
{
    const long long tenths = (duration.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text + " s";
}

} // namespace

bool DeviceConnected(const ClientState &state, const std::string &device)
{
    const PropertySnapshot *connection = state.find(device, "CONNECTION");
    if (!connection)
        return false;
    const auto connect = connection->switches.find("CONNECT");
    return connect != connection->switches.end() && connect->second && connection->state == IPS_OK;
}

IndiConnection::IndiConnection(ServerAddress address, DeviceTimeouts timeouts)
    : address_(std::move(address)), timeouts_(timeouts)
{
}

IndiConnection::~IndiConnection()
{
    client_.close();
}

DeviceStatus IndiConnection::open()
{
    if (std::string failure = client_.open(address_, timeouts_.server); !failure.empty())
        return DeviceError{DeviceFault::Unreachable, failure};
    return {};
}

void IndiConnection::stop()
{
    client_.requestStop();
}

void IndiConnection::resume()
{
    client_.clearStop();
}

DeviceError IndiConnection::explain(IndiClient::WaitEnd end, const std::string &device,
                                    const std::string &what) const
{
    switch (end)
    {
    case IndiClient::WaitEnd::Done:
        break;
    case IndiClient::WaitEnd::TimedOut:
        return {DeviceFault::NoAnswer, what + " did not answer in time"};
    case IndiClient::WaitEnd::ServerLost:
        return {DeviceFault::ServerLost,
                "lost the INDI server at " + address_.text() + " while waiting for " + what};
    case IndiClient::WaitEnd::DeviceLeft:
        return {DeviceFault::NoSuchDevice,
                "'" + device + "' left the INDI server at " + address_.text()};
    case IndiClient::WaitEnd::Stopped:
        return Stopped();
    }
    return {DeviceFault::NoAnswer, what + " did not answer"};
}

std::vector<std::string> IndiConnection::devicesOfKind(Kind kind) const
{
    // INDI's CCD_INTERFACE and FOCUSER_INTERFACE bits.
    const unsigned long bit = kind == Kind::Camera ? 1ul << 1 : 1ul << 3;
    std::vector<std::string> devices;
    client_.holds(
        [&](const ClientState &state)
        {
            for (const auto &[key, snapshot] : state.properties)
            {
                if (key.second != "DRIVER_INFO")
                    continue;
                const auto interface = snapshot.texts.find("DRIVER_INTERFACE");
                if (interface != snapshot.texts.end() &&
                    (std::strtoul(interface->second.c_str(), nullptr, 10) & bit))
                    devices.push_back(key.first);
            }
            return true;
        });
    return devices;
}

std::string IndiConnection::offeredDevices() const
{
    std::string list;
    for (const std::string &name : client_.deviceNames())
        list += (list.empty() ? "" : ", ") + ("'" + name + "'");
    return list.empty() ? "none" : list;
}

DeviceError IndiConnection::noSuchDevice(const std::string &device) const
{
    return {DeviceFault::NoSuchDevice, "the INDI server at " + address_.text() +
                                           " offers no device named '" + device +
                                           "' (it offers: " + offeredDevices() + ")"};
}

DeviceStatus IndiConnection::waitForOffer(const std::string &device)
{
    const auto end =
        client_.waitFor([&](const ClientState &state) { return state.devices.count(device) > 0; },
                        timeouts_.device);
    if (end == IndiClient::WaitEnd::TimedOut)
        return noSuchDevice(device);
    if (end != IndiClient::WaitEnd::Done)
        return explain(end, device, "'" + device + "'");
    return {};
}

DeviceStatus IndiConnection::waitForDevice(const std::string &device)
{
    // The server lists its devices' properties right after the connection; CONNECTION is
    // among the first a driver defines.
    const auto end = client_.waitFor([&](const ClientState &state)
                                     { return state.find(device, "CONNECTION") != nullptr; },
                                     timeouts_.device);
    if (end == IndiClient::WaitEnd::TimedOut)
        return noSuchDevice(device);
    if (end != IndiClient::WaitEnd::Done)
        return explain(end, device, "'" + device + "'");
    return {};
}

DeviceStatus IndiConnection::connectDevice(const std::string &device)
{
    const auto connected = [&](const ClientState &state)
    {
        return DeviceConnected(state, device);
    };
    if (client_.holds(connected))
        return {};
    client_.sendConnect(device);
    const auto end = client_.waitFor(
        [&](const ClientState &state)
        {
            const PropertySnapshot *connection = state.find(device, "CONNECTION");
            return connected(state) || (connection && connection->state == IPS_ALERT);
        },
        timeouts_.connect, device);
    if (end == IndiClient::WaitEnd::TimedOut)
        return DeviceError{DeviceFault::NotConnected,
                           "'" + device + "' did not connect within " + Seconds(timeouts_.connect)};
    if (end != IndiClient::WaitEnd::Done)
        return explain(end, device, "'" + device + "' to connect");
    if (!client_.holds(connected))
        return DeviceError{DeviceFault::NotConnected,
                           "'" + device + "' could not connect to its hardware"};
    return {};
}

DeviceStatus IndiConnection::useDevice(const std::string &device,
                                       const std::vector<std::string> &properties)
{
    if (DeviceStatus problem = waitForDevice(device))
        return problem;
    if (DeviceStatus problem = connectDevice(device))
        return problem;
    for (const std::string &name : properties)
    {
        const auto end = client_.waitFor([&](const ClientState &state)
                                         { return state.find(device, name) != nullptr; },
                                         timeouts_.device, device);
        if (end == IndiClient::WaitEnd::TimedOut)
            return DeviceError{DeviceFault::Unsuitable, "'" + device + "' has no " + name +
                                                            " property; is it the right device?"};
        if (end != IndiClient::WaitEnd::Done)
            return explain(end, device, "'" + device + "'");
    }
    waitForDefinitionsToSettle(device);
    return {};
}

// A driver defines its properties one after the other, and the ones wanted first do not
// come first: a focuser's FOCUS_MAX (its user's limit) follows ABS_FOCUS_POSITION. Waits until
// the device has defined nothing new for a moment, within a bound.
void IndiConnection::waitForDefinitionsToSettle(const std::string &device)
{
    constexpr auto kQuiet = std::chrono::milliseconds(300);
    constexpr int kMostRounds = 10;
    const auto count = [&](const ClientState &state)
    {
        return std::count_if(state.properties.begin(), state.properties.end(),
                             [&](const auto &entry) { return entry.first.first == device; });
    };
    for (int round = 0; round < kMostRounds; ++round)
    {
        std::ptrdiff_t before = 0;
        client_.holds(
            [&](const ClientState &state)
            {
                before = count(state);
                return true;
            });
        const auto end = client_.waitFor(
            [&](const ClientState &state) { return count(state) != before; }, kQuiet, device);
        if (end != IndiClient::WaitEnd::Done)
            return;
    }
}

} // namespace devices
