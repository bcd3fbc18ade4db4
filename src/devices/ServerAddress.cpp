#include "devices/ServerAddress.h"

#include <cctype>

namespace devices
{

namespace
{

std::optional<int> ParsePort(const std::string &text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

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
    ServerAddress address;
    std::string portText;
    if (!text.empty() && text.front() == '[')
    {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        address.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return std::nullopt;
        portText = rest.empty() ? std::string() : rest.substr(1);
        if (!rest.empty() && portText.empty())
            return std::nullopt;
    }
    else
    {
        const std::size_t colon = text.rfind(':');
        if (colon != std::string::npos && text.find(':') != colon)
            return std::nullopt; // a bare IPv6 address needs its brackets
        address.host = text.substr(0, colon);
        if (colon != std::string::npos)
        {
            portText = text.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        }
    }
    if (address.host.find(':') == std::string::npos && !PlausibleHost(address.host))
        return std::nullopt;
    if (address.host.empty())
        return std::nullopt;
    address.port = defaultPort;
    if (!portText.empty())
    {
        const std::optional<int> port = ParsePort(portText);
        if (!port)
            return std::nullopt;
        address.port = *port;
    }
    return address;
}

} // namespace devices
