#include "serve/ServeAddress.h"

#include <QTest>

// --serve's address as users type it, and the Host names a loopback server answers to.
class ServeAddressTest : public QObject
{
    Q_OBJECT

  private slots:
    void parsed_data();
    void parsed();
    void loopbackHost_data();
    void loopbackHost();
};

void ServeAddressTest::parsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hosts"); // joined by spaces; empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("loopbackOnly");
    QTest::addColumn<QString>("refusedAs"); // "port", "numeric"; empty: taken
    QTest::newRow("port alone: both loopbacks") << "8080"
                                                << "127.0.0.1 ::1" << 8080 << true << "";
    QTest::newRow("localhost") << "localhost:8080"
                               << "127.0.0.1 ::1" << 8080 << true << "";
    QTest::newRow("loopback named") << "127.0.0.1:81"
                                    << "127.0.0.1" << 81 << true << "";
    QTest::newRow("IPv6 loopback") << "[::1]:81"
                                   << "::1" << 81 << true << "";
    QTest::newRow("every IPv4 address") << "0.0.0.0:8080"
                                        << "0.0.0.0" << 8080 << false << "";
    QTest::newRow("a LAN address") << "192.168.1.20:8080"
                                   << "192.168.1.20" << 8080 << false << "";
    QTest::newRow("every IPv6 address") << "[::]:8080"
                                        << "::" << 8080 << false << "";
    QTest::newRow("empty") << ""
                           << "" << 0 << true << "port";
    QTest::newRow("port zero") << "0"
                               << "" << 0 << true << "port";
    QTest::newRow("port too large") << "65536"
                                    << "" << 0 << true << "port";
    QTest::newRow("negative") << "-80"
                              << "" << 0 << true << "port";
    QTest::newRow("huge number") << "99999999999999999999"
                                 << "" << 0 << true << "port";
    QTest::newRow("no port") << "0.0.0.0:"
                             << "" << 0 << true << "port";
    QTest::newRow("bare IPv6") << "::1:8080"
                               << "" << 0 << true << "port";
    QTest::newRow("a name, not a number") << "phone.example:8080"
                                          << "" << 0 << true << "numeric";
    QTest::newRow("unclosed bracket") << "[::1:8080"
                                      << "" << 0 << true << "port";
    QTest::newRow("URL") << "http://0.0.0.0:8080"
                         << "" << 0 << true << "port";
}

void ServeAddressTest::parsed()
{
    QFETCH(QString, text);
    QFETCH(QString, hosts);
    QFETCH(int, port);
    QFETCH(bool, loopbackOnly);
    QFETCH(QString, refusedAs);
    const auto address = serve::ParseServeAddress(text.toStdString());
    QCOMPARE(address.ok(), refusedAs.isEmpty());
    if (!address)
    {
        QCOMPARE(address.error().code, refusedAs == "port" ? serve::AddressFault::NotAPort
                                                           : serve::AddressFault::NotNumeric);
        // Said of the text alone: the caller names the option.
        QVERIFY2(address.error().message.find("wants ") == 0, address.error().message.c_str());
        return;
    }
    QStringList bound;
    for (const std::string &host : address->hosts)
        bound << QString::fromStdString(host);
    QCOMPARE(bound.join(' '), hosts);
    QCOMPARE(address->port, port);
    QCOMPARE(address->loopbackOnly, loopbackOnly);
    // The network is named as such; loopback is not alarming.
    const std::string notice = serve::ListeningNotice(*address);
    QCOMPARE(notice.find("network") != std::string::npos, !loopbackOnly);
}

void ServeAddressTest::loopbackHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("localhost with port") << "localhost:8080" << true;
    QTest::newRow("LOCALHOST") << "LOCALHOST:8080" << true;
    QTest::newRow("trailing dot") << "localhost.:8080" << true;
    QTest::newRow("127.0.0.1") << "127.0.0.1:8080" << true;
    QTest::newRow("127.1.2.3") << "127.1.2.3" << true;
    QTest::newRow("[::1]") << "[::1]:8080" << true;
    QTest::newRow("[::1] no port") << "[::1]" << true;
    QTest::newRow("rebinding name") << "attacker.example:8080" << false;
    QTest::newRow("localhost as a prefix") << "localhost.attacker.example" << false;
    QTest::newRow("loopback-looking subdomain") << "127.0.0.1.attacker.example" << false;
    QTest::newRow("LAN address") << "192.168.1.20:8080" << false;
    QTest::newRow("short form of 127.0.0.1") << "127.1" << false;
    QTest::newRow("integer form") << "2130706433" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("bad port") << "localhost:80x" << false;
    QTest::newRow("junk after bracket") << "[::1]x" << false;
    QTest::newRow("unclosed bracket") << "[::1" << false;
    QTest::newRow("other IPv6") << "[fe80::1]:8080" << false;
}

void ServeAddressTest::loopbackHost()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QCOMPARE(serve::IsLoopbackHost(host.toStdString()), loopback);
}

QTEST_APPLESS_MAIN(ServeAddressTest)
#include "tst_ServeAddress.moc"
