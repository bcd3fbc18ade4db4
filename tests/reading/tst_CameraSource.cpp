#include "live/BacklashMemory.h"
#include "live/CameraSourcePanel.h"
#include "live/FocusReadingWindow.h"
#include "live/LiveFocusReading.h"
#include "reading/ReadingHistory.h"
#include "support/AppFixture.h"
#include "support/WidgetLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using live::CameraSourcePanel;
using live::LiveFocusReading;

namespace
{
// What an INDI server offers: its devices go by their names.
live::ServerDevices Offered(const QString &server, const QStringList &cameras,
                            const QStringList &focusers)
{
    live::ServerDevices offered{server, {}, {}};
    for (const QString &camera : cameras)
        offered.cameras.append({camera, camera});
    for (const QString &focuser : focusers)
        offered.focusers.append({focuser, focuser});
    return offered;
}

} // namespace

// A camera as the reading window's second source, on the offscreen platform beside the real
// guide forms; the device work itself is checked against real servers end to end.
class CameraSourceTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void theScreenStaysTheSourceUntilTheCameraIsChosen();
    void theScreensWordsAreNotShownForTheCamera();
    void aMeasuredBacklashIsRememberedForEachFocuser();
    void aServerThatIsNotThereIsNamedAndTheWindowStaysUsable();
    void theLoopNeedsAFocuserAndTakesTheSettingsShown();
    void eachKindOfServerHasItsOwnPortAndDevices();

  private:
    QTemporaryDir m_config;
};

void CameraSourceTest::initTestCase()
{
    // The measured backlash is kept in the user's settings: here, in a folder of the test's.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void CameraSourceTest::theScreensWordsAreNotShownForTheCamera()
{
    AppFixture app;
    const QString why = QStringLiteral("No star under the guide's centre: move the guide onto "
                                       "the star.");
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr, why, QString());
    const QWidget &window = *live.Window();
    QLabel *status = Find<QLabel>(window, "status");
    QCOMPARE(status->text(), why);

    Radio(window, "&INDI camera")->click();
    QVERIFY2(!status->text().contains("guide"), qPrintable(status->text()));
    QCOMPARE(Find<QLabel>(window, "focusError")->text(), QStringLiteral("—"));

    // A camera reading, then the screen again: the screen's own words come back.
    reading::LiveReading frame;
    frame.captured = true;
    frame.reading.status = focus::ReadingStatus::Ok;
    frame.reading.focusError = -0.4;
    frame.reading.focusErrorSigma = 0.03;
    live.Window()->Show(frame, reading::ReadingHistory(), -0.4);
    QVERIFY(Find<QLabel>(window, "focusError")->text().startsWith("-0.40"));
    Radio(window, "Screen under the &guide")->click();
    QCOMPARE(status->text(), why);
    QCOMPARE(Find<QLabel>(window, "focusError")->text(), QStringLiteral("—"));
}

void CameraSourceTest::aMeasuredBacklashIsRememberedForEachFocuser()
{
    using live::BacklashMemory;
    QVERIFY(!BacklashMemory::Recall("Focuser Simulator"));
    BacklashMemory::Keep("Focuser Simulator", {410, 30});
    BacklashMemory::Keep("Moonlite / 2", {120, 15});
    QCOMPARE(BacklashMemory::Recall("Focuser Simulator")->steps, 410);
    QCOMPARE(BacklashMemory::Recall("Focuser Simulator")->toldSteps(), 470);
    QCOMPARE(BacklashMemory::Recall("Moonlite / 2")->steps, 120);
    QVERIFY(!BacklashMemory::Recall("Moonlite"));
    QVERIFY(!BacklashMemory::Recall(QString()));
    // Damaged settings are not trusted.
    QSettings("Sparvel", "sparvel-mask-guide").setValue("backlash/Broken", QStringList{"-5", "x"});
    QVERIFY(!BacklashMemory::Recall("Broken"));

    // The window says what it knows of the focuser chosen, and nothing of another.
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    const QWidget &window = *live.Window();
    Radio(window, "&INDI camera")->click();
    auto *panel = Find<CameraSourcePanel>(window, "cameraSourcePanel");
    panel->ShowDevices(
        Offered("pi.local:7624", {"ZWO CCD"}, {"Focuser Simulator", "Other Focuser"}));
    QLabel *note = Find<QLabel>(window, "cameraBacklashNote");
    QVERIFY2(note->text().contains("410 ± 30"), qPrintable(note->text()));
    QVERIFY(note->isVisibleTo(&window));
    Find<QComboBox>(window, "cameraFocuser")->setCurrentIndex(2);
    QVERIFY(!note->isVisibleTo(&window));
}

void CameraSourceTest::theScreenStaysTheSourceUntilTheCameraIsChosen()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    const QWidget &window = *live.Window();
    auto *panel = Find<CameraSourcePanel>(window, "cameraSourcePanel");
    QVERIFY(Radio(window, "Screen under the &guide")->isChecked());
    QVERIFY(!panel->CameraChosen());
    QVERIFY(!Find<QLineEdit>(window, "cameraServer")->isVisibleTo(&window));

    QVERIFY(Find<QLabel>(window, "captureMethod")->isVisibleTo(&window));

    Radio(window, "&INDI camera")->click();
    QVERIFY(panel->CameraChosen());
    QVERIFY(Find<QLineEdit>(window, "cameraServer")->isVisibleTo(&window));
    // The camera's frames say nothing of the screen: no capture method, and their spike's
    // angle is not one to turn the guide on the screen to.
    QVERIFY(!Find<QLabel>(window, "captureMethod")->isVisibleTo(&window));
    reading::LiveReading frame;
    frame.captured = true;
    frame.reading.status = focus::ReadingStatus::Ok;
    frame.reading.phiCentral = 40.0;
    live.Window()->Show(frame, reading::ReadingHistory(), 0.5);
    QVERIFY(!Button(window, "&Turn guide onto spike")->isEnabled());
    QCOMPARE(Find<QLineEdit>(window, "cameraServer")->text(), QStringLiteral("localhost:7624"));
    // Nothing to read or focus before a server has listed its devices.
    QVERIFY(!Button(window, "Start &reading")->isEnabled());
    QVERIFY(!Button(window, "&Focus automatically")->isEnabled());

    Radio(window, "Screen under the &guide")->click();
    QVERIFY(!Find<QLineEdit>(window, "cameraServer")->isVisibleTo(&window));
    QVERIFY(Find<QLabel>(window, "captureMethod")->isVisibleTo(&window));
    live.Window()->Show(frame, reading::ReadingHistory(), 0.5);
    QVERIFY(Button(window, "&Turn guide onto spike")->isEnabled());
}

void CameraSourceTest::aServerThatIsNotThereIsNamedAndTheWindowStaysUsable()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    const QWidget &window = *live.Window();
    Radio(window, "&INDI camera")->click();
    // Port 1 (tcpmux) is served nowhere these days: the connection is refused at once.
    const QString server = QStringLiteral("localhost:1");
    Find<QLineEdit>(window, "cameraServer")->setText(server);
    QPushButton *connect = Button(window, "&Connect");
    connect->click();
    QVERIFY(!connect->isEnabled()); // while the worker tries
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 15000);
    const QString status = Find<QLabel>(window, "cameraStatus")->text();
    QVERIFY2(status.contains(server), qPrintable(status));
    QVERIFY(!Button(window, "Start &reading")->isEnabled());

    Find<QLineEdit>(window, "cameraServer")->setText(QStringLiteral("localhost:port"));
    connect->click();
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 15000);
    QVERIFY2(Find<QLabel>(window, "cameraStatus")->text().contains("HOST:PORT"),
             qPrintable(Find<QLabel>(window, "cameraStatus")->text()));
}

void CameraSourceTest::theLoopNeedsAFocuserAndTakesTheSettingsShown()
{
    AppFixture app;
    CameraSourcePanel panel;
    panel.ShowDevices(Offered("pi.local:7624", {"ZWO CCD"}, {"Focuser Simulator"}));
    QPushButton *focus = Button(panel, "&Focus automatically");
    QVERIFY(focus->isEnabled());
    QVERIFY(Button(panel, "Start &reading")->isEnabled());

    QSignalSpy asked(&panel, &CameraSourcePanel::AutofocusRequested);
    focus->click();
    QCOMPARE(asked.count(), 1);
    auto request = asked.at(0).at(0).value<live::CameraAutofocusRequest>();
    QCOMPARE(request.devices.server, QStringLiteral("pi.local:7624"));
    QCOMPARE(request.devices.camera, QStringLiteral("ZWO CCD"));
    QCOMPARE(request.devices.focuser, QStringLiteral("Focuser Simulator"));
    QVERIFY(!request.loop.backlashSteps); // auto

    Find<QSpinBox>(panel, "cameraBacklash")->setValue(400);
    focus->click();
    request = asked.at(1).at(0).value<live::CameraAutofocusRequest>();
    QCOMPARE(request.loop.backlashSteps, std::optional(400));

    // Reading needs no focuser; the loop does.
    Find<QComboBox>(panel, "cameraFocuser")->setCurrentIndex(0);
    QVERIFY(!focus->isEnabled());
    QVERIFY(Button(panel, "Start &reading")->isEnabled());
}

// What one kind of server listed is not asked of the other, and the server field follows the
// kind unless the user typed a server of their own.
void CameraSourceTest::eachKindOfServerHasItsOwnPortAndDevices()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    const QWidget &window = *live.Window();
    auto *panel = Find<CameraSourcePanel>(window, "cameraSourcePanel");
    auto *server = Find<QLineEdit>(window, "cameraServer");
    Radio(window, "&INDI camera")->click();
    panel->ShowDevices(Offered("localhost:7624", {"ZWO CCD"}, {"Focuser Simulator"}));
    Radio(window, "&Listen only")->click();
    QVERIFY(Button(window, "Start &reading")->isEnabled());

    Radio(window, "Al&paca camera")->click();
    QVERIFY(panel->CameraChosen());
    QCOMPARE(server->text(), QStringLiteral("localhost:11111"));
    QVERIFY(!Button(window, "Start &reading")->isEnabled()); // nothing listed from this server
    QVERIFY(!Radio(window, "&Listen only")->isEnabled());
    QVERIFY(panel->ExposureOrListen()); // Alpaca frames are exposed, never listened for
    live::ServerDevices alpaca{"nas.local:11111", {{"0", "0: ZWO ASI"}}, {{"2", "2: EAF"}}};
    panel->ShowDevices(alpaca);
    const live::DeviceChoice chosen = panel->Devices();
    QVERIFY(chosen.backend == devices::DeviceBackend::Alpaca);
    QCOMPARE(chosen.camera, QStringLiteral("0"));
    QCOMPARE(chosen.focuser, QStringLiteral("2"));
    // A number is only the server's: the backlash is remembered for that server's focuser.
    QCOMPARE(panel->ChosenFocuser(), QStringLiteral("Alpaca nas.local:11111 focuser 2"));

    server->setText(QStringLiteral("pi.local:7000"));
    Radio(window, "&INDI camera")->click();
    QCOMPARE(server->text(), QStringLiteral("pi.local:7000"));
    QVERIFY(Radio(window, "&Listen only")->isEnabled());
    QVERIFY(!Button(window, "Start &reading")->isEnabled());
}

QTEST_MAIN(CameraSourceTest)
#include "tst_CameraSource.moc"
