#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "live/FocusCuesBar.h"
#include "live/FocusReadingWindow.h"
#include "live/LiveFocusReading.h"
#include "live/SoundOutput.h"
#include "reading/ReadingSquare.h"
#include "reading/StatusWords.h"
#include "support/AppFixture.h"
#include "support/focus/AnalyticFrame.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>

using live::FocusReadingWindow;
using live::LiveFocusReading;
using reading::LiveReading;
using reading::ReadingHistory;

namespace
{
LiveReading Reading(focus::ReadingStatus status, double e = 0.0)
{
    LiveReading r;
    r.captured = true;
    r.capturedAtMs = 1000;
    r.reading.status = status;
    r.reading.focusError = e;
    r.reading.focusErrorSigma = 0.02;
    r.reading.phiCentral = 35.0;
    r.reading.theta = 20.0;
    return r;
}

// A screen showing the star under the guide, its central spike wobbling about 0 degrees as
// seeing turns it: each grab the next angle of the list, e along the normal at that angle.
struct WobblingStar : capture::ScreenCapture
{
    static constexpr double Error = 0.7;
    static constexpr double Angles[] = {0.05, -0.1, 0.08, -0.02, 0.02, 0.1, -0.06, 0.04};
    std::atomic<int> grabs{0};

    capture::CapturedFrame Grab(const QRect &rect) override
    {
        focustest::AnalyticFrameLayout frameShape;
        frameShape.width = rect.width();
        frameShape.height = rect.height();
        frameShape.crossing = {rect.width() / 2.0, rect.height() / 2.0};
        const int grab = grabs++;
        frameShape.phiCentral = Angles[grab % std::size(Angles)];
        // The generator draws e along the normal at the angle folded into [0, 180).
        frameShape.focusError = frameShape.phiCentral < 0.0 ? -Error : Error;
        frameShape.readNoise = 40.0;
        frameShape.seed = 7 + grab;
        capture::CapturedFrame frame;
        frame.ok = true;
        frame.area = rect;
        frame.image = focustest::MakeAnalyticFrame(frameShape);
        return frame;
    }
};

QString Text(const QWidget &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name))->text();
}
} // namespace

// The reading window on Qt's offscreen platform beside the real guide forms.
class FocusReadingWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void showsNumberVerdictAndWords();
    void controlsEditTheSettingsAndShowThem();
    void aReadingNotFollowedByAnotherIsNotShownAsCurrent();
    void turnsTheGuideAndThePanelFollows();
    void withoutCaptureSaysWhyAndReadsNothing();
    void saysWhichCapturePathReads();
    void targetCoversTheSquareAndTheProgramsOwnPixels();
    void readingModePutsPanelAndWindowClearOfWhatIsRead();
    void soundIsOffUntilSwitchedOnAndRemembered();
    void keepsOneSignWhileTheSpikeWobblesThroughZero();

  private:
    QTemporaryDir m_config;
};

void FocusReadingWindowTest::initTestCase()
{
    // The sound switch is remembered in the user's settings: here, in a folder of the test's.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

void FocusReadingWindowTest::showsNumberVerdictAndWords()
{
    reading::ReadingSettings settings;
    settings.SetTolerance(0.2);
    FocusReadingWindow window(settings);
    ReadingHistory history;
    history.Add(1000, 0.08);
    window.Show(Reading(focus::ReadingStatus::Ok, 0.08), history, 0.08);
    QCOMPARE(Text(window, "focusError"), QStringLiteral("+0.08 ± 0.02"));
    QCOMPARE(Text(window, "focusUnit"), QStringLiteral("screen px"));
    QCOMPARE(Text(window, "verdict"), QStringLiteral("IN FOCUS"));
    const QColor inFocus = window.findChild<QLabel *>("verdict")->palette().color(QPalette::Window);

    window.Show(Reading(focus::ReadingStatus::Ok, -0.6), history, -0.3);
    QCOMPARE(Text(window, "focusError"), QStringLiteral("-0.60 ± 0.02"));
    QCOMPARE(Text(window, "verdict"), QStringLiteral("out of focus"));
    QVERIFY(window.findChild<QLabel *>("verdict")->palette().color(QPalette::Window) != inFocus);

    for (const auto status : {focus::ReadingStatus::NoStar, focus::ReadingStatus::NoPattern,
                              focus::ReadingStatus::TooFaint})
    {
        window.Show(Reading(status), history, std::nullopt);
        QCOMPARE(Text(window, "focusError"), QStringLiteral("—"));
        QCOMPARE(Text(window, "status"), reading::StatusInWords(Reading(status)));
        QVERIFY(!Text(window, "status").isEmpty());
    }
    LiveReading blind;
    blind.captureProblem = QStringLiteral("Capture not possible: lost the X display.");
    window.Show(blind, history, std::nullopt);
    QCOMPARE(Text(window, "status"), blind.captureProblem);
    QCOMPARE(Text(window, "focusError"), QStringLiteral("—"));
}

// The verdict follows the settings, whoever changed them; the controls write them and show
// them.
void FocusReadingWindowTest::controlsEditTheSettingsAndShowThem()
{
    reading::ReadingSettings settings;
    FocusReadingWindow window(settings);
    auto *tolerance = window.findChild<QDoubleSpinBox *>("tolerance");
    QVERIFY(tolerance);
    QCOMPARE(tolerance->value(), focus::DefaultTolerancePx);
    ReadingHistory history;
    window.Show(Reading(focus::ReadingStatus::Ok, 0.15), history, 0.15);
    QCOMPARE(Text(window, "verdict"), QStringLiteral("out of focus"));

    tolerance->setValue(0.25);
    QCOMPARE(settings.Tolerance(), 0.25);
    window.Show(Reading(focus::ReadingStatus::Ok, 0.15), history, 0.15);
    QCOMPARE(Text(window, "verdict"), QStringLiteral("IN FOCUS"));

    settings.SetTolerance(0.05);
    QCOMPARE(tolerance->value(), 0.05);
    settings.SetMeanCount(3);
    window.Show(Reading(focus::ReadingStatus::Ok, 0.15), history, 0.15);
    QCOMPARE(Text(window, "verdict"), QStringLiteral("out of focus"));
    QVERIFY(Text(window, "mean").startsWith(QStringLiteral("mean of the last 3:")));
}

void FocusReadingWindowTest::aReadingNotFollowedByAnotherIsNotShownAsCurrent()
{
    reading::ReadingSettings settings;
    FocusReadingWindow window(settings);
    ReadingHistory history;
    window.Show(Reading(focus::ReadingStatus::Ok, 0.1), history, 0.1);
    QVERIFY(Text(window, "focusError").startsWith(QStringLiteral("+0.10")));
    QTRY_COMPARE_WITH_TIMEOUT(Text(window, "focusError"), QStringLiteral("—"),
                              FocusReadingWindow::StaleAfterMs + 1000);
    QCOMPARE(Text(window, "verdict"), QStringLiteral("no reading"));
    QVERIFY(!window.findChild<QPushButton *>()->isEnabled());
}

void FocusReadingWindowTest::turnsTheGuideAndThePanelFollows()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("no capture in this test"), QString());
    app.draws.clear();
    emit live.Window()->TurnGuideRequested(123.46);
    QCOMPARE(Form2->TrackBar2->Position(), 33);
    QCOMPARE(Form2->TrackBar3->Position(), 5);
    // Redrawn at the new angle, which the panel's sliders then show.
    QVERIFY(!app.draws.empty());
    QCOMPARE(app.draws.back().coarse, 33);
    QCOMPARE(app.draws.back().fine, 5);

    // Same coarse angle, other tenths: only fine moves.
    emit live.Window()->TurnGuideRequested(122.9);
    QCOMPARE(Form2->TrackBar2->Position(), 32);
    QCOMPARE(Form2->TrackBar3->Position(), 9);
}

void FocusReadingWindowTest::withoutCaptureSaysWhyAndReadsNothing()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr,
                          QStringLiteral("Capture not possible: a Wayland session."), QString());
    QVERIFY(!live.Reading());
    QCOMPARE(Text(*live.Window(), "status"),
             QStringLiteral("Capture not possible: a Wayland session."));
    QTest::qWait(FocusReadingWindow::StaleAfterMs + 300);
    QCOMPARE(Text(*live.Window(), "status"),
             QStringLiteral("Capture not possible: a Wayland session."));
}

// On Windows the path can change during a session (DXGI handing over to GDI); the window
// follows the frames, failed ones included.
void FocusReadingWindowTest::saysWhichCapturePathReads()
{
    reading::ReadingSettings settings;
    FocusReadingWindow window(settings);
    ReadingHistory history;
    LiveReading fast = Reading(focus::ReadingStatus::Ok, 0.1);
    fast.captureMethod = QStringLiteral("DXGI Desktop Duplication");
    window.Show(fast, history, 0.1);
    QVERIFY(Text(window, "captureMethod").contains(fast.captureMethod));

    LiveReading fallback;
    fallback.captureMethod = QStringLiteral("GDI (BitBlt)");
    fallback.captureProblem = QStringLiteral("the workstation is locked");
    window.Show(fallback, history, std::nullopt);
    QVERIFY(Text(window, "captureMethod").contains(fallback.captureMethod));
    QCOMPARE(Text(window, "status"),
             QStringLiteral("Cannot read the screen: the workstation is locked."));
    QCOMPARE(Text(window, "focusError"), QStringLiteral("—"));
}

void FocusReadingWindowTest::targetCoversTheSquareAndTheProgramsOwnPixels()
{
    AppFixture app;
    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr, QString(), QString());
    AppFixture::ProcessEvents();
    const auto target = live.TargetUnderGuide();
    QVERIFY(target);
    const double factor = Form1->devicePixelRatioF();
    const QRect overlay = Form1->geometry();
    QCOMPARE(target->starHint, QPointF((overlay.x() + overlay.width() / 2.0) * factor,
                                       (overlay.y() + overlay.height() / 2.0) * factor));
    QVERIFY(target->square.width() >= 128);
    QCOMPARE(target->square.width(), target->square.height());
    // Every pixel of the guide's strokes is the program's own.
    const QRegion strokes = Form1->WindowShape().translated(overlay.topLeft());
    QVERIFY(!strokes.isEmpty());
    QCOMPARE(target->own.intersected(strokes), strokes);
    // So is the panel, and the reading window.
    QVERIFY(target->own.contains(Form2->frameGeometry().center()));
    QVERIFY(target->own.contains(live.Window()->frameGeometry().center()));

    Form1->close();
    AppFixture::ProcessEvents();
}

void FocusReadingWindowTest::readingModePutsPanelAndWindowClearOfWhatIsRead()
{
    AppFixture app;
    const QRect overlay = Form1->geometry();
    const QRect panelWithoutReading = Form2->frameGeometry();
    const QRect largest = reading::LargestReadingSquare(overlay, Form1->Shape1->Height() / 2);
    // Where the panel opens by itself, it lies over what is read.
    QVERIFY(panelWithoutReading.intersects(largest));

    LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr, QString(), QString());
    AppFixture::ProcessEvents();
    QCOMPARE(Form1->geometry(), overlay);
    QVERIFY(!Form2->frameGeometry().intersects(largest));
    QVERIFY(!live.Window()->frameGeometry().intersects(largest));
    QVERIFY(!live.Window()->frameGeometry().intersects(Form2->frameGeometry()));
    const auto target = live.TargetUnderGuide();
    QVERIFY(target);
    QCOMPARE(target->windows.size(), 2);
    QCOMPARE(target->windows[0].name, QStringLiteral("Control Panel"));

    Form1->close();
    AppFixture::ProcessEvents();
}

void FocusReadingWindowTest::soundIsOffUntilSwitchedOnAndRemembered()
{
    AppFixture app;
    {
        LiveFocusReading live(app.guideState, AppFixture::Windows(), nullptr, QString(), QString());
        auto *sound = live.Window()->findChild<QCheckBox *>(QStringLiteral("sound"));
        QVERIFY(sound);
        QVERIFY(!sound->isChecked());
        if (!live::SoundOutput::Available())
        {
            QVERIFY(!sound->isEnabled());
            Form1->close();
            AppFixture::ProcessEvents();
            QSKIP("built without sound");
        }
        sound->setChecked(true);
        // Without an audio device the window says so; with one it plays.
        AppFixture::ProcessEvents();
    }
    QVERIFY(QSettings(QStringLiteral("Sparvel"), QStringLiteral("sparvel-mask-guide"))
                .value(QLatin1String(live::FocusCuesBar::SoundSetting))
                .toBool());
    LiveFocusReading again(app.guideState, AppFixture::Windows(), nullptr, QString(), QString());
    QVERIFY(again.Window()->findChild<QCheckBox *>(QStringLiteral("sound"))->isChecked());
    again.Window()->findChild<QCheckBox *>(QStringLiteral("sound"))->setChecked(false);
    Form1->close();
    AppFixture::ProcessEvents();
}

// The reader alone gives the angle in [0, 180): a wobble about 0 would flip the sign from frame
// to frame. The live reading keeps the angle continuous, so every logged reading has one sign.
void FocusReadingWindowTest::keepsOneSignWhileTheSpikeWobblesThroughZero()
{
    AppFixture app;
    QTemporaryDir dir;
    const QString logPath = dir.filePath("readings.csv");
    auto *screen = new WobblingStar;
    {
        LiveFocusReading live(app.guideState, AppFixture::Windows(),
                              std::unique_ptr<capture::ScreenCapture>(screen), QString(), logPath);
        QTRY_VERIFY_WITH_TIMEOUT(screen->grabs >= 12, 20000);
        live.Window()->close();
        AppFixture::ProcessEvents();
    }
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList header = QString::fromUtf8(log.readLine()).trimmed().split(',');
    const qsizetype error = header.indexOf("focus_error_px");
    const qsizetype phi = header.indexOf("phi_central");
    int read = 0;
    std::optional<double> sign;
    while (!log.atEnd())
    {
        const QStringList fields = QString::fromUtf8(log.readLine()).trimmed().split(',');
        if (fields.value(1) != "ok")
            continue;
        ++read;
        const double e = fields.value(error).toDouble();
        QVERIFY2(std::abs(std::abs(e) - WobblingStar::Error) < 0.1, qPrintable(fields.join(',')));
        if (!sign)
            sign = std::copysign(1.0, e);
        QVERIFY2(std::copysign(1.0, e) == *sign, qPrintable(fields.join(',')));
        // The angle stays by the first reading's branch, not folded into [0, 180).
        const double p = fields.value(phi).toDouble();
        QVERIFY2(std::abs(p) < 1.0 || std::abs(p - 180.0) < 1.0, qPrintable(fields.join(',')));
    }
    QVERIFY2(read >= 8, qPrintable(QString("only %1 readings").arg(read)));
    Form1->close();
    AppFixture::ProcessEvents();
}

QTEST_MAIN(FocusReadingWindowTest)
#include "tst_FocusReadingWindow.moc"
