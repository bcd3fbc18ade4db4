#include "devices/ServerAddress.h"

#include <QTest>

Q_DECLARE_METATYPE(std::string)

// HOST[:PORT] as users type it for --indi and in the window.
class ServerAddressTest : public QObject
{
    Q_OBJECT

  private slots:
    void parsed_data();
    void parsed();
};

void ServerAddressTest::parsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host alone") << "localhost"
                                << "localhost" << 7624 << "localhost:7624";
    QTest::newRow("host and port") << "pi.local:7625"
                                   << "pi.local" << 7625 << "pi.local:7625";
    QTest::newRow("IPv4") << "192.168.1.20:7624"
                          << "192.168.1.20" << 7624 << "192.168.1.20:7624";
    QTest::newRow("IPv6 with port") << "[fe80::1]:7000"
                                    << "fe80::1" << 7000 << "[fe80::1]:7000";
    QTest::newRow("IPv6 alone") << "[::1]"
                                << "::1" << 7624 << "[::1]:7624";
    QTest::newRow("bare IPv6") << "fe80::1"
                               << "" << 0 << "";
    QTest::newRow("empty") << ""
                           << "" << 0 << "";
    QTest::newRow("port alone") << ":7624"
                                << "" << 0 << "";
    QTest::newRow("colon, no port") << "localhost:"
                                    << "" << 0 << "";
    QTest::newRow("port zero") << "localhost:0"
                               << "" << 0 << "";
    QTest::newRow("port too large") << "localhost:65536"
                                    << "" << 0 << "";
    QTest::newRow("port not a number") << "localhost:76a4"
                                       << "" << 0 << "";
    QTest::newRow("space in host") << "my host"
                                   << "" << 0 << "";
    QTest::newRow("URL") << "http://pi:7624"
                         << "" << 0 << "";
}

void ServerAddressTest::parsed()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    const auto address = devices::ParseServerAddress(text.toStdString(), 7624);
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (!address)
        return;
    QCOMPARE(QString::fromStdString(address->host), host);
    QCOMPARE(address->port, port);
    QCOMPARE(QString::fromStdString(address->text()), shown);
}

QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_ServerAddress.moc"
