#include "focuscli/AlpacaDiscoverCommand.h"

#include "devices/AlpacaDiscovery.h"
#include "focuscli/FocusCommand.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace focuscli
{

namespace
{

constexpr auto kAnswerWait = std::chrono::milliseconds(2000);

std::string JsonLine(const devices::AlpacaConfiguredDevice &device)
{
    QJsonObject object;
    object["server"] = QString::fromStdString(device.server);
    object["type"] = QString::fromStdString(device.type);
    object["number"] = device.number;
    object["name"] = QString::fromStdString(device.name);
    object["unique_id"] = QString::fromStdString(device.uniqueId);
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string TableLine(const std::string &server, const std::string &type, const std::string &number,
                      const std::string &name)
{
    char line[512];
    std::snprintf(line, sizeof line, "%-24s %-16s %-6s %s", server.c_str(), type.c_str(),
                  number.c_str(), name.c_str());
    return line;
}

} // namespace

AlpacaDiscoverCommand::AlpacaDiscoverCommand(std::ostream &out, std::ostream &err)
    : out_(out), err_(err)
{
}

int AlpacaDiscoverCommand::problem(const std::string &message)
{
    err_ << "sparvel-focus: " << message << "\n";
    return kUnreadableOrBadUsage;
}

int AlpacaDiscoverCommand::run(const QStringList &addresses, bool json)
{
    if (addresses.size() > 1)
        return problem("--alpaca-discover takes at most one address");
    std::optional<QHostAddress> address;
    int port = devices::AlpacaDiscovery::kDiscoveryPort;
    if (!addresses.isEmpty())
    {
        const auto parsed = devices::ParseServerAddress(addresses.first().toStdString(), port);
        const QHostAddress host(parsed ? QString::fromStdString(parsed->host) : QString());
        if (!parsed || host.isNull())
            return problem("--alpaca-discover wants an IP address (and the discovery port), "
                           "such as 192.168.1.20 or 192.168.1.20:32227; got '" +
                           addresses.first().toStdString() + "'");
        address = host;
        port = parsed->port;
    }
    const auto found = devices::AlpacaDiscovery::findServers(address, port, kAnswerWait);
    if (!found)
        return problem(found.error().message);
    const std::vector<devices::ServerAddress> &servers = found.value();
    if (servers.empty())
    {
        err_ << "sparvel-focus: no Alpaca server answered "
             << (address
                     ? "at " +
                           devices::ServerAddress{address->toString().toStdString(), port}.text()
                     : std::string("on the network"))
             << "\n";
        return kSomeWithoutReading;
    }
    if (!json)
        out_ << TableLine("SERVER", "TYPE", "NUMBER", "NAME") << "\n";
    int status = kAllRead;
    for (const devices::ServerAddress &server : servers)
    {
        const auto devices = devices::AlpacaDiscovery::configuredDevices(server);
        if (!devices.ok())
        {
            status = problem(devices.error().message);
            continue;
        }
        for (const devices::AlpacaConfiguredDevice &device : devices.value())
            out_ << (json ? JsonLine(device)
                          : TableLine(device.server, device.type, std::to_string(device.number),
                                      device.name))
                 << "\n";
    }
    return status;
}

} // namespace focuscli
