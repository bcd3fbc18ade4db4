#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"
#include "devices/IndiFocuser.h"
#include "devices/IndiSession.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <future>
#include <thread>

// The device layer against the real indiserver, focuser simulator and mask simulator, which
// devices.sh starts (SPARVEL_INDI_PORT names the port): device kinds for pickers, the
// focuser's limits never crossed, a stop from another thread ending a move at once, and the
// camera's frame with its optics; each kind of failure typed as what it is.
class IndiDevicesTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void devicesByKind();
    void neverCommandsOutsideTheTravel();
    void stopFromAnotherThreadEndsAMove();
    void frameWithItsOptics();
    void failuresAreTyped_data();
    void failuresAreTyped();

  private:
    std::unique_ptr<devices::IndiConnection> connection_;
};

namespace
{
const std::string kCamera = "Sparvel Mask Simulator";
const std::string kFocuser = "Focuser Simulator";

std::string Message(const devices::DeviceStatus &status)
{
    return status ? status->message : std::string();
}
} // namespace

void IndiDevicesTest::initTestCase()
{
    const QByteArray port = qgetenv("SPARVEL_INDI_PORT");
    if (port.isEmpty())
        QSKIP("SPARVEL_INDI_PORT is not set: run through devices.sh");
    connection_ = std::make_unique<devices::IndiConnection>(
        devices::ServerAddress{"localhost", port.toInt()});
    const devices::DeviceStatus problem = connection_->open();
    QVERIFY2(!problem, Message(problem).c_str());
}

void IndiDevicesTest::devicesByKind()
{
    using Kind = devices::IndiConnection::Kind;
    QTRY_VERIFY(connection_->devicesOfKind(Kind::Camera).size() == 1);
    QCOMPARE(connection_->devicesOfKind(Kind::Camera), std::vector<std::string>{kCamera});
    QCOMPARE(connection_->devicesOfKind(Kind::Focuser), std::vector<std::string>{kFocuser});
}

void IndiDevicesTest::neverCommandsOutsideTheTravel()
{
    devices::IndiFocuser focuser(*connection_, kFocuser);
    const devices::DeviceStatus problem = focuser.prepare();
    QVERIFY2(!problem, Message(problem).c_str());
    QVERIFY(focuser.moveTo(50000).outcome == autofocus::MoveResult::Outcome::Arrived);

    // devices.sh set FOCUS_MAX, the user's limit, tighter than the property's own range.
    QCOMPARE(focuser.travel().value_or(autofocus::FocuserTravel{}).maximum, 60000);
    QCOMPARE(focuser.travel()->minimum, 0);
    for (const int target : {60001, 100000, -1})
    {
        const autofocus::MoveResult refused = focuser.moveTo(target);
        QVERIFY(refused.outcome == autofocus::MoveResult::Outcome::Failed);
        QVERIFY2(refused.message.find("outside the travel") != std::string::npos,
                 refused.message.c_str());
    }
    QTest::qWait(300);
    QCOMPARE(focuser.position().value_or(-1), 50000); // nothing was sent
    const autofocus::MoveResult inside = focuser.moveTo(59000);
    QVERIFY2(inside.outcome == autofocus::MoveResult::Outcome::Arrived, inside.message.c_str());
    QCOMPARE(inside.position, 59000);
}

// The simulator takes seconds for a long move; the wait must end as soon as the stop is
// asked, not when the move ends.
void IndiDevicesTest::stopFromAnotherThreadEndsAMove()
{
    devices::IndiFocuser focuser(*connection_, kFocuser);
    QVERIFY(!focuser.prepare());
    QVERIFY(focuser.moveTo(10000).outcome == autofocus::MoveResult::Outcome::Arrived);
    QElapsedTimer timer;
    timer.start();
    auto move = std::async(std::launch::async, [&] { return focuser.moveTo(58000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    focuser.abort();
    const autofocus::MoveResult stopped = move.get();
    QVERIFY(stopped.outcome == autofocus::MoveResult::Outcome::Stopped);
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    // Stopped stays stopped until resumed: no later move is sent.
    QVERIFY(focuser.moveTo(20000).outcome == autofocus::MoveResult::Outcome::Stopped);
    connection_->resume();
    QVERIFY(focuser.moveTo(50000).outcome == autofocus::MoveResult::Outcome::Arrived);
}

void IndiDevicesTest::frameWithItsOptics()
{
    devices::IndiCamera camera(*connection_, kCamera);
    const devices::DeviceStatus problem = camera.prepare();
    QVERIFY2(!problem, Message(problem).c_str());
    const devices::CameraFrame frame = camera.takeFrame(0.1);
    QVERIFY2(frame.outcome == devices::CameraFrame::Outcome::Frame, frame.message.c_str());
    QCOMPARE(frame.image.width, 480);
    QCOMPARE(frame.image.height, 360);
    QVERIFY(frame.optics.pixelSizeMicrons);
    QVERIFY(std::abs(*frame.optics.pixelSizeMicrons - 3.76) < 0.01);
    const autofocus::Exposure read = camera.expose(0.1);
    QVERIFY(read.outcome == autofocus::Exposure::Outcome::Read);
    QVERIFY2(read.reading.ok(), read.reading.message.c_str());
    QVERIFY(!camera.fault());
}

Q_DECLARE_METATYPE(devices::DeviceFault)

void IndiDevicesTest::failuresAreTyped_data()
{
    QTest::addColumn<int>("port"); // 0: the test's server
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("focuser");
    QTest::addColumn<devices::DeviceFault>("kind");
    QTest::addColumn<QString>("words");
    using devices::DeviceFault;
    const QString camera = QString::fromStdString(kCamera);
    const QString focuser = QString::fromStdString(kFocuser);
    QTest::newRow("no server") << 1 << camera << "" << DeviceFault::Unreachable
                               << "cannot connect to the INDI server at localhost:1";
    QTest::newRow("no such focuser") << 0 << camera << "Nowhere Focuser"
                                     << DeviceFault::NoSuchDevice << "no device named 'Nowhere";
    QTest::newRow("no such camera") << 0 << "Nowhere Cam" << focuser << DeviceFault::NoSuchDevice
                                    << "no device named 'Nowhere Cam'";
    QTest::newRow("a camera as the focuser")
        << 0 << camera << camera << DeviceFault::Unsuitable << "ABS_FOCUS_POSITION";
}

// Through the session both the command line and the window use: a focuser that cannot be
// used ends the preparation, and nothing is left half prepared.
void IndiDevicesTest::failuresAreTyped()
{
    QFETCH(int, port);
    QFETCH(QString, camera);
    QFETCH(QString, focuser);
    QFETCH(devices::DeviceFault, kind);
    QFETCH(QString, words);
    devices::DeviceTimeouts quick;
    quick.device = std::chrono::milliseconds(1500);
    const devices::ServerAddress address{"localhost", port ? port : connection_->address().port};
    devices::IndiSession session(address, quick);
    devices::DeviceStatus problem = session.open();
    if (!problem)
        problem = session.prepare(camera.toStdString(), focuser.toStdString());
    QVERIFY(problem);
    QCOMPARE(problem->code, kind);
    QVERIFY2(problem->message.find(words.toStdString()) != std::string::npos,
             problem->message.c_str());
    QVERIFY(!session.camera());
    QVERIFY(!session.focuser());
}

QTEST_GUILESS_MAIN(IndiDevicesTest)
#include "tst_IndiDevices.moc"
