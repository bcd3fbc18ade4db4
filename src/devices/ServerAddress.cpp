#include "devices/ServerAddress.h"

#include "net/HostPort.h"

#include <cctype>

namespace devices
{

namespace
{

bool PlausibleHost(const std::string &host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (const char c : host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '[' || c == ']')
            return false;
    return true;
}

} // namespace

std::string ServerAddress::text() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ServerAddress> ParseServerAddress(const std::string &text, int defaultPort)
{
    const std::optional<net::HostPort> split = net::SplitHostPort(text);
    if (!split || (split->port && split->port->empty()))
        return std::nullopt;
    ServerAddress address;
    address.host = split->host;
    if (address.host.find(':') == std::string::npos && !PlausibleHost(address.host))
        return std::nullopt;
    if (address.host.empty())
        return std::nullopt;
    address.port = defaultPort;
    if (split->port)
    {
        const std::optional<int> port = net::ParsePort(*split->port);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    return address;
}

} // namespace devices
