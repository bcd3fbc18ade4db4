// One telescope, one sign: a series of readings keeps the central spike's angle continuous, so
// that a pattern wobbling or turning through 0/180 degrees keeps the sign of its focus error.
#include "ReadingErrors.h"
#include "focus/SignContinuity.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using focus::FocusReading;
using focus::ReadingStatus;
using focus::SignContinuity;
using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;

namespace
{
// What the reader gives for a pattern whose central spike runs at `phi` (any angle) with
// focus error e along the normal at `phi`: the angle taken into [0, 180), e along that.
FocusReading AsReaderGivesIt(double phi, double e)
{
    FocusReading r;
    r.status = ReadingStatus::Ok;
    const double halves = std::floor(phi / 180.0);
    r.phiCentral = phi - 180.0 * halves;
    // Folded into [0, 180) each, as the reader gives lines.
    r.phiOuter[0] = std::fmod(r.phiCentral - 20.0 + 180.0, 180.0);
    r.phiOuter[1] = std::fmod(r.phiCentral + 20.0, 180.0);
    r.focusError = std::fmod(halves, 2.0) == 0.0 ? e : -e;
    return r;
}

FocusReading Missing()
{
    FocusReading r;
    r.status = ReadingStatus::NoStar;
    return r;
}

// The generator folds the central spike's angle into [0, 180) and draws e along the normal
// there; one telescope's pattern at `phi` has e along the normal at `phi` itself.
double AlongFoldedNormal(double phi, double e)
{
    return std::fmod(std::abs(std::floor(phi / 180.0)), 2.0) == 0.0 ? e : -e;
}

struct Step
{
    std::optional<double> phi; // nothing: a frame without a reading
    std::optional<double> seconds;
};
} // namespace

class SignContinuityTest : public QObject
{
    Q_OBJECT

  private slots:
    void branchOfOneAngle_data();
    void branchOfOneAngle();
    void followsTheNearestBranch_data();
    void followsTheNearestBranch();
    void readFramesKeepTheirSignThroughTheTurn_data();
    void readFramesKeepTheirSignThroughTheTurn();
};

// Where the sign turns over: at a quarter turn from the reference, the same on every turn and
// on either side of 0, and nowhere else.
void SignContinuityTest::branchOfOneAngle_data()
{
    QTest::addColumn<double>("phi");
    QTest::addColumn<double>("reference");
    QTest::addColumn<long>("halves");
    QTest::newRow("same angle") << 30.0 << 30.0 << 0L;
    QTest::newRow("just short of a quarter turn") << 0.0 << 89.999 << 0L;
    QTest::newRow("a quarter turn ahead") << 0.0 << 90.0 << 1L;
    QTest::newRow("a quarter turn behind") << 90.0 << 0.0 << 0L;
    QTest::newRow("just past a quarter turn behind") << 90.001 << 0.0 << -1L;
    QTest::newRow("wrapped past 0") << 0.02 << 179.98 << 1L;
    QTest::newRow("wrapped past 180") << 179.98 << 0.02 << -1L;
    QTest::newRow("three quarter turns ahead") << 0.0 << 270.0 << 2L;
    QTest::newRow("a whole turn on") << 10.0 << 370.0 << 2L;
    QTest::newRow("far below 0") << 5.0 << -715.0 << -4L;
    QTest::newRow("far below 0, odd") << 5.0 << -535.0 << -3L;
    QTest::newRow("no angle") << std::nan("") << 0.0 << 0L;
}

void SignContinuityTest::branchOfOneAngle()
{
    QFETCH(double, phi);
    QFETCH(double, reference);
    QFETCH(long, halves);
    QCOMPARE(focus::HalfTurnsToward(phi, reference), halves);
    QCOMPARE(focus::ErrorOnBranch(0.7, phi, reference), halves % 2 != 0 ? -0.7 : 0.7);
}

// The truth runs continuously; the reader folds it into [0, 180). `afresh` lists the steps at
// which the reference must start again, and from each the truth is taken on the reader's
// branch again.
void SignContinuityTest::followsTheNearestBranch_data()
{
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<std::vector<int>>("afresh");
    using V = std::vector<Step>;
    QTest::newRow("wobble about 0")
        << V{{0.05, {}}, {-0.1, {}}, {0.02, {}}, {-0.02, {}}, {0.1, {}}} << std::vector<int>{};
    QTest::newRow("turning through 180")
        << V{{179.7, {}}, {179.85, {}}, {180.0, {}}, {180.15, {}}, {180.3, {}}}
        << std::vector<int>{};
    V turn;
    for (int i = 0; i <= 400; ++i) // more than two half turns, a degree a frame
        turn.push_back({170.0 + i, {}});
    QTest::newRow("two whole half turns and more") << turn << std::vector<int>{};
    QTest::newRow("another target")
        << V{{10.0, {}}, {10.5, {}}, {40.0, {}}, {40.2, {}}} << std::vector<int>{2};
    QTest::newRow("a few frames without a star")
        << V{{179.9, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {180.1, {}}}
        << std::vector<int>{};
    QTest::newRow("star lost for five frames")
        << V{{179.9, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {{}, {}}, {180.1, {}}}
        << std::vector<int>{6};
    QTest::newRow("frames close in time")
        << V{{179.9, 0.0}, {{}, 0.1}, {{}, 9.0}, {180.1, 9.9}} << std::vector<int>{};
    QTest::newRow("star lost for a while")
        << V{{179.9, 0.0}, {{}, 0.1}, {180.1, 12.0}, {180.2, 12.1}} << std::vector<int>{2};
}

void SignContinuityTest::followsTheNearestBranch()
{
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::vector<int>, afresh);
    constexpr double e = 0.7;
    SignContinuity continuity;
    double branch = 0.0; // the reader's branch where the reference last started
    bool started = false;
    for (int i = 0; i < int(steps.size()); ++i)
    {
        const Step &step = steps[i];
        FocusReading r = step.phi ? AsReaderGivesIt(*step.phi, e) : Missing();
        const std::optional<std::string> why = continuity.follow(r, step.seconds);
        const bool expectAfresh = std::find(afresh.begin(), afresh.end(), i) != afresh.end();
        QCOMPARE(why.has_value(), expectAfresh);
        if (!step.phi)
            continue;
        if (!started || expectAfresh)
            branch = *step.phi - r.phiCentral;
        started = true;
        // Along the branch the truth was taken on: the same angle less a whole number of half
        // turns, and the focus error along that angle's normal.
        const double expectedPhi = *step.phi - branch;
        const double expectedE = std::fmod(std::abs(std::round(branch / 180.0)), 2.0) ? -e : e;
        QVERIFY2(
            std::abs(r.phiCentral - expectedPhi) < 1e-9,
            qPrintable(
                QString("step %1: phi %2, expected %3").arg(i).arg(r.phiCentral).arg(expectedPhi)));
        QCOMPARE(r.focusError, expectedE);
        QCOMPARE(r.phiOuter[0], r.phiCentral - 20.0);
        QCOMPARE(r.phiOuter[1], r.phiCentral + 20.0);
    }
}

// Real frames, read by the reader: wobbling about 0 degrees as seeing does, and turning
// through 180 as an alt-az mount's field does. Each reading must keep one sign relation to
// the truth over the whole series, and lie within its uncertainty of it.
void SignContinuityTest::readFramesKeepTheirSignThroughTheTurn_data()
{
    QTest::addColumn<std::vector<double>>("angles");
    QTest::addColumn<double>("focusError");
    QTest::newRow("seeing about 0, inside")
        << std::vector<double>{-0.1, 0.08, -0.02, 0.02, 0.1, -0.06, 0.04, -0.1} << 0.7;
    QTest::newRow("seeing about 0, outside")
        << std::vector<double>{0.03, -0.05, 0.09, -0.09, 0.01, -0.03} << -1.2;
    std::vector<double> turning;
    for (int i = 0; i < 14; ++i)
        turning.push_back(179.0 + 0.15 * i);
    QTest::newRow("field turning through 180") << turning << 0.35;
    QTest::newRow("seeing about 90") << std::vector<double>{89.95, 90.05, 90.1, 89.9} << 0.5;
}

void SignContinuityTest::readFramesKeepTheirSignThroughTheTurn()
{
    QFETCH(std::vector<double>, angles);
    QFETCH(double, focusError);
    SignContinuity continuity;
    std::optional<double> relation; // +1: along the truth's normal, -1: against it
    for (std::size_t i = 0; i < angles.size(); ++i)
    {
        AnalyticFrameLayout frameShape;
        frameShape.phiCentral = angles[i];
        frameShape.focusError = AlongFoldedNormal(angles[i], focusError);
        frameShape.theta = 20.0;
        frameShape.readNoise = 40.0;
        frameShape.seed = 100 + i;
        FocusReading r = focus::ReadFocus(focustest::MakeAnalyticFrame(frameShape));
        QVERIFY2(r.ok(), r.message.c_str());
        QVERIFY(!continuity.follow(r));
        // The angle read lies a whole number of half turns from the truth's.
        const double halves = std::round((r.phiCentral - angles[i]) / 180.0);
        QVERIFY(std::abs(r.phiCentral - angles[i] - 180.0 * halves) < 0.5);
        const double sign = std::fmod(std::abs(halves), 2.0) ? -1.0 : 1.0;
        if (!relation)
            relation = sign;
        QVERIFY2(sign == *relation, qPrintable(QString("frame %1 at %2 degrees read at %3")
                                                   .arg(i)
                                                   .arg(angles[i])
                                                   .arg(r.phiCentral)));
        const double miss = r.focusError - sign * focusError;
        QVERIFY2(std::abs(miss) <= 3.0 * r.focusErrorSigma + 0.05,
                 qPrintable(QString("frame %1: e %2 +- %3 for %4")
                                .arg(i)
                                .arg(r.focusError)
                                .arg(r.focusErrorSigma)
                                .arg(sign * focusError)));
    }
}

QTEST_APPLESS_MAIN(SignContinuityTest)
#include "tst_SignContinuity.moc"
