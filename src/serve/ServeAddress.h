#pragma once

#include "result/Result.h"

#include <string>
#include <vector>

namespace serve
{

// Where the reading server listens. A port alone means loopback only (both families); an
// address named by the user may be reachable from the network, and the user is told so.
struct ServeAddress
{
    std::vector<std::string> hosts; // numeric addresses to bind
    int port = 0;
    bool loopbackOnly = true; // every host is a loopback address: the Host header is checked

    std::string text() const; // "127.0.0.1:8080", "[::]:8080", as messages name it
};

enum class AddressFault
{
    NotAPort,   // no port, or not one from 1 to 65535, where the text wants one
    NotNumeric, // a host name where only a numeric address will do
};
using AddressError = result::Error<AddressFault>;

enum class ServeFault
{
    CannotListen, // the port is taken, or the address is not this machine's
};
using ServeError = result::Error<ServeFault>;

// "PORT", "ADDRESS:PORT" or "[IPv6]:PORT"; or why the text is not one ("wants ...": the caller
// names where the text came from before it).
result::Result<ServeAddress, AddressError> ParseServeAddress(const std::string &text);

// What the program tells the user once it listens: where to open the page, and plainly when
// the network can reach it.
std::string ListeningNotice(const ServeAddress &address);

// Whether a Host header names this machine by a loopback name ("localhost", 127.x.x.x,
// [::1]), with or without a port. Pages from elsewhere reached by DNS rebinding carry their
// own name and are refused.
bool IsLoopbackHost(const std::string &host);

} // namespace serve
