// The closed loop where the central spike lies along the rows: a frame alone gives e with
// either sign there, by which side of 0/180 degrees the angle fell. Wobbling about 0 as seeing
// does, or turning through 180 as an alt-az mount's field does, the loop must still focus;
// and a pattern that turns by more than a wobble (another target) must stop it, not mislead.
#include "AutofocusBench.h"

#include <QTest>
#include <cmath>

using autofocus::AutofocusOptions;
using autofocus::AutofocusResult;
using autofocustest::AutofocusBench;
using autofocustest::FocuserSetup;
using autofocustest::OpticsSetup;

class AutofocusSignTest : public QObject
{
    Q_OBJECT

  private slots:
    void focusesWhereTheSpikeTurnsThroughTheRows_data();
    void focusesWhereTheSpikeTurnsThroughTheRows();
    void anotherTargetStopsTheLoop();
};

void AutofocusSignTest::focusesWhereTheSpikeTurnsThroughTheRows_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("turn");   // degrees an exposure
    QTest::addColumn<double>("wobble"); // degrees rms
    QTest::addColumn<int>("bestOffset");
    QTest::addColumn<double>("pxPerStep");
    QTest::newRow("seeing about 0, focus above") << 0.0 << 0.0 << 0.08 << 1800 << 0.002;
    QTest::newRow("seeing about 0, focus below") << 0.0 << 0.0 << 0.08 << -2300 << 0.002;
    QTest::newRow("seeing about 0, negative slope") << 0.0 << 0.0 << 0.08 << 1200 << -0.002;
    QTest::newRow("turning through 180") << 179.6 << 0.15 << 0.0 << 1500 << 0.002;
    QTest::newRow("turning back through 0") << 0.5 << -0.15 << 0.02 << -2600 << 0.002;
}

void AutofocusSignTest::focusesWhereTheSpikeTurnsThroughTheRows()
{
    QFETCH(double, angle);
    QFETCH(double, turn);
    QFETCH(double, wobble);
    QFETCH(int, bestOffset);
    QFETCH(double, pxPerStep);
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
    {
        FocuserSetup focuser;
        focuser.backlash = 400;
        focuser.reportedBacklash = 400;
        OpticsSetup optics;
        optics.bestFocus = focuser.position + bestOffset;
        optics.pxPerStep = pxPerStep;
        optics.spikeAngle = angle;
        optics.spikeTurnPerExposure = turn;
        optics.spikeWobble = wobble;
        optics.seed = seed;
        AutofocusBench bench(focuser, optics, AutofocusOptions{});
        const AutofocusResult result = bench.run();
        const QString what = QString("seed %1: %2 after %3 exposures: %4; true e %5")
                                 .arg(seed)
                                 .arg(autofocus::OutcomeName(result.outcome))
                                 .arg(result.exposures)
                                 .arg(QString::fromStdString(result.message))
                                 .arg(bench.camera.trueFocusError());
        QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
        QVERIFY2(result.outcome == AutofocusResult::Outcome::Focused, qPrintable(what));
        QVERIFY2(std::abs(bench.camera.trueFocusError()) <= 0.1, qPrintable(what));
        QVERIFY2(result.exposures <= 7, qPrintable(what));
    }
}

void AutofocusSignTest::anotherTargetStopsTheLoop()
{
    FocuserSetup focuser;
    focuser.backlash = 400;
    focuser.reportedBacklash = 400;
    OpticsSetup optics;
    optics.bestFocus = focuser.position + 2000;
    optics.spikeAngle = 20.0;
    optics.spikeTurnPerExposure = 25.0; // a new target at every exposure
    AutofocusBench bench(focuser, optics, AutofocusOptions{});
    const AutofocusResult result = bench.run();
    QCOMPARE(result.outcome, AutofocusResult::Outcome::Failed);
    QVERIFY2(result.failure == autofocus::AutofocusResult::Failure::SignLost,
             result.message.c_str());
    QCOMPARE(result.exposures, 2);
    QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
}

QTEST_GUILESS_MAIN(AutofocusSignTest)
#include "tst_AutofocusSign.moc"
