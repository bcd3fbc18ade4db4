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

// The data tables below have columns of these types, and QTest stores a column's values through
// Qt's metatype system. The macro specialises a Qt template, so it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(AutofocusResult::Outcome)
Q_DECLARE_METATYPE(AutofocusResult::Failure)
Q_DECLARE_METATYPE(QList<AutofocusResult::Failure>)
Q_DECLARE_METATYPE(FocuserSetup)
Q_DECLARE_METATYPE(OpticsSetup)

namespace
{
// The same as the default of FocuserSetup::position, so tests that leave the position alone start
// here too.
constexpr int Start = 30000;

// Takes a copy, so the sort leaves the caller's order as it was. An even count gives the mean of
// the two middle values: 1, 2, 3 and 10 give 2.5. The list must not be empty, as n / 2 - 1 would
// wrap round.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The nearest rank, with no interpolation: of 52 values, 0.9 * 52 = 46.8 rounds up to the 47th, at
// index 46. It needs at least one value, since the rank of an empty list would be 0.
double Percentile90(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(std::ceil(0.9 * values.size())) - 1];
}

// One line for a failing check to print. Each sample reads position:e+-sigma(readings). The true e
// at the end is taken from the focuser as it stands now, so this belongs after the run and before
// anything else moves it.
QString Describe(const AutofocusBench &bench)
{
    QString text = QString("%1 at %2 after %3 exposures: %4; readings:")
                       .arg(autofocus::OutcomeName(bench.result.outcome))
                       .arg(bench.result.position)
                       .arg(bench.result.exposures)
                       .arg(QString::fromStdString(bench.result.message));
    for (const autofocus::AutofocusSample &s : bench.result.samples)
        text += QString(" %1:%2+-%3(%4)")
                    .arg(s.position)
                    .arg(s.focusErrorPx, 0, 'f', 3)
                    .arg(s.sigmaPx, 0, 'f', 3)
                    .arg(s.readings);
    text += QString("; true e %1").arg(bench.camera.trueFocusError(), 0, 'f', 3);
    return text;
}
} // namespace

// QTest calls each private slot as a test. A slot whose name ends in _data fills the table for its
// namesake, which is then called once per row. The tests share no members: each builds its own
// bench, so their order does not matter.
class AutofocusLoopTest : public QObject
{
    Q_OBJECT

  private slots:
    void focusesAndApproachesFromOneSide_data();
    void focusesAndApproachesFromOneSide();
    void stopsSafely_data();
    void stopsSafely();
    void stopEndsTheRunAndAbortsTheMotion_data();
    void stopEndsTheRunAndAbortsTheMotion();
    void resultInMicrometresWhenTheOpticsAreKnown();
    void meetsTheGoalOnATableOfStarts();
    void earlierSlopeSavesExposures();
    void backlashLargerThanToldIsCaughtOrHarmless();
    void measuresUnknownBacklashAndFocuses_data();
    void measuresUnknownBacklashAndFocuses();
    void measuresBacklashAlone_data();
    void measuresBacklashAlone();
};

// The offset is where the optics focus, not the motor, which stands up to the backlash away from
// it. With the slope it sets the e at the start: the largest here is 3000 * 0.0025 = 7.5 px,
// within the 10 px at which the simulated pattern is lost.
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
    // Here 1000 steps move e by just 0.2 px against a sigma of at least 0.03, so a step that suits
    // the other rows would tell little about the slope.
    QTest::newRow("shallow slope: the first step is widened")
        << 400 << false << 0.0002 << 2500 << 0.03 << 0.0 << true;
    // The other extreme: 300 steps are already 3 px.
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
        // Dividing by 2.0 keeps the fraction: the seeds give 0.5, 1, 0 and then the same again, so
        // the optics start in the middle and at both ends of the play.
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
        // The play is told one way or the other, not both. A 0 given here is still an answer, "no
        // play", and differs from leaving the option empty, which would make the loop measure it.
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
        // The reading itself gets no allowance for noise, unlike the truth above: it is what the
        // loop based its claim of focus on.
        QVERIFY2(std::abs(bench.result.focusErrorPx) <= options.tolerancePx, qPrintable(what));
        QCOMPARE(bench.result.startPosition, Start);
        QVERIFY(bench.result.line.has_value());
        // The ratio checks sign and size at once. For a true slope of -0.002, a fitted -0.0022 is
        // off by 0.1 and passes, while +0.002 gives a ratio of -1, which is off by 2.
        QVERIFY2(std::abs(bench.result.line->pxPerStep / pxPerStep - 1.0) < 0.15, qPrintable(what));
        // What the line says of the start's first reading: the way and the distance to focus.
        const double toFocus =
            bench.result.line->stepsToFocus(bench.result.samples.front().focusErrorPx);
        // Measured from the optical position of the first exposure, since the motor may stand a
        // whole play away from it. The 60 steps added to the 15 % below keep the check fair when
        // focus is near: at 0.002 px per step, a noise of 0.03 px alone is worth 15 steps.
        const double trueToFocus = optics.bestFocus - bench.camera.records().front().optical;
        QVERIFY2(
            std::abs(toFocus - trueToFocus) < 0.15 * std::abs(trueToFocus) + 60.0,
            qPrintable(what +
                       QString("; %1 steps to focus, truly %2").arg(toFocus).arg(trueToFocus)));
        // One report per exposure, in order. safetyProblems() relies on this when it pairs them by
        // index to find the reading taken after a reversal.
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
    QTest::addColumn<AutofocusResult::Failure>("failure");
    QTest::addColumn<bool>("leftAtLastReading"); // where the last good reading was taken

    using Outcome = AutofocusResult::Outcome;
    using Failure = AutofocusResult::Failure;
    // The rows start from copies of this rig and change what they need. The optics focus at 32000,
    // but moving up they sit 400 below the motor, so the motor has to reach 32400.
    FocuserSetup focuser;
    focuser.position = Start;
    focuser.backlash = 400;
    focuser.reportedBacklash = 400;
    OpticsSetup optics;
    optics.bestFocus = Start + 2000;
    optics.pxPerStep = -0.002;

    {
        // At the start e is already -0.002 * (30000 - 37000) = 14 px, past the default readable
        // limit of 10. The limit is raised so that the run fails for the range and not for want of
        // a reading.
        OpticsSetup o = optics;
        o.bestFocus = Start + 7000;
        o.readableLimitPx = 30.0;
        QTest::newRow("zero above the range")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::FocusOutsideRange << true;
        o.bestFocus = Start - 6500;
        QTest::newRow("zero below the range")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::FocusOutsideRange << true;
        // Still the same copy with the raised limit. The zero that the full range would reach is
        // now 2000 steps away in a range of 1200.
        o.bestFocus = Start + 2000;
        QTest::newRow("zero beyond a narrow range")
            << focuser << o << 1200 << 12 << Outcome::Failed << Failure::FocusOutsideRange << true;
    }
    {
        // With a slope of 0 the position drops out of the formula, and each reading is 1.5 px plus
        // noise wherever the focuser goes.
        OpticsSetup o = optics;
        o.pxPerStep = 0.0;
        o.flatFocusErrorPx = 1.5;
        QTest::newRow("flat slope")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::SlopeTooWeak << true;
        // The 1.5 px offset stays from the row above. Across the whole range of 10000 steps e
        // changes by 0.2 px, hardly more than one reading's noise. The limit of 30 exposures
        // leaves room to reach the verdict on the slope before the exposures run out.
        o.pxPerStep = 0.00002;
        o.sigmaNearFocus = 0.1;
        QTest::newRow("slope under the noise")
            << focuser << o << 5000 << 30 << Outcome::Failed << Failure::SlopeTooWeak << true;
    }
    {
        // The chance is drawn from 0 up to but not including 1, so 1.0 loses every frame. With no
        // sample at all, the focuser is expected back at its start.
        OpticsSetup o = optics;
        o.missingChance = 1.0;
        QTest::newRow("no pattern at all")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::NoReading << true;
        o = optics;
        // At 0.002 px per step, 4 px are 2000 steps, so the spikes can be read while the optics
        // are between 26000 and 30000. The start lies at the upper edge, and a step up that moves
        // the optics past it loses the pattern.
        o.readableLimitPx = 4.0; // the first step goes the wrong way, out of reach
        o.bestFocus = Start - 2000;
        o.pxPerStep = 0.002;
        QTest::newRow("pattern lost after the first step: the other side is tried")
            << focuser << o << 5000 << 12 << Outcome::Focused << Failure::None << true;
    }
    {
        // 1.5 px are worth 750 steps at this slope, far beyond the noise of 0.03 px or so.
        // Shifting one exposure alone leaves its neighbours on the true line, so the readings
        // contradict each other.
        OpticsSetup o = optics;
        o.shiftFromExposure = 3;
        o.shiftToExposure = 3;
        o.shiftPx = 1.5;
        QTest::newRow("a reading off the line")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::ReadingsOffLine << true;
        o.shiftFromExposure = 4;
        o.shiftToExposure = 4;
        QTest::newRow("a check off the line")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::ReadingsOffLine << true;
        // Nothing goes wrong with this rig: three exposures are just too few for it to finish, and
        // the run has to say so rather than claim focus.
        QTest::newRow("exposure limit")
            << focuser << optics << 5000 << 3 << Outcome::Failed << Failure::ExposureLimit << true;
    }
    {
        // After a device fault the focuser is not sent back to the last reading, so these two rows
        // turn the last column off and stopsSafely() checks the number of commands instead.
        OpticsSetup o = optics;
        o.failOnExposure = 2;
        QTest::newRow("camera fails")
            << focuser << o << 5000 << 12 << Outcome::Failed << Failure::CameraFailed << false;
        FocuserSetup f = focuser;
        f.failOnMove = 3;
        QTest::newRow("move fails")
            << f << optics << 5000 << 12 << Outcome::Failed << Failure::FocuserFailed << false;
    }
    // The range is 400 steps wide from end to end, and a run has to be longer than the 400 of play
    // before an exposure counts, so no approach fits in it.
    QTest::newRow("range too short for the overshoot")
        << focuser << optics << 200 << 12 << Outcome::Failed << Failure::RangeTooShort << true;
    {
        // The range of 5000 reaches past both ends of the travel, so here the travel sets the
        // bounds. The zero is at 3200 for the optics and at 3600 for the motor moving up, which
        // leaves 400 steps above it.
        FocuserSetup f = focuser;
        f.position = 600;
        f.travel = {0, 4000};
        OpticsSetup o = optics;
        o.bestFocus = 3200;
        o.pxPerStep = 0.002;
        QTest::newRow("start near the end of the travel")
            << f << o << 5000 << 12 << Outcome::Focused << Failure::None << true;
        o.bestFocus = -100; // the optics lag 400 steps: the zero is at 300
        // To arrive at 300 after more than 400 steps upward, the motor would have to start below
        // -100, which is outside the travel.
        QTest::newRow("zero too near the end of the travel to approach")
            << f << o << 5000 << 12 << Outcome::Failed << Failure::FocusOutsideRange << true;
    }
}

// Runs one rig to its end and checks the bench's own rules first, so that a forbidden command is
// reported even when the outcome is right. What is asked of the final position depends on whether
// a device failed.
void AutofocusLoopTest::stopsSafely()
{
    QFETCH(FocuserSetup, focuser);
    QFETCH(OpticsSetup, optics);
    QFETCH(int, rangeSteps);
    QFETCH(int, maxExposures);
    QFETCH(AutofocusResult::Outcome, outcome);
    QFETCH(AutofocusResult::Failure, failure);
    QFETCH(bool, leftAtLastReading);

    AutofocusOptions options;
    options.rangeSteps = rangeSteps;
    options.maxExposures = maxExposures;
    AutofocusBench bench(focuser, optics, options);
    bench.run();
    const QString what = Describe(bench);
    QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(what + "\n" + bench.safetyProblems()));
    QVERIFY2(bench.result.outcome == outcome, qPrintable(what));
    QVERIFY2(bench.result.failure == failure, qPrintable(what));
    // A failure is said in words too.
    QVERIFY2((failure == AutofocusResult::Failure::None) || !bench.result.message.empty(),
             qPrintable(what));
    if (leftAtLastReading)
    {
        // Where the last reading was taken; without one, where it started.
        const int lastGood =
            bench.result.samples.empty() ? focuser.position : bench.result.samples.back().position;
        QCOMPARE(bench.focuser.motorPosition(), lastGood);
    }
    else
    {
        // A device fault ends the run at once: nothing is commanded after it.
        const int failedMove = focuser.failOnMove;
        // The focuser records the failing command as well, so the count equals the number of the
        // move that failed. One more would mean that the loop went on commanding a broken focuser.
        if (failedMove > 0)
            QCOMPARE(static_cast<int>(bench.focuser.commands().size()), failedMove);
        if (optics.failOnExposure > 0)
        {
            QCOMPARE(bench.result.exposures, optics.failOnExposure);
            // The camera noted how many moves had been commanded when the failing exposure began.
            // An equal count now means that none followed.
            QCOMPARE(bench.focuser.commands().size(), bench.camera.records().back().commandsBefore);
        }
    }
}

// Each row uses one of three ways to stop and leaves the other two at 0. They reach the loop at
// different moments: inside a move, inside an exposure, and in the callback between them.
void AutofocusLoopTest::stopEndsTheRunAndAbortsTheMotion_data()
{
    QTest::addColumn<int>("stopOnMove");
    QTest::addColumn<int>("stopOnExposure");
    QTest::addColumn<int>("requestAfterExposure");
    QTest::newRow("during a move, as Ctrl-C would") << 4 << 0 << 0;
    QTest::newRow("during an exposure") << 0 << 3 << 0;
    QTest::newRow("between steps, from the progress report") << 0 << 0 << 2;
}

void AutofocusLoopTest::stopEndsTheRunAndAbortsTheMotion()
{
    QFETCH(int, stopOnMove);
    QFETCH(int, stopOnExposure);
    QFETCH(int, requestAfterExposure);
    // The focuser, the camera and the options all hold a pointer to this flag, so it is declared
    // before them and outlives them.
    std::atomic<bool> stop{false};
    FocuserSetup focuser;
    focuser.backlash = 400;
    focuser.reportedBacklash = 400;
    focuser.stopOnMove = stopOnMove;
    focuser.stopFlag = &stop;
    OpticsSetup optics;
    optics.bestFocus = focuser.position - 2500;
    optics.stopOnExposure = stopOnExposure;
    optics.stopFlag = &stop;
    AutofocusOptions options;
    options.stop = &stop;
    AutofocusBench bench(focuser, optics, options);
    // A loop of its own instead of bench.run(), because the callback has to call requestStop() on
    // it. The bench's progress therefore stays empty and its result is filled in by hand. The
    // safety check then excuses no exposure, which is right here: the play is told, so no reading
    // after a reversal is due.
    autofocus::AutofocusLoop loop(bench.camera, bench.focuser, options);
    // What to compare with depends on the way of stopping: the aborted move is itself a recorded
    // command and counts, a stopped exposure uses the count the camera noted, and a request from
    // the callback takes the count at that moment.
    std::size_t commandsAtStop = stopOnMove > 0 ? static_cast<std::size_t>(stopOnMove) : 0;
    loop.onProgress(
        [&](const autofocus::AutofocusProgress &p)
        {
            if (p.exposure == requestAfterExposure)
                loop.requestStop();
            if (p.exposure == requestAfterExposure)
                commandsAtStop = bench.focuser.commands().size();
        });
    bench.result = loop.run();
    if (stopOnExposure > 0)
        commandsAtStop = bench.camera.records().back().commandsBefore;
    const QString what = Describe(bench);
    QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Stopped, qPrintable(what));
    // Asked of every row, even where the stop came during an exposure with nothing moving: the
    // loop has to abort the focuser whenever it is stopped.
    QVERIFY2(bench.focuser.aborts() >= 1, qPrintable(what));
    // Nothing is commanded once the stop has come.
    QCOMPARE(bench.focuser.commands().size(), commandsAtStop);
    QCOMPARE(bench.result.position, bench.focuser.motorPosition());
    QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
}

void AutofocusLoopTest::resultInMicrometresWhenTheOpticsAreKnown()
{
    FocuserSetup focuser;
    focuser.backlash = 400;
    focuser.reportedBacklash = 400;
    OpticsSetup optics;
    optics.bestFocus = focuser.position + 1500;
    {
        // Neither the frame nor the options give a pixel size or a focal ratio here, so focus is
        // found in pixels and the defocus has to stay empty instead of resting on an assumed
        // value.
        AutofocusBench bench(focuser, optics, {});
        bench.run();
        QVERIFY(bench.result.outcome == AutofocusResult::Outcome::Focused);
        QVERIFY(!bench.result.defocus); // nothing known of the optics
    }
    // A frame header with f/4 on 3.76 um pixels: 29.98 um per px of e at theta 20, a zone of
    // 42.9 um.
    optics.optics.pixelSizeMicrons = 3.76;
    optics.optics.focalLengthMillimetres = 800.0;
    optics.optics.apertureMillimetres = 200.0;
    AutofocusBench bench(focuser, optics, {});
    bench.run();
    QVERIFY(bench.result.outcome == AutofocusResult::Outcome::Focused);
    QVERIFY(bench.result.defocus);
    // The factor is applied to the measured e, not to the true one: a reading of 0.05 px becomes
    // about 1.50 um. The sign has to survive as well, since the difference is taken before the
    // absolute value.
    QVERIFY(std::abs(bench.result.defocus->microns - 29.98 * bench.result.focusErrorPx) < 0.01);
    QVERIFY(std::abs(bench.result.defocus->criticalZoneMicrons - 42.94) < 0.01);
    QCOMPARE(bench.result.defocus->verdict, autofocus::Defocus::Verdict::InFocus);
    // The options win over the header: f/8 doubles the defocus of a pixel of e.
    AutofocusOptions options;
    // Just the focal ratio is overridden. The pixel size still comes from the frame, so the factor
    // goes from 29.98 to 59.96 um per pixel, and the allowance below doubles with it.
    options.focalRatio = 8.0;
    AutofocusBench slower(focuser, optics, options);
    slower.run();
    QVERIFY(slower.result.defocus);
    QVERIFY(std::abs(slower.result.defocus->microns - 59.96 * slower.result.focusErrorPx) < 0.02);
}

namespace
{
// Each of the three lists gains one entry per run, focused or not, so a failed run still weighs on
// the medians. The largest focused error is kept apart to show how far off a run was that claimed
// success.
struct GoalFigures
{
    int runs = 0;
    int focused = 0;
    std::vector<double> finalErrors; // true |e| where the loop left the focuser
    std::vector<double> exposures;
    std::vector<double> stepsTravelled;
    double largestFocusedError = 0.0; // of the runs that ended focused
};

// Backlash 400 steps, best focus up to 3000 steps from the start either side, either sign of
// the slope, 400 to 700 steps per pixel of e.
GoalFigures RunGoalTable(const OpticsSetup &readings, const char *name)
{
    // Thirteen offsets with four slopes make 52 runs. The steepest slope puts the farthest start
    // at 3000 / 400 = 7.5 px, which can still be read.
    const int offsets[] = {-3000, -2400, -1700, -1000, -450, -100, 0,
                           150,   600,   1300,  2000,  2600, 3000};
    const double pxPerSteps[] = {1.0 / 400.0, -1.0 / 400.0, 1.0 / 700.0, -1.0 / 700.0};
    GoalFigures figures;
    std::uint64_t seed = 100;
    for (double pxPerStep : pxPerSteps)
        for (int offset : offsets)
        {
            FocuserSetup focuser;
            focuser.position = Start;
            focuser.backlash = 400;
            focuser.reportedBacklash = 400;
            // Uses the seed before it is raised, giving plays of 0, 0.25, 0.5, 0.75 and 1 in turn.
            // As 13 offsets are no multiple of 5, an offset meets a different play with each
            // slope: offset 0 gets 0.25, 1, 0.5 and 0.
            focuser.initialPlay = (seed % 5) / 4.0;
            OpticsSetup optics = readings;
            optics.bestFocus = Start + offset;
            optics.pxPerStep = pxPerStep;
            optics.seed = ++seed;
            AutofocusBench bench(focuser, optics, AutofocusOptions{});
            bench.run();
            // QVERIFY2 returns without a value and so cannot be used in a function that returns
            // the figures. qFatal ends the whole test program instead: a run that breaks a safety
            // rule is not averaged away.
            if (!bench.safetyProblems().isEmpty())
                qFatal("%s", qPrintable(bench.safetyProblems()));
            ++figures.runs;
            if (bench.result.outcome == AutofocusResult::Outcome::Focused)
            {
                ++figures.focused;
                figures.largestFocusedError =
                    std::max(figures.largestFocusedError, std::abs(bench.camera.trueFocusError()));
            }
            else
                qWarning("%s", qPrintable(Describe(bench)));
            // Taken whatever the outcome, from where the focuser was left.
            figures.finalErrors.push_back(std::abs(bench.camera.trueFocusError()));
            figures.exposures.push_back(bench.result.exposures);
            figures.stepsTravelled.push_back(static_cast<double>(bench.focuser.stepsTravelled()));
        }
    qInfo("%s: %d runs, %d focused; final true |e| median %.4f px, p90 %.4f px, largest "
          "%.4f px (%.4f px of those focused); exposures median %.1f, p90 %.0f, largest %.0f; "
          "focuser travel median %.0f steps",
          name, figures.runs, figures.focused, Median(figures.finalErrors),
          Percentile90(figures.finalErrors),
          *std::max_element(figures.finalErrors.begin(), figures.finalErrors.end()),
          figures.largestFocusedError, Median(figures.exposures), Percentile90(figures.exposures),
          *std::max_element(figures.exposures.begin(), figures.exposures.end()),
          Median(figures.stepsTravelled));
    return figures;
}
} // namespace

void AutofocusLoopTest::meetsTheGoalOnATableOfStarts()
{
    // Noisy readings whose sigmas are right, one frame in twenty without a reading.
    OpticsSetup noisy;
    noisy.sigmaNearFocus = 0.03;
    noisy.sigmaPerPixel = 0.01;
    noisy.missingChance = 0.05;
    const GoalFigures goal = RunGoalTable(noisy, "goal table");
    // No failure is allowed with these readings, while the two limits below are medians and let
    // single runs be worse.
    QCOMPARE(goal.focused, goal.runs);
    QVERIFY(Median(goal.finalErrors) <= 0.05);
    QVERIFY(Median(goal.exposures) <= 7.0);

    // Worse than the reader has been measured to be: twice the noise, sigmas that understate
    // it by a third, a scale that grows 1 % per pixel of |e|, one frame in ten lost.
    OpticsSetup harder;
    // The reported sigma starts at 0.06 px while the real one is 0.06 * 1.33, about 0.08. The
    // curvature adds 0.25 px to a reading of 5 px, so readings far out no longer lie on one
    // straight line.
    harder.sigmaNearFocus = 0.06;
    harder.sigmaPerPixel = 0.02;
    harder.noiseScale = 1.33;
    harder.curvature = 0.01;
    harder.missingChance = 0.1;
    const GoalFigures hard = RunGoalTable(harder, "harder readings");
    // Whole-number division: 52 * 9 / 10 is 46, so up to six of the 52 runs may fail. Their errors
    // still count in the median below.
    QVERIFY(hard.focused >= hard.runs * 9 / 10);
    QVERIFY(Median(hard.finalErrors) <= 0.05);
    QVERIFY(Median(hard.exposures) <= 8.0);
}

void AutofocusLoopTest::earlierSlopeSavesExposures()
{
    // With the steps per pixel of an earlier run (off by up to 15 %, as after a change of
    // temperature or filter) the second position aims at the zero straight away.
    std::vector<double> exposures, finalErrors;
    std::uint64_t seed = 300;
    for (int offset = -3000; offset <= 3000; offset += 600)
        for (double pxPerStep : {1.0 / 500.0, -1.0 / 500.0})
        {
            FocuserSetup focuser;
            focuser.backlash = 400;
            focuser.reportedBacklash = 400;
            OpticsSetup optics;
            optics.bestFocus = focuser.position + offset;
            optics.pxPerStep = pxPerStep;
            optics.missingChance = 0.05;
            optics.seed = ++seed;
            AutofocusOptions options;
            // The sign follows the slope, as the loop needs the direction too. The seed goes up
            // once per slope, so the rising slope is told 425 steps per pixel and the falling one
            // -575, where 500 and -500 are true. From 6 px away, 425 steps per pixel aim 2550
            // steps on and leave 450 of the 3000.
            options.expectedStepsPerPixel = (seed % 2 ? 0.85 : 1.15) / pxPerStep;
            AutofocusBench bench(focuser, optics, options);
            bench.run();
            const QString what = Describe(bench);
            QVERIFY2(bench.safetyProblems().isEmpty(), qPrintable(bench.safetyProblems()));
            QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Focused, qPrintable(what));
            exposures.push_back(bench.result.exposures);
            finalErrors.push_back(std::abs(bench.camera.trueFocusError()));
        }
    qInfo("with an earlier slope: %zu runs, final true |e| median %.4f px; exposures median "
          "%.1f, largest %.0f",
          exposures.size(), Median(finalErrors), Median(exposures),
          *std::max_element(exposures.begin(), exposures.end()));
    // The comparison is strict: an earlier slope that saved nothing would give a median of 4 and
    // fail. With 22 runs the median is the mean of two counts, so 3.5 is possible.
    QVERIFY(Median(exposures) < 4.0); // 4 without it
    QVERIFY(Median(finalErrors) <= 0.05);
}

void AutofocusLoopTest::backlashLargerThanToldIsCaughtOrHarmless()
{
    // Told no backlash, the loop overshoots by only 50 steps and some positions are reached
    // with play left in the gears: it must then stop on readings that disagree, or end
    // focused for real, never claim focus it does not have.
    int focused = 0, caught = 0;
    for (int offset = -3000; offset <= 3000; offset += 500)
    {
        FocuserSetup focuser;
        focuser.position = Start;
        focuser.backlash = 400;
        OpticsSetup optics;
        optics.bestFocus = Start + offset;
        // Odd multiples of 500 get the rising slope and whole thousands the falling one. A
        // negative remainder such as -500 counts as true as well, so this holds on both sides of
        // the start.
        optics.pxPerStep = offset % 1000 ? 0.002 : -0.002;
        // Offsets from -3000 up give seeds from 2000 up, so the cast never meets a negative
        // number.
        optics.seed = static_cast<std::uint64_t>(offset + 5000);
        AutofocusOptions options;
        options.backlashSteps = 0;
        AutofocusBench bench(focuser, optics, options);
        bench.run();
        const QString what = Describe(bench);
        // Either ending is accepted, but each has a condition: focus must be true at the optics,
        // and a failure must be the one for readings that disagree. How the runs divide between
        // the two is printed and not checked.
        if (bench.result.outcome == AutofocusResult::Outcome::Focused)
        {
            ++focused;
            QVERIFY2(std::abs(bench.camera.trueFocusError()) <=
                         options.tolerancePx + 3.0 * bench.result.sigmaPx,
                     qPrintable(what));
        }
        else
        {
            ++caught;
            QVERIFY2(bench.result.failure == AutofocusResult::Failure::ReadingsOffLine,
                     qPrintable(what));
        }
    }
    qInfo("backlash of 400 told as 0: %d focused, %d stopped on readings off the line", focused,
          caught);
}

void AutofocusLoopTest::measuresUnknownBacklashAndFocuses_data()
{
    QTest::addColumn<int>("play");
    QTest::addColumn<int>("bestOffset");
    QTest::addColumn<double>("pxPerStep");
    QTest::addColumn<bool>("approachFromBelow");

    // Four plays, two sides and two slopes make 16 rows, each with a name of its own so that a
    // failure tells which rig it was. A play of 0 is among them: the loop has to find that there
    // is none.
    for (int play : {0, 200, 400, 800})
        for (int offset : {-1800, 1500})
            for (double slope : {0.002, -0.002})
                QTest::addRow("play %d, focus %s, slope %s", play, offset < 0 ? "below" : "above",
                              slope < 0 ? "-" : "+")
                    << play << offset << slope << true;
    QTest::newRow("play 400, approached from above") << 400 << 900 << -0.0025 << false;
    QTest::newRow("play 800, approached from above, focus at the start")
        << 800 << 0 << 0.002 << false;
}

// A focuser that says nothing of its play, or 0: the loop measures it from one reversal, then
// overshoots by more than it. Told the play, it takes no more exposures than before.
void AutofocusLoopTest::measuresUnknownBacklashAndFocuses()
{
    QFETCH(int, play);
    QFETCH(int, bestOffset);
    QFETCH(double, pxPerStep);
    QFETCH(bool, approachFromBelow);

    std::vector<double> toldExposures, exposures, finalErrors, playErrors;
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
    {
        FocuserSetup focuser;
        focuser.backlash = play;
        focuser.initialPlay = (seed % 3) / 2.0;
        // Odd seeds report a play of 0 and even ones report nothing, and both have to lead to a
        // measurement. Each of the two groups meets all three starting plays.
        if (seed % 2)
            focuser.reportedBacklash = 0; // its own compensation switched off
        OpticsSetup optics;
        optics.bestFocus = focuser.position + bestOffset;
        optics.pxPerStep = pxPerStep;
        optics.seed = seed * 31 + static_cast<std::uint64_t>(play);
        AutofocusOptions options;
        options.approachFromBelow = approachFromBelow;
        AutofocusBench bench(focuser, optics, options);
        bench.run();
        const QString what = QString("seed %1: %2").arg(seed).arg(Describe(bench));
        QVERIFY2(bench.safetyProblems().isEmpty(),
                 qPrintable(what + "\n" + bench.safetyProblems()));
        QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Focused, qPrintable(what));
        // A limit on every single run, not on the median: the measurement may cost a few exposures
        // but must not grow without bound.
        QVERIFY2(bench.result.exposures <= 8, qPrintable(what));
        QVERIFY2(bench.result.backlash.has_value(), qPrintable(what));
        const autofocus::BacklashMeasurement measured = *bench.result.backlash;
        const QString found = QString("; play %1 +- %2, truly %3")
                                  .arg(measured.steps, 0, 'f', 0)
                                  .arg(measured.sigmaSteps, 0, 'f', 0)
                                  .arg(play);
        // Its sigma covers it, and the overshoot is past the real play.
        QVERIFY2(std::abs(measured.steps - play) <= 3.0 * measured.sigmaSteps + 1.0,
                 qPrintable(what + found));
        // Overshooting by exactly the play would not do, since the run has to be longer than it to
        // have the optics following. The real play is the measure here, not the measured one.
        QVERIFY2(bench.result.overshootSteps > play, qPrintable(what + found));
        exposures.push_back(bench.result.exposures);
        finalErrors.push_back(std::abs(bench.camera.trueFocusError()));
        // The error as a share of what is allowed, 10 % of the play plus 20 steps: for a play of
        // 400 an error of 30 steps gives 0.5. The 20 steps also keep the divisor above 0 when
        // there is no play.
        playErrors.push_back(std::abs(measured.steps - play) / (0.1 * play + 20.0));

        // The same rig told its play measures nothing.
        options.backlashSteps = play;
        // A new bench, as the first has moved its focuser and used up random numbers. The seed and
        // the setups are the same, so what differs at the start is that the play is told. A play
        // of 0 told this way counts as known, even when the focuser reports 0.
        AutofocusBench told(focuser, optics, options);
        told.run();
        QVERIFY2(told.safetyProblems().isEmpty(), qPrintable(told.safetyProblems()));
        QVERIFY2(told.result.outcome == AutofocusResult::Outcome::Focused,
                 qPrintable(Describe(told)));
        QVERIFY(!told.result.backlash);
        toldExposures.push_back(told.result.exposures);
    }
    // Readings whose noise is 0.03 px: single runs scatter by that much, the typical run is
    // within the goals.
    qInfo("exposures median %.1f, largest %.0f; final true |e| median %.3f px; play error over "
          "its allowance median %.2f, largest %.2f; told the play, exposures median %.1f",
          Median(exposures), *std::max_element(exposures.begin(), exposures.end()),
          Median(finalErrors), Median(playErrors),
          *std::max_element(playErrors.begin(), playErrors.end()), Median(toldExposures));
    // Medians over the eight seeds of one row. A play error of at most 1 means that the typical
    // measurement lies within 10 % plus 20 steps.
    QVERIFY(Median(finalErrors) <= 0.05);
    QVERIFY(Median(playErrors) <= 1.0);
    QVERIFY(Median(toldExposures) <= 4.0);
}

void AutofocusLoopTest::measuresBacklashAlone_data()
{
    QTest::addColumn<int>("play");
    QTest::addColumn<int>("rangeSteps");
    QTest::addColumn<std::optional<int>>("told"); // measured whatever the options say
    QTest::addColumn<QList<AutofocusResult::Failure>>("failures"); // any of them; none: measured

    using Failure = AutofocusResult::Failure;
    using Failures = QList<Failure>;
    // An empty list means that the play has to be measured. The next row tells the loop 100 where
    // 600 is true, so a result near 600 shows that the told value was not simply passed on.
    QTest::newRow("no play") << 0 << 5000 << std::optional<int>() << Failures{};
    QTest::newRow("play 600, told 100") << 600 << 5000 << std::optional<int>(100) << Failures{};
    QTest::newRow("play 800 in a range of 1500")
        << 800 << 1500 << std::optional<int>() << Failures{};
    // Seen at the reversal, or as readings off the line once the loop moves on.
    QTest::newRow("play longer than any reversal it may make")
        << 1400 << 5000 << std::optional<int>()
        << Failures{Failure::BacklashTooLong, Failure::ReadingsOffLine};
    // A play of 300 would fit into 400 steps, but the loop does not know it is 300. The row turns
    // on the length of the reversal the loop plans, not on the play.
    QTest::newRow("a range too short for the reversal")
        << 300 << 400 << std::optional<int>() << Failures{Failure::RangeTooShort};
}

// Measuring alone: the play, then the focuser back at the start approached the usual way;
// never a number the play does not lie near, never a command outside the range.
void AutofocusLoopTest::measuresBacklashAlone()
{
    QFETCH(int, play);
    QFETCH(int, rangeSteps);
    QFETCH(std::optional<int>, told);
    QFETCH(QList<AutofocusResult::Failure>, failures);

    for (std::uint64_t seed = 1; seed <= 4; ++seed)
    {
        FocuserSetup focuser;
        focuser.backlash = play;
        focuser.initialPlay = (seed % 3) / 2.0;
        OpticsSetup optics;
        // Odd seeds focus 700 steps above the start on a rising slope, even ones 1100 below it on
        // a falling slope. The focus need not be reached: measuring ends back at the start.
        optics.bestFocus = focuser.position + (seed % 2 ? 700 : -1100);
        optics.pxPerStep = seed % 2 ? 0.002 : -0.0015;
        optics.seed = seed;
        AutofocusOptions options;
        options.rangeSteps = rangeSteps;
        options.backlashSteps = told;
        AutofocusBench bench(focuser, optics, options);
        bench.measureBacklash();
        const QString what = QString("seed %1: %2").arg(seed).arg(Describe(bench));
        const int start = focuser.position;
        // Stands before the branch for failures, so runs that give up are held to the range too.
        // The travel of 0 to 60000 is wider than any range in the table, so the range is the bound
        // that counts.
        for (int command : bench.focuser.commands())
            QVERIFY2(std::abs(command - start) <= rangeSteps, qPrintable(what));
        // A failed run has no measurement to check and is not required to be back at its start, so
        // the rest is skipped for it.
        if (!failures.isEmpty())
        {
            QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Failed, qPrintable(what));
            QVERIFY2(failures.contains(bench.result.failure), qPrintable(what));
            continue;
        }
        QVERIFY2(bench.result.outcome == AutofocusResult::Outcome::Measured, qPrintable(what));
        QVERIFY2(bench.result.backlash.has_value(), qPrintable(what));
        const double found = bench.result.backlash->steps;
        QVERIFY2(std::abs(found - play) <= 3.0 * bench.result.backlash->sigmaSteps + 1.0,
                 qPrintable(what + QString("; measured %1").arg(found)));
        QVERIFY2(QString::fromStdString(bench.result.message).startsWith("backlash measured: "),
                 qPrintable(what));
        // The motor has to be at the start exactly, come upward as the default approach does, and
        // by a run longer than the real play. The last makes sure that the gears' play is taken
        // up, so a focusing run could begin from here.
        QCOMPARE(bench.focuser.motorPosition(), start);
        QCOMPARE(bench.focuser.lastDirection(), 1);
        QVERIFY(bench.focuser.runSinceReversal() > play);
    }
}

// Makes a main() with a QCoreApplication, so the tests need no display. The include after it
// brings in the code moc generates for the class above: a Q_OBJECT class defined in a .cpp file
// does not link without it.
QTEST_GUILESS_MAIN(AutofocusLoopTest)
#include "tst_AutofocusLoop.moc"
