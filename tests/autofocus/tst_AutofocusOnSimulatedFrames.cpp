// The loop on frames computed from the mask's pupil and read by the real reader, with a
// focuser whose gears have 400 steps of play, told or measured: what a user at the telescope
// would see.
#include "PupilFrameCamera.h"
#include "autofocus/AutofocusLoop.h"
#include "autofocus/DefocusUnits.h"

#include <QTest>
#include <cmath>

using autofocustest::FocuserSetup;
using autofocustest::PupilFrameCamera;
using autofocustest::SimulatedFocuser;

class AutofocusOnSimulatedFramesTest : public QObject
{
    Q_OBJECT

  private slots:
    void focusesFromStartsOnEitherSide_data();
    void focusesFromStartsOnEitherSide();
};

void AutofocusOnSimulatedFramesTest::focusesFromStartsOnEitherSide_data()
{
    QTest::addColumn<int>("bestOffset");
    QTest::addColumn<double>("rotation");      // turning the mask by 180 degrees flips e's sign
    QTest::addColumn<int>("reportedBacklash"); // 0: the loop measures it
    QTest::newRow("focus 2500 steps below") << -2500 << 128.0 << 400;
    QTest::newRow("focus 1200 steps above, mask turned") << 1200 << 308.0 << 400;
    QTest::newRow("focus 300 steps above") << 300 << 37.0 << 400;
    QTest::newRow("focus 2900 steps above") << 2900 << 217.0 << 400;
    QTest::newRow("play measured, focus 2000 steps below") << -2000 << 71.0 << 0;
    QTest::newRow("play measured, focus 1500 steps above, mask turned") << 1500 << 251.0 << 0;
}

void AutofocusOnSimulatedFramesTest::focusesFromStartsOnEitherSide()
{
    QFETCH(int, bestOffset);
    QFETCH(double, rotation);
    QFETCH(int, reportedBacklash);
    constexpr int Start = 20000;
    FocuserSetup setup;
    setup.position = Start;
    setup.backlash = 400;
    setup.reportedBacklash = reportedBacklash;
    SimulatedFocuser focuser(setup);
    // 500 steps per pixel of blur radius: the start is up to 6 px of e out of focus.
    PupilFrameCamera camera(focuser, {rotation, 20.0, 0.25}, Start + bestOffset, 1.0 / 500.0,
                            static_cast<std::uint64_t>(bestOffset + 10000));
    autofocus::AutofocusLoop loop(camera, focuser, {});
    QStringList lines;
    loop.onProgress(
        [&](const autofocus::AutofocusProgress &p)
        {
            lines << QString("%1 at %2: %3 %4 +- %5")
                         .arg(p.exposure)
                         .arg(p.position)
                         .arg(autofocus::ActivityName(p.activity))
                         .arg(p.reading.focusError, 0, 'f', 3)
                         .arg(p.reading.focusErrorSigma, 0, 'f', 3);
        });
    const autofocus::AutofocusResult result = loop.run();
    const double truth = camera.trueFocusError();
    const auto scale = autofocus::OpticsScaleFrom(result.optics, std::nullopt, std::nullopt);
    QVERIFY(scale);
    const autofocus::Defocus defocus = autofocus::DefocusUnits(*scale).convert(truth, 0.0, 20.0);
    qInfo("%s after %d exposures, true e %.4f px (%.1f um, zone +-%.0f um), %.0f steps per px "
          "of e",
          autofocus::OutcomeName(result.outcome), result.exposures, truth, defocus.microns,
          defocus.criticalZoneMicrons / 2.0, result.line ? result.line->stepsPerPixel() : 0.0);
    const QString what = lines.join("; ") + "; " + QString::fromStdString(result.message);
    QVERIFY2(result.outcome == autofocus::AutofocusResult::Outcome::Focused, qPrintable(what));
    QVERIFY2(std::abs(truth) <= 0.1, qPrintable(what));
    QVERIFY2(result.exposures <= (reportedBacklash > 0 ? 7 : 8), qPrintable(what));
    QCOMPARE(result.backlash.has_value(), reportedBacklash == 0);
    if (result.backlash)
    {
        qInfo("backlash measured: %.0f +- %.0f steps", result.backlash->steps,
              result.backlash->sigmaSteps);
        QVERIFY2(std::abs(result.backlash->steps - 400.0) <= 0.1 * 400.0 + 20.0, qPrintable(what));
    }
    QVERIFY(defocus.verdict == autofocus::Defocus::Verdict::InFocus);
}

QTEST_GUILESS_MAIN(AutofocusOnSimulatedFramesTest)
#include "tst_AutofocusOnSimulatedFrames.moc"
