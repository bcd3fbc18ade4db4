#pragma once

#include <optional>
#include <string>

namespace devices
{

// indiserver's own default; the port ASCOM Remote and most Alpaca devices use.
constexpr int kIndiDefaultPort = 7624;
constexpr int kAlpacaDefaultPort = 11111;

// Where a device server listens: "HOST", "HOST:PORT" or "[IPv6]:PORT".
struct ServerAddress
{
    std::string host;
    int port = 0;

    std::string text() const; // "host:port", as messages name the server
};

// The address, or nothing when the text is not one; `defaultPort` when none is given.
std::optional<ServerAddress> ParseServerAddress(const std::string &text, int defaultPort);

} // namespace devices
