#include "devices/AlpacaSession.h"
#include "focuscli/DeviceCommand.h"
#include "live/BacklashMemory.h"
#include "live/FocusReadingWindow.h"
#include "live/LiveFocusReading.h"
#include "support/AppFixture.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <sstream>

using live::LiveFocusReading;

namespace
{
// Our Alpaca test server, which alpaca_source.sh started on this port of 127.0.0.1.
class TestServer
{
  public:
    explicit TestServer(int port) : m_port(port) {}

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The server's truth: focus_error, position, moving, exposures, ...
    QJsonObject State() { return Send("GET", "/sparvel/state", {}).value("Value").toObject(); }
    void Settings(const QString &form) { Send("PUT", "/sparvel/settings", form); }

  private:
    QJsonObject Send(const QByteArray &verb, const QString &path, const QString &form)
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
        QByteArray body =
            (form.isEmpty() ? QStringLiteral("ClientID=1") : form + QStringLiteral("&ClientID=1"))
                .toUtf8();
        if (verb == "GET")
        {
            url.setQuery(QString::fromUtf8(body));
            body.clear();
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setTransferTimeout(5000);
        QNetworkReply *reply = m_manager.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

    int m_port;
    QNetworkAccessManager m_manager;
};

// What sparvel-focus says for the same devices on the same server: its status and message.
struct CommandLineEnd
{
    int status = 0;
    std::string message; // without the program's name
};

CommandLineEnd RunCommandLine(const QString &server, const QString &focuser)
{
    focuscli::DeviceOptions options;
    options.backend = focuscli::DeviceOptions::Backend::Alpaca;
    options.server = server.toStdString();
    options.camera = "0";
    options.focuser = focuser.toStdString();
    options.exposureSeconds = 0.1;
    options.frames = 2;
    std::ostringstream out, err;
    CommandLineEnd end;
    end.status = focuscli::DeviceCommand(out, err).run(options);
    end.message = err.str();
    const std::string prefix = "sparvel-focus: ";
    if (end.message.rfind(prefix, 0) == 0)
        end.message = end.message.substr(prefix.size());
    while (!end.message.empty() && end.message.back() == '\n')
        end.message.pop_back();
    return end;
}

int ComboIndex(const QComboBox *combo, const QString &id)
{
    return combo->findData(id);
}
} // namespace

// The Alpaca camera as the reading window's source, on the offscreen platform against our
// Alpaca test server: connecting lists its devices, the frames are read as the optics say,
// the loop focuses and Stop halts the focuser; a failure ends the window's reading as it ends
// the command line's, with the same words.
class AlpacaSourceTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void sessionFailuresAreTyped_data();
    void sessionFailuresAreTyped();
    void readsTheCamerasFramesWithTheFocusersPosition();
    void failuresEndTheReadingAsOnTheCommandLine_data();
    void failuresEndTheReadingAsOnTheCommandLine();
    void stopHaltsTheLoopAndTheFocuser();
    void focusesAutomaticallyMeasuringTheBacklash();

  private:
    // The window with the Alpaca camera chosen and the test server's devices listed.
    void Connect(const QWidget &window);
    QString Status(const QWidget &window) const;
    bool Idle(const QWidget &window) const;

    QTemporaryDir m_config;
    std::unique_ptr<TestServer> m_server;
};

void AlpacaSourceTest::initTestCase()
{
    const QByteArray port = qgetenv("SPARVEL_ALPACA_PORT");
    if (port.isEmpty())
        QSKIP("SPARVEL_ALPACA_PORT is not set: run through alpaca_source.sh");
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_server = std::make_unique<TestServer>(port.toInt());
}

void AlpacaSourceTest::init()
{
    m_server->Settings("best=50000&slope=0.002&backlash=0&readout_error=0&stall=0&"
                       "position=50500");
}

QString AlpacaSourceTest::Status(const QWidget &window) const
{
    return Find<QLabel>(window, "cameraStatus")->text();
}

bool AlpacaSourceTest::Idle(const QWidget &window) const
{
    return Button(window, "&Connect")->isEnabled();
}

void AlpacaSourceTest::Connect(const QWidget &window)
{
    Radio(window, "Al&paca camera")->click();
    auto *server = Find<QLineEdit>(window, "cameraServer");
    QCOMPARE(server->text(), QStringLiteral("localhost:11111"));
    server->setText(m_server->Address());
    Button(window, "&Connect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Find<QComboBox>(window, "cameraDevice")->count() == 2, 10000);
    QTRY_VERIFY(Idle(window));
    QCOMPARE(Find<QComboBox>(window, "cameraDevice")->currentText(),
             QStringLiteral("0: Sparvel Test Camera"));
    QCOMPARE(Find<QComboBox>(window, "cameraFocuser")->currentText(),
             QStringLiteral("0: Sparvel Test Focuser"));
    // Nobody else's exposures can be watched through Alpaca.
    QVERIFY(!Radio(window, "&Listen only")->isEnabled());
    Find<QDoubleSpinBox>(window, "cameraExposure")->setValue(0.1);
}

Q_DECLARE_METATYPE(devices::DeviceFault)

void AlpacaSourceTest::sessionFailuresAreTyped_data()
{
    QTest::addColumn<bool>("serverThere");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("focuser");
    QTest::addColumn<devices::DeviceFault>("kind");
    QTest::addColumn<QString>("words");
    using devices::DeviceFault;
    // Port 1 (tcpmux) is served nowhere these days: refused at once.
    QTest::newRow("nothing listening")
        << false << ""
        << "0"
        << "" << DeviceFault::Unreachable << "nothing answers at 127.0.0.1:1";
    QTest::newRow("no such camera") << true << ""
                                    << "7"
                                    << "" << DeviceFault::NoSuchDevice << "not configured";
    QTest::newRow("camera by name")
        << true << ""
        << "ZWO"
        << "" << DeviceFault::NoSuchDevice << "by its number, not 'ZWO'";
    QTest::newRow("relative focuser") << true << ""
                                      << "0"
                                      << "1" << DeviceFault::Unsuitable << "is a relative focuser";
    // Prepared, then the first exposure fails: the session's fault says so, and of what kind.
    QTest::newRow("read-out") << true << "readout_error=1"
                              << "0"
                              << "0" << DeviceFault::DeviceReported << "the sensor read-out failed";
}

void AlpacaSourceTest::sessionFailuresAreTyped()
{
    QFETCH(bool, serverThere);
    QFETCH(QString, settings);
    QFETCH(QString, camera);
    QFETCH(QString, focuser);
    QFETCH(devices::DeviceFault, kind);
    QFETCH(QString, words);
    if (!settings.isEmpty())
        m_server->Settings(settings);
    const devices::ServerAddress address =
        serverThere ? *devices::ParseServerAddress(m_server->Address().toStdString(), 0)
                    : devices::ServerAddress{"127.0.0.1", 1};
    devices::AlpacaSession session(address, {});
    std::optional<devices::DeviceError> problem = session.open();
    if (!problem)
        problem = session.prepare(camera.toStdString(), focuser.toStdString());
    if (!problem)
    {
        QVERIFY(session.camera()->takeFrame(0.05).outcome == devices::CameraFrame::Outcome::Failed);
        problem = session.fault();
    }
    else
        QVERIFY(!session.camera() && !session.focuser()); // nothing left half prepared
    QVERIFY(problem);
    QCOMPARE(problem->code, kind);
    QVERIFY2(problem->message.find(words.toStdString()) != std::string::npos,
             problem->message.c_str());
}

void AlpacaSourceTest::readsTheCamerasFramesWithTheFocusersPosition()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    QWidget &window = *live.Window();
    Connect(window);
    const double truth = m_server->State().value("focus_error").toDouble();

    Button(window, "Start &reading")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Status(window).startsWith("Frame 3 at focuser position 50500"), 30000);
    const QString digits = Find<QLabel>(window, "focusError")->text();
    bool number = false;
    const double read = digits.section(' ', 0, 0).toDouble(&number);
    QVERIFY2(number && std::abs(read - truth) < 0.15,
             qPrintable(QStringLiteral("read %1, the optics' truth %2").arg(digits).arg(truth)));
    if (const QByteArray shots = qgetenv("SPARVEL_SHOT_DIR"); !shots.isEmpty())
        window.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("alpaca-reading.png"));

    const int exposures = m_server->State().value("exposures").toInt();
    Button(window, "St&op")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), 5000);
    QTest::qWait(500);
    QVERIFY(m_server->State().value("exposures").toInt() <= exposures + 1);
    QVERIFY(!m_server->State().value("exposing").toBool());
}

void AlpacaSourceTest::failuresEndTheReadingAsOnTheCommandLine_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("focuser"); // its number; empty: none
    QTest::addColumn<QString>("words");
    // The focuser is asked for to see its position: one that cannot be used is said so, and
    // nothing is read as if none had been chosen.
    QTest::newRow("relative focuser") << ""
                                      << "1"
                                      << "is a relative focuser";
    QTest::newRow("camera read-out") << "readout_error=1"
                                     << ""
                                     << "the sensor read-out failed";
}

void AlpacaSourceTest::failuresEndTheReadingAsOnTheCommandLine()
{
    QFETCH(QString, settings);
    QFETCH(QString, focuser);
    QFETCH(QString, words);
    if (!settings.isEmpty())
        m_server->Settings(settings);
    const CommandLineEnd command = RunCommandLine(m_server->Address(), focuser);
    QCOMPARE(command.status, 2);
    QVERIFY2(command.message.find(words.toStdString()) != std::string::npos,
             command.message.c_str());

    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    QWidget &window = *live.Window();
    Connect(window);
    auto *focusers = Find<QComboBox>(window, "cameraFocuser");
    focusers->setCurrentIndex(ComboIndex(focusers, focuser));
    Button(window, "Start &reading")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Status(window).contains(words), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window), 5000);
    QCOMPARE(Status(window).contains(QString::fromStdString(command.message).toHtmlEscaped()),
             true);
    QCOMPARE(Find<QLabel>(window, "focusError")->text(), QStringLiteral("—"));
}

void AlpacaSourceTest::stopHaltsTheLoopAndTheFocuser()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    QWidget &window = *live.Window();
    m_server->Settings("position=47000&speed=2000");
    Connect(window);
    Button(window, "&Focus automatically")->click();
    // Past the first exposure the loop moves the focuser: Stop while it does.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->State().value("moving").toBool(), 30000);
    Button(window, "St&op")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->State().value("moving").toBool(), 3000);
    QVERIFY(m_server->State().value("halts").toInt() >= 1);
    const double settled = m_server->State().value("position").toDouble();
    QTRY_VERIFY_WITH_TIMEOUT(Status(window).startsWith("Stopped at"), 10000);
    QTest::qWait(1000);
    QCOMPARE(m_server->State().value("position").toDouble(), settled);
    m_server->Settings("speed=20000");
}

void AlpacaSourceTest::focusesAutomaticallyMeasuringTheBacklash()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    QWidget &window = *live.Window();
    m_server->Settings("position=47000&backlash=400");
    Connect(window);
    Button(window, "&Focus automatically")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Idle(window) && !Status(window).startsWith("Exposure"), 180000);
    QVERIFY2(Status(window).startsWith("Focused at"), qPrintable(Status(window)));
    const double truth = m_server->State().value("focus_error").toDouble();
    QVERIFY2(std::abs(truth) < 0.1, qPrintable(QString::number(truth)));
    // Measured, as the simulator publishes no backlash, and kept for this server's focuser.
    const auto remembered = live::BacklashMemory::Recall(
        QStringLiteral("Alpaca %1 focuser 0").arg(m_server->Address()));
    QVERIFY(remembered);
    QVERIFY2(remembered->steps >= 340 && remembered->steps <= 460,
             qPrintable(QString::number(remembered->steps)));
}

QTEST_MAIN(AlpacaSourceTest)
#include "tst_AlpacaSource.moc"
