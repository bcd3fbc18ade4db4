#include "devices/AlpacaDiscovery.h"

#include "devices/AlpacaClient.h"
#include "devices/ProtocolDetail.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>

namespace devices
{

namespace
{

constexpr qint64 kLargestAnswer = 4096;

std::optional<ServerAddress> ReadAnswer(const QNetworkDatagram &datagram)
{
    if (datagram.data().size() > kLargestAnswer)
        return std::nullopt;
    const QJsonObject answer = QJsonDocument::fromJson(datagram.data()).object();
    const int port = answer.value("AlpacaPort").toInt();
    if (port <= 0 || port > 65535)
        return std::nullopt;
    QHostAddress sender = datagram.senderAddress();
    bool ipv4 = false;
    const quint32 v4 = sender.toIPv4Address(&ipv4);
    if (ipv4)
        sender = QHostAddress(v4); // an IPv4 answer on a dual-stack socket
    ServerAddress server;
    server.host = sender.toString().toStdString();
    server.port = port;
    return server;
}

} // namespace

DeviceResult<std::vector<ServerAddress>>
AlpacaDiscovery::findServers(const std::optional<QHostAddress> &address, int discoveryPort,
                             std::chrono::milliseconds wait)
{
    QUdpSocket socket;
    const QHostAddress target = address.value_or(QHostAddress(QHostAddress::Broadcast));
    const bool ipv6 = target.protocol() == QAbstractSocket::IPv6Protocol;
    if (!socket.bind(ipv6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, 0))
        return DeviceError{DeviceFault::Unreachable,
                           "cannot open a UDP socket: " + socket.errorString().toStdString()};
    if (socket.writeDatagram(QByteArray("alpacadiscovery1"), target, quint16(discoveryPort)) < 0)
        return DeviceError{DeviceFault::Unreachable, "cannot send the discovery datagram to " +
                                                         target.toString().toStdString() + ": " +
                                                         socket.errorString().toStdString()};
    std::vector<ServerAddress> servers;
    const QDeadlineTimer end(wait.count());
    while (!end.hasExpired() && !(address && !servers.empty()))
    {
        if (!socket.hasPendingDatagrams())
        {
            QEventLoop loop;
            QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
            QTimer::singleShot(std::max<qint64>(end.remainingTime(), 1), &loop, &QEventLoop::quit);
            loop.exec();
            continue;
        }
        const std::optional<ServerAddress> server =
            ReadAnswer(socket.receiveDatagram(kLargestAnswer));
        if (server && std::none_of(servers.begin(), servers.end(),
                                   [&](const ServerAddress &known)
                                   { return known.text() == server->text(); }))
            servers.push_back(*server);
    }
    return servers;
}

DeviceResult<std::vector<AlpacaConfiguredDevice>>
AlpacaDiscovery::configuredDevices(const ServerAddress &server)
{
    AlpacaClient client(server);
    const AlpacaReply reply = client.management("configureddevices");
    if (!reply.ok())
        return reply.error();
    if (!reply.value.isArray())
        return DeviceError{DeviceFault::BadReply,
                           "the Alpaca server at " + server.text() +
                               " sent a list of its devices that is not a list" +
                               WithDetail("GET /management/v1/configureddevices")};
    std::vector<AlpacaConfiguredDevice> devices;
    for (const QJsonValue &entry : reply.value.toArray())
    {
        const QJsonObject object = entry.toObject();
        AlpacaConfiguredDevice device;
        device.server = server.text();
        device.type = object.value("DeviceType").toString().left(40).toStdString();
        device.number = object.value("DeviceNumber").toInt(-1);
        device.name = object.value("DeviceName").toString().simplified().left(80).toStdString();
        device.uniqueId = object.value("UniqueID").toString().left(80).toStdString();
        if (!device.type.empty() && device.number >= 0)
            devices.push_back(device);
    }
    return devices;
}

} // namespace devices
