#include "net/HostPort.h"

#include <algorithm>
#include <cctype>

namespace net
{

std::optional<HostPort> SplitHostPort(const std::string &text)
{
    HostPort split;
    if (!text.empty() && text.front() == '[')
    {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        split.bracketed = true;
        split.host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (rest.empty())
            return split;
        if (rest.front() != ':')
            return std::nullopt;
        split.port = rest.substr(1);
        return split;
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        split.host = text;
        return split;
    }
    if (text.find(':') != colon)
        return std::nullopt;
    split.host = text.substr(0, colon);
    split.port = text.substr(colon + 1);
    return split;
}

std::optional<int> ParsePort(const std::string &text)
{
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace net
