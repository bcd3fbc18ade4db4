#pragma once

#include <optional>
#include <string>

namespace net
{

// An address as the user types it, split: "[IPv6]:PORT", "[IPv6]", "HOST:PORT" or "HOST".
// `port` is the text after the colon, when there is a colon (it may be empty).
struct HostPort
{
    std::string host;
    std::optional<std::string> port;
    bool bracketed = false;
};

// Nothing when the brackets do not close, something other than ":PORT" follows them, or an
// IPv6 address without brackets would leave the port ambiguous.
std::optional<HostPort> SplitHostPort(const std::string &text);

// A port number: one to five digits, 1 to 65535.
std::optional<int> ParsePort(const std::string &text);

} // namespace net
