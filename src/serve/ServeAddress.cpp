/*
 * Turns the user's listen text into numeric addresses and a port, words the notice about who can
 * reach them, and judges whether a request's Host header names this machine. ParseServeAddress
 * sets loopbackOnly, on which both the notice's wording and the server's Host check depend. Names
 * other than localhost are refused, not resolved.
 */
#include "serve/ServeAddress.h"

#include "net/HostPort.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <cctype>
#include <optional>

namespace serve
{

namespace
{

// Splits "[v6]:port", "host:port" or "port"; the host is empty for a port alone.
bool SplitHostPort(const std::string &text, std::string &host, std::string &port)
{
    const std::optional<net::HostPort> split = net::SplitHostPort(text);
    if (!split)
        return false;
    if (!split->port)
    {
        // A port alone; brackets want one after them.
        port = text;
        return !split->bracketed;
    }
    host = split->host;
    port = *split->port;
    // An empty host before a port is refused, so after success an empty host can only mean a port
    // alone.
    return !host.empty();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

std::string ServeAddress::text() const
{
    const std::string &host = hosts.empty() ? std::string("127.0.0.1") : hosts.front();
    // A colon marks an IPv6 address, bracketed to keep its own colons apart from the port's: "::"
    // and 8080 give "[::]:8080".
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

result::Result<ServeAddress, AddressError> ParseServeAddress(const std::string &text)
{
    std::string host, portText;
    const std::optional<int> port =
        SplitHostPort(text, host, portText) ? net::ParsePort(portText) : std::nullopt;
    if (!port)
        return AddressError{AddressFault::NotAPort,
                            "wants PORT or ADDRESS:PORT, such as 8080 or 192.168.1.20:8080; got '" +
                                text + "'"};
    ServeAddress address;
    address.port = *port;
    if (host.empty())
    {
        // IPv4 goes first: text() shows the front host, and the server's start() forgives a failed
        // bind only for a later one.
        address.hosts = {"127.0.0.1", "::1"};
        return address;
    }
    if (Lower(host) == "localhost")
    {
        address.hosts = {"127.0.0.1", "::1"};
        return address;
    }
    // Numeric only: a name could resolve to anything, and the warning must say what is open.
    const QHostAddress parsed(QString::fromStdString(host));
    if (parsed.isNull())
        return AddressError{AddressFault::NotNumeric,
                            "wants a numeric address (such as 0.0.0.0 or 192.168.1.20); got '" +
                                host + "'"};
    address.hosts = {parsed.toString().toStdString()};
    address.loopbackOnly = parsed.isLoopback();
    return address;
}

std::string ListeningNotice(const ServeAddress &address)
{
    const std::string url = "http://" + address.text() + "/";
    if (address.loopbackOnly)
        return "serving the readings at " + url + " (this computer only)";
    return "WARNING: listening on the network at " + url +
           ": anyone who can reach this computer can see the readings (read-only, no password)";
}

bool IsLoopbackHost(const std::string &hostHeader)
{
    std::string host = Lower(hostHeader);
    if (!host.empty() && host.front() == '[')
    {
        const std::size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        const std::string rest = host.substr(close + 1);
        // After the bracket may come nothing, or a colon and a port: "[::1]" and "[::1]:8080"
        // pass, "[::1]x" does not.
        if (!rest.empty() && (rest.front() != ':' || !net::ParsePort(rest.substr(1))))
            return false;
        return QHostAddress(QString::fromStdString(host.substr(1, close - 1))).isLoopback();
    }
    if (const std::size_t colon = host.find(':'); colon != std::string::npos)
    {
        if (!net::ParsePort(host.substr(colon + 1)))
            return false;
        host.resize(colon);
    }
    // One final dot only marks a fully qualified name, so "localhost." counts as "localhost".
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host == "localhost")
        return true;
    // Only a dotted quad: QHostAddress would also take "2130706433" or "127.1", which no
    // browser sends for a loopback page but a crafted name might resemble.
    const QHostAddress parsed(QString::fromStdString(host));
    return parsed.protocol() == QAbstractSocket::IPv4Protocol && parsed.isLoopback() &&
           std::count(host.begin(), host.end(), '.') == 3;
}

} // namespace serve
