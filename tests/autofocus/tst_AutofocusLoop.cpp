// The closed loop against a simulated focuser with play in its gears and a simulated camera
// whose readings are exactly known: where it ends, how many exposures it takes, and that it
// never commands a position it must not, whatever goes wrong.
#include "AutofocusBench.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

using autofocus::AutofocusOptions;
using autofocus::AutofocusResult;
using autofocustest::AutofocusBench;
using autofocustest::FocuserSetup;
using autofocustest::OpticsSetup;

Q_DECLARE_METATYPE(AutofocusResult::Outcome)
Q_DECLARE_METATYPE(FocuserSetup)
Q_DECLARE_METATYPE(OpticsSetup)

namespace
{
constexpr int Start = 30000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double Percentile90(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::ceil(0.9 * values.size())) - 1];
}

QString Describe(const AutofocusBench &bench)
{
    QString text = QString("%1 at %2 after %3 exposures: %4; readings:")
                       .arg(autofocus::OutcomeName(bench.result.outcome))
                       .arg(bench.result.position)
                       .arg(bench.result.exposures)
                       .arg(QString::fromStdString(bench.result.message));
    for (const autofocus::AutofocusSample &s : bench.result.samples)
        text += QString(" %1:%2").arg(s.position).arg(s.focusErrorPx, 0, 'f', 3);
    return text;
}
} // namespace

class AutofocusLoopTest : public QObject
{
    Q_OBJECT

  private slots:
    void focusesAndApproachesFromOneSide_data();
    void focusesAndApproachesFromOneSide();
    void stopsSafely_data();
    void stopsSafely();
    void stopFromAnotherThreadAbortsTheMotion();
    void meetsTheGoalOnATableOfStarts();
};

void AutofocusLoopTest::focusesAndApproachesFromOneSide_data()
{
    QTest::addColumn<int>("backlash");
    QTest::addColumn<bool>("backlashFromFocuser");
    QTest::addColumn<double>("pxPerStep");
    QTest::addColumn<int>("bestOffset");
    QTest::addColumn<double>("sigmaNearFocus");
    QTest::addColumn<double>("missingChance");
    QTest::addColumn<bool>("approachFromBelow");

    QTest::newRow("no backlash, focus above") << 0 << false << 0.002 << 1800 << 0.03 << 0.0 << true;
    QTest::newRow("no backlash, focus below, negative slope")
        << 0 << false << -0.002 << -2500 << 0.03 << 0.0 << true;
    QTest::newRow("backlash 400, focus below")
        << 400 << false << 0.002 << -3000 << 0.03 << 0.0 << true;
    QTest::newRow("backlash 400 from the focuser, focus above, negative slope")
        << 400 << true << -0.0025 << 3000 << 0.03 << 0.0 << true;
    QTest::newRow("backlash 400, already near focus")
        << 400 << false << 0.002 << 60 << 0.03 << 0.0 << true;
    QTest::newRow("backlash 400, approached from above")
        << 400 << false << -0.002 << -1700 << 0.03 << 0.0 << false;
    QTest::newRow("noisy readings are averaged")
        << 400 << false << 0.002 << 2200 << 0.09 << 0.0 << true;
    QTest::newRow("readings missing now and then")
        << 400 << false << -0.002 << -1200 << 0.03 << 0.2 << true;
    QTest::newRow("shallow slope: the first step is widened")
        << 400 << false << 0.0002 << 2500 << 0.03 << 0.0 << true;
    QTest::newRow("steep slope") << 400 << false << -0.01 << 300 << 0.03 << 0.0 << true;
}

void AutofocusLoopTest::focusesAndApproachesFromOneSide()
{
    QFETCH(int, backlash);
    QFETCH(bool, backlashFromFocuser);
    QFETCH(double, pxPerStep);
    QFETCH(int, bestOffset);
    QFETCH(double, sigmaNearFocus);
    QFETCH(double, missingChance);
    QFETCH(bool, approachFromBelow);

    for (std::uint64_t seed = 1; seed <= 6; ++seed)
    {
        FocuserSetup focuser;
        focuser.position = Start;
        focuser.backlash = backlash;
        focuser.initialPlay = (seed % 3) / 2.0;
        if (backlashFromFocuser)
            focuser.reportedBacklash = backlash;
        OpticsSetup optics;
        optics.bestFocus = Start + bestOffset;
        optics.pxPerStep = pxPerStep;
        optics.sigmaNearFocus = sigmaNearFocus;
        optics.missingChance = missingChance;
        optics.seed = seed;
        AutofocusOptions options;
        if (!backlashFromFocuser)
            options.backlashSteps = backlash;
        options.approachFromBelow = approachFromBelow;
        options.maxExposures = 16;
        AutofocusBench bench(focuser, optics, options);
        bench.run();
        const QString what = QString("seed %1: %2").arg(seed).arg(Describe(bench));
        QVERIFY2(bench.safetyProblems().isEmpty(),
                 qPrintable(what + "\n" + bench.safetyProblems()));
        QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Focused, qPrintable(what));
        // Focused means a fresh reading within the tolerance: the truth is there too, but for
        // the reading's own noise.
        const double truth = bench.camera.trueFocusError();
        QVERIFY2(std::abs(truth) <= options.tolerancePx + 3.0 * bench.result.sigmaPx,
                 qPrintable(what + QString("; true e %1").arg(truth)));
        QVERIFY2(std::abs(bench.result.focusErrorPx) <= options.tolerancePx, qPrintable(what));
        QCOMPARE(bench.result.startPosition, Start);
        QVERIFY(bench.result.line.has_value());
        QVERIFY2(std::abs(bench.result.line->pxPerStep / pxPerStep - 1.0) < 0.15, qPrintable(what));
        QCOMPARE(static_cast<int>(bench.progress.size()), bench.result.exposures);
        // Both signs among the readings: the zero was bracketed, not only extrapolated.
        const auto &samples = bench.result.samples;
        QVERIFY2(std::any_of(samples.begin(), samples.end(),
                             [](const auto &s) { return s.focusErrorPx < 0.0; }) &&
                     std::any_of(samples.begin(), samples.end(),
                                 [](const auto &s) { return s.focusErrorPx > 0.0; }),
                 qPrintable(what));
    }
}

void AutofocusLoopTest::stopsSafely_data()
{
    QTest::addColumn<FocuserSetup>("focuser");
    QTest::addColumn<OpticsSetup>("optics");
    QTest::addColumn<int>("rangeSteps");
    QTest::addColumn<int>("maxExposures");
    QTest::addColumn<AutofocusResult::Outcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("leftAtLastReading"); // where the last good reading was taken

    using Outcome = AutofocusResult::Outcome;
    FocuserSetup focuser;
    focuser.position = Start;
    focuser.backlash = 400;
    focuser.reportedBacklash = 400;
    OpticsSetup optics;
    optics.bestFocus = Start + 2000;
    optics.pxPerStep = -0.002;

    {
        OpticsSetup o = optics;
        o.bestFocus = Start + 7000;
        o.readableLimitPx = 30.0;
        QTest::newRow("zero above the range")
            << focuser << o << 5000 << 12 << Outcome::Failed << "outside the range" << true;
        o.bestFocus = Start - 6500;
        QTest::newRow("zero below the range")
            << focuser << o << 5000 << 12 << Outcome::Failed << "outside the range" << true;
        o.bestFocus = Start + 2000;
        QTest::newRow("zero beyond a narrow range")
            << focuser << o << 1200 << 12 << Outcome::Failed << "outside the range" << true;
    }
    {
        OpticsSetup o = optics;
        o.pxPerStep = 0.0;
        o.flatFocusErrorPx = 1.5;
        QTest::newRow("flat slope")
            << focuser << o << 5000 << 12 << Outcome::Failed << "too weak" << true;
        o.pxPerStep = 0.00002;
        o.sigmaNearFocus = 0.1;
        QTest::newRow("slope under the noise")
            << focuser << o << 5000 << 30 << Outcome::Failed << "too weak" << true;
    }
    {
        OpticsSetup o = optics;
        o.missingChance = 1.0;
        QTest::newRow("no pattern at all") << focuser << o << 5000 << 12 << Outcome::Failed
                                           << "no reading at 30000 in 3 exposures" << true;
        o = optics;
        o.readableLimitPx = 4.0; // the first step goes the wrong way, out of reach
        o.bestFocus = Start - 2000;
        o.pxPerStep = 0.002;
        QTest::newRow("pattern lost after the first step: the other side is tried")
            << focuser << o << 5000 << 12 << Outcome::Focused << "focused" << true;
    }
    {
        OpticsSetup o = optics;
        o.shiftFromExposure = 3;
        o.shiftPx = 1.5;
        QTest::newRow("readings jump off the line")
            << focuser << o << 5000 << 12 << Outcome::Failed << "disagree" << true;
        QTest::newRow("exposure limit") << focuser << optics << 5000 << 3 << Outcome::Failed
                                        << "no focus within 3 exposures" << true;
    }
    {
        OpticsSetup o = optics;
        o.failOnExposure = 2;
        QTest::newRow("camera fails") << focuser << o << 5000 << 12 << Outcome::Failed
                                      << "camera \"Sim CCD\" sent no frame" << false;
        FocuserSetup f = focuser;
        f.failOnMove = 3;
        QTest::newRow("move fails") << f << optics << 5000 << 12 << Outcome::Failed
                                    << "focuser \"Sim Focuser\" did not answer" << false;
    }
    {
        FocuserSetup f = focuser;
        f.position = 600;
        f.travel = {0, 4000};
        OpticsSetup o = optics;
        o.bestFocus = 3200;
        o.pxPerStep = 0.002;
        QTest::newRow("start near the end of the travel")
            << f << o << 5000 << 12 << Outcome::Focused << "focused" << true;
        o.bestFocus = -100; // the optics lag 400 steps: the zero is at 300
        QTest::newRow("zero too near the end of the travel to approach")
            << f << o << 5000 << 12 << Outcome::Failed << "outside the range" << true;
    }
}

void AutofocusLoopTest::stopsSafely()
{
    QFETCH(FocuserSetup, focuser);
    QFETCH(OpticsSetup, optics);
    QFETCH(int, rangeSteps);
    QFETCH(int, maxExposures);
    QFETCH(AutofocusResult::Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, leftAtLastReading);

    AutofocusOptions options;
    options.rangeSteps = rangeSteps;
    options.maxExposures = maxExposures;
    AutofocusBench bench(focuser, optics, options);
    bench.run();
    const QString what = Describe(bench);
    QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(what + "\n" + bench.safetyProblems()));
    QVERIFY2(bench.result.outcome == outcome, qPrintable(what));
    QVERIFY2(QString::fromStdString(bench.result.message).contains(message), qPrintable(what));
    if (leftAtLastReading)
    {
        QVERIFY2(!bench.result.samples.empty() || message.startsWith("no reading"),
                 qPrintable(what));
        const int lastGood =
            bench.result.samples.empty() ? Start : bench.result.samples.back().position;
        QCOMPARE(bench.focuser.motorPosition(), lastGood);
    }
    else
    {
        // A device fault ends the run at once: nothing is commanded after it.
        const int failedMove = focuser.failOnMove;
        if (failedMove > 0)
            QCOMPARE(static_cast<int>(bench.focuser.commands().size()), failedMove);
        if (optics.failOnExposure > 0)
            QCOMPARE(bench.result.exposures, optics.failOnExposure);
    }
}

void AutofocusLoopTest::stopFromAnotherThreadAbortsTheMotion()
{
    // The stop comes during a move (as Ctrl-C would), during an exposure, or is seen between
    // steps: the focuser is aborted and nothing is commanded after it.
    for (int when = 0; when < 3; ++when)
    {
        std::atomic<bool> stop{false};
        FocuserSetup focuser;
        focuser.position = Start;
        focuser.backlash = 400;
        focuser.stopFlag = &stop;
        OpticsSetup optics;
        optics.bestFocus = Start - 2500;
        optics.stopFlag = &stop;
        if (when == 0)
            focuser.stopOnMove = 4;
        else
            optics.stopOnExposure = 3;
        AutofocusOptions options;
        options.backlashSteps = 400;
        options.stop = &stop;
        AutofocusBench bench(focuser, optics, options);
        if (when == 2)
            bench.opticsSetup.stopOnExposure = 0;
        std::size_t commandsAtStop = 0;
        if (when == 2)
        {
            // Set between steps by whoever watches: after the second exposure's report.
            autofocus::AutofocusLoop loop(bench.camera, bench.focuser, options);
            loop.onProgress(
                [&](const autofocus::AutofocusProgress &p)
                {
                    if (p.exposure == 2)
                    {
                        loop.requestStop();
                        commandsAtStop = bench.focuser.commands().size();
                    }
                });
            bench.result = loop.run();
        }
        else
        {
            bench.run();
            commandsAtStop = when == 0 ? 4 : bench.focuser.commands().size();
        }
        const QString what = QString("case %1: %2").arg(when).arg(Describe(bench));
        QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Stopped, qPrintable(what));
        QVERIFY2(bench.focuser.aborts() >= 1, qPrintable(what));
        QCOMPARE(bench.focuser.commands().size(), commandsAtStop);
        QCOMPARE(bench.result.position, bench.focuser.motorPosition());
        QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
    }
}

void AutofocusLoopTest::meetsTheGoalOnATableOfStarts()
{
    // Backlash 400 steps, best focus up to 3000 steps from the start either side, either sign
    // of the slope, 400 to 700 steps per pixel of e, noisy readings.
    const int offsets[] = {-3000, -2400, -1700, -1000, -450, -100, 0,
                           150,   600,   1300,  2000,  2600, 3000};
    const double pxPerSteps[] = {1.0 / 400.0, -1.0 / 400.0, 1.0 / 700.0, -1.0 / 700.0};
    std::vector<double> finalErrors, exposures;
    int focused = 0, runs = 0;
    std::uint64_t seed = 100;
    for (double pxPerStep : pxPerSteps)
        for (int offset : offsets)
        {
            FocuserSetup focuser;
            focuser.position = Start;
            focuser.backlash = 400;
            focuser.reportedBacklash = 400;
            focuser.initialPlay = (seed % 5) / 4.0;
            OpticsSetup optics;
            optics.bestFocus = Start + offset;
            optics.pxPerStep = pxPerStep;
            optics.sigmaNearFocus = 0.03;
            optics.sigmaPerPixel = 0.01;
            optics.missingChance = 0.05;
            optics.seed = ++seed;
            AutofocusBench bench(focuser, optics, AutofocusOptions{});
            bench.run();
            QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
            ++runs;
            if (bench.result.outcome == AutofocusResult::Outcome::Focused)
                ++focused;
            else
                qWarning("%s", qPrintable(Describe(bench)));
            finalErrors.push_back(std::abs(bench.camera.trueFocusError()));
            exposures.push_back(bench.result.exposures);
        }
    const double medianError = Median(finalErrors), medianExposures = Median(exposures);
    qInfo("goal table: %d runs, %d focused; final true |e| median %.4f px, p90 %.4f px, "
          "largest %.4f px; exposures median %.1f, p90 %.0f, largest %.0f",
          runs, focused, medianError, Percentile90(finalErrors),
          *std::max_element(finalErrors.begin(), finalErrors.end()), medianExposures,
          Percentile90(exposures), *std::max_element(exposures.begin(), exposures.end()));
    QCOMPARE(focused, runs);
    QVERIFY(medianError <= 0.05);
    QVERIFY(medianExposures <= 7.0);
}

QTEST_GUILESS_MAIN(AutofocusLoopTest)
#include "tst_AutofocusLoop.moc"
