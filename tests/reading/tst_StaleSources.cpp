#include "live/FocusReadingWindow.h"
#include "live/LiveFocusReading.h"
#include "support/AppFixture.h"
#include "support/WidgetLookup.h"
#include "support/focus/AnalyticFrame.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

using live::LiveFocusReading;

namespace
{
// Our Alpaca test server, started for one case on a free loopback port and stopped by its pid.
class AlpacaTestServer
{
  public:
    ~AlpacaTestServer() { Kill(); }

    // Empty when it answers; else why not.
    QString Start()
    {
        const QString script = qEnvironmentVariable("SPARVEL_ALPACA_SERVER");
        const QString optics = qEnvironmentVariable("SPARVEL_ALPACA_OPTICS");
        if (script.isEmpty() || QStandardPaths::findExecutable("python3").isEmpty())
            return QStringLiteral("no Alpaca test server here (python3, SPARVEL_ALPACA_SERVER)");
        const QString portFile = m_dir.filePath("port");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {script, optics, portFile});
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("python3 did not start");
        // It writes its port once it answers.
        QFile port(portFile);
        for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i)
        {
            if (port.open(QIODevice::ReadOnly) && port.size() > 0)
            {
                m_port = port.readAll().trimmed().toInt();
                return {};
            }
            port.close();
            QTest::qWait(50);
        }
        return QStringLiteral("the Alpaca test server did not answer");
    }

    void Kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    void Put(const QString &path, const QString &form)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://%1%2").arg(Address(), path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setTransferTimeout(5000);
        QNetworkReply *reply =
            m_manager.sendCustomRequest(request, "PUT", (form + "&ClientID=1").toUtf8());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
    }

  private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QNetworkAccessManager m_manager;
    int m_port = 0;
};

// The star in focus under the guide, until the screen is lost (a grab that fails, as a locked
// screen does) or frozen (a grab that does not return until released).
struct SteadyStar : capture::ScreenCapture
{
    std::atomic<bool> lost{false};
    std::atomic<bool> frozen{false};
    std::mutex mutex;
    std::condition_variable released;

    capture::CapturedFrame Grab(const QRect &rect) override
    {
        capture::CapturedFrame frame;
        frame.area = rect;
        if (frozen)
        {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(30), [this] { return !frozen; });
        }
        if (lost)
        {
            frame.problem = QStringLiteral("the screen is locked");
            return frame;
        }
        focustest::AnalyticFrameLayout shape;
        shape.width = rect.width();
        shape.height = rect.height();
        shape.crossing = {rect.width() / 2.0, rect.height() / 2.0};
        shape.phiCentral = 30.0;
        shape.focusError = 0.05;
        shape.readNoise = 20.0;
        frame.ok = true;
        frame.image = focustest::MakeAnalyticFrame(shape);
        return frame;
    }

    void Release()
    {
        {
            std::lock_guard lock(mutex);
            frozen = false;
        }
        released.notify_all();
    }
};

QString Text(const QWidget &window, const char *name)
{
    return Find<QLabel>(window, name)->text();
}

// The last line of the log, by its header's column names.
QMap<QString, QString> LastLogLine(const QString &path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    const QStringList names = QString::fromUtf8(lines.first()).split(',');
    const QStringList fields = QString::fromUtf8(lines.last()).split(',');
    QMap<QString, QString> line;
    for (qsizetype i = 0; i < names.size(); ++i)
        line[names[i]] = fields.value(i);
    return line;
}
} // namespace

// When the source of the readings stops or goes quiet, the window, the served reading and the
// log say so at once: no number, no verdict kept from before, and why.
class StaleSourcesTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void sourceEndsAreSaidAtOnce_data();
    void sourceEndsAreSaidAtOnce();

  private:
    QTemporaryDir m_config;
};

void StaleSourcesTest::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void StaleSourcesTest::sourceEndsAreSaidAtOnce_data()
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("words");  // in the window's status and the served message
    QTest::addColumn<QString>("status"); // served; the log's, where it names it alike
    QTest::addColumn<QString>("logStatus");
    QTest::addColumn<QString>("cause");
    // How long to watch afterwards that nothing says it is still waiting for this source.
    QTest::addColumn<int>("quietMs");
    QTest::newRow("Alpaca server killed") << true << "kill"
                                          << "went away"
                                          << "stopped"
                                          << "stopped"
                                          << "source_stopped" << 6000;
    QTest::newRow("Alpaca camera disconnected") << true << "disconnect"
                                                << "not connected"
                                                << "stopped"
                                                << "stopped"
                                                << "source_stopped" << 6000;
    QTest::newRow("camera reading stopped") << true << "stop"
                                            << "the reading was stopped"
                                            << "stopped"
                                            << "stopped"
                                            << "source_stopped" << 6000;
    QTest::newRow("guide hidden") << false << "hide"
                                  << "the guide is not on the screen"
                                  << "stopped"
                                  << "stopped"
                                  << "source_stopped" << 2000;
    // The screen is still tried ten times a second: each try says why it failed.
    QTest::newRow("screen locked") << false << "lock"
                                   << "the screen is locked"
                                   << "unreadable"
                                   << "unreadable"
                                   << "capture_impossible" << 0;
    // A grab that does not come back: the source is not known to have ended, only to be quiet.
    QTest::newRow("screen frozen") << false << "freeze"
                                   << "Waiting for a reading"
                                   << "silent"
                                   << "silent"
                                   << "source_silent" << 0;
}

void StaleSourcesTest::sourceEndsAreSaidAtOnce()
{
    QFETCH(bool, camera);
    QFETCH(QString, ending);
    QFETCH(QString, words);
    QFETCH(QString, status);
    QFETCH(QString, logStatus);
    QFETCH(QString, cause);
    QFETCH(int, quietMs);

    AlpacaTestServer server;
    if (camera)
        if (const QString problem = server.Start(); !problem.isEmpty())
            QSKIP(qPrintable(problem));
    AppFixture app;
    QTemporaryDir dir;
    const QString logPath = dir.filePath("readings.csv");
    auto *screen = camera ? nullptr : new SteadyStar;
    QJsonObject served;
    {
        LiveFocusReading live(app.guideState, AppFixture::Windows(),
                              std::unique_ptr<capture::ScreenCapture>(screen),
                              QStringLiteral("no capture in this test"), logPath);
        live.PublishTo([&served](const QJsonObject &reading) { served = reading; });
        QWidget &window = *live.Window();
        if (camera)
        {
            Radio(window, "Al&paca camera")->click();
            Find<QLineEdit>(window, "cameraServer")->setText(server.Address());
            Button(window, "&Connect")->click();
            QTRY_VERIFY_WITH_TIMEOUT(Find<QComboBox>(window, "cameraDevice")->count() == 2, 10000);
            QTRY_VERIFY(Button(window, "Start &reading")->isEnabled());
            Find<QDoubleSpinBox>(window, "cameraExposure")->setValue(0.1);
            Button(window, "Start &reading")->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(Text(window, "verdict"), QStringLiteral("IN FOCUS"), 30000);
        QCOMPARE(served.value("verdict").toString(), QStringLiteral("in_focus"));

        if (ending == "kill")
            server.Kill();
        else if (ending == "disconnect")
            server.Put("/api/v1/camera/0/connected", "Connected=false");
        else if (ending == "stop")
            Button(window, "St&op")->click();
        else if (ending == "hide")
            AppFixture::Windows().overlay->hide();
        else if (ending == "lock")
            screen->lost = true;
        else if (ending == "freeze")
            screen->frozen = true;

        // At once: within a frame or two, well before the reading would count as old.
        QTRY_COMPARE_WITH_TIMEOUT(served.value("status").toString(), status, 3000);
        QCOMPARE(Text(window, "verdict"), QStringLiteral("no reading"));
        QCOMPARE(Text(window, "focusError"), QStringLiteral("—"));
        QVERIFY2(Text(window, "status").contains(words), qPrintable(Text(window, "status")));
        QVERIFY2(served.value("message").toString().contains(words) || ending == "freeze",
                 qPrintable(served.value("message").toString()));
        for (const char *field : {"focus_error_px", "mean_px", "verdict"})
            QVERIFY2(served.value(field).isNull(), field);
        const QMap<QString, QString> logged = LastLogLine(logPath);
        QCOMPARE(logged.value("status"), logStatus);
        QCOMPARE(logged.value("cause"), cause);
        QCOMPARE(logged.value("unit"),
                 camera ? QStringLiteral("camera px") : QStringLiteral("screen px"));

        // A source that ended is not waited for.
        if (quietMs > 0)
        {
            QTest::qWait(quietMs);
            QVERIFY2(Text(window, "status").contains(words), qPrintable(Text(window, "status")));
            QCOMPARE(Text(window, "verdict"), QStringLiteral("no reading"));
        }
        if (screen)
            screen->Release();
        live.Window()->close();
        AppFixture::ProcessEvents();
        // Closing the window is an end too: the server keeps no reading as current.
        QCOMPARE(served.value("status").toString(), QStringLiteral("stopped"));
    }
    AppFixture::Windows().overlay->show();
}

QTEST_MAIN(StaleSourcesTest)
#include "tst_StaleSources.moc"
