#include "serve/ServeAddress.h"

#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <cctype>

namespace serve
{

namespace
{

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

// Splits "[v6]:port", "host:port" or "port"; the host is empty for a port alone.
bool SplitHostPort(const std::string &text, std::string &host, std::string &port)
{
    if (!text.empty() && text.front() == '[')
    {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        return !host.empty();
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        port = text;
        return true;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // A bare IPv6 address has more colons: it needs its brackets to carry a port.
    return !host.empty() && host.find(':') == std::string::npos;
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
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

std::optional<ServeAddress> ParseServeAddress(const std::string &text, std::string &problem)
{
    std::string host, portText;
    const std::optional<int> port =
        SplitHostPort(text, host, portText) ? ParsePort(portText) : std::nullopt;
    if (!port)
    {
        problem =
            "wants PORT or ADDRESS:PORT, such as 8080 or 192.168.1.20:8080; got '" + text + "'";
        return std::nullopt;
    }
    ServeAddress address;
    address.port = *port;
    if (host.empty())
    {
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
    {
        problem = "wants a numeric address (such as 0.0.0.0 or 192.168.1.20); got '" + host + "'";
        return std::nullopt;
    }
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
        if (!rest.empty() && (rest.front() != ':' || !ParsePort(rest.substr(1))))
            return false;
        return QHostAddress(QString::fromStdString(host.substr(1, close - 1))).isLoopback();
    }
    if (const std::size_t colon = host.find(':'); colon != std::string::npos)
    {
        if (!ParsePort(host.substr(colon + 1)))
            return false;
        host.resize(colon);
    }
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
