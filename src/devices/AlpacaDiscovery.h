#pragma once

#include "devices/DeviceError.h"
#include "devices/ServerAddress.h"

#include <QHostAddress>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace devices
{

// One device a server says it offers, from /management/v1/configureddevices.
struct AlpacaConfiguredDevice
{
    std::string server; // host:port
    std::string type;   // "Camera", "Focuser", ...
    int number = 0;
    std::string name;
    std::string uniqueId;
};

// Alpaca's discovery: the datagram "alpacadiscovery1" to UDP port 32227, each server
// answering with the port of its REST API.
class AlpacaDiscovery
{
  public:
    static constexpr int kDiscoveryPort = 32227;

    // Asks `address` (the local network by broadcast when empty) and gathers the answers for
    // `wait`; a single address ends the wait at its answer. Unreachable when no datagram
    // could be sent.
    static DeviceResult<std::vector<ServerAddress>>
    findServers(const std::optional<QHostAddress> &address, int discoveryPort,
                std::chrono::milliseconds wait);

    // The server's devices, or why it did not say.
    static DeviceResult<std::vector<AlpacaConfiguredDevice>>
    configuredDevices(const ServerAddress &server);
};

} // namespace devices
