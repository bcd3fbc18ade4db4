#include "ReadingErrors.h"
#include "support/focus/GuideLineMask.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

using focus::FocusImage;
using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;
using focustest::GuideLine;
using focustest::Random;
using focustest::Uniform;

namespace
{

// Where "Turn guide onto spike" leaves the centre line: along the central spike, `across`
// pixels off it (the guide's centre is where the user put the star, not on the spike) and
// turned by `turn` degrees (the slider's tenth of a degree, the reading's own error).
GuideLine LineOverSpike(const FrameTruth &truth, double across, double turn)
{
    const double phi = truth.phiCentral * std::numbers::pi / 180.0;
    const double nx = -std::sin(phi), ny = std::cos(phi);
    const focus::ImagePoint onSpike{truth.crossing.x + truth.focusError * nx,
                                    truth.crossing.y + truth.focusError * ny};
    GuideLine line;
    line.centre = {onSpike.x + across * nx, onSpike.y + across * ny};
    line.phi = truth.phiCentral + turn;
    return line;
}

struct Placement
{
    double across;
    double turn;
};

// Every frame of a set cycles through these: dead centre, half a pixel to two pixels off on
// either side, and turned by a fraction of a degree.
constexpr Placement Placements[] = {{0.0, 0.0},  {0.5, 0.0},  {-0.5, 0.0}, {1.0, 0.0},
                                    {-1.0, 0.0}, {2.0, 0.0},  {-2.0, 0.0}, {0.0, 0.3},
                                    {0.5, -0.2}, {-1.0, 0.1}, {0.0, -0.05}};
constexpr int PlacementCount = int(std::size(Placements));

struct FrameSet
{
    const char *name;
    double focusLow, focusHigh; // |e|
    double snrLow, snrHigh;     // the weakest spike's peak over the noise at 40 px
    double p90Goal;
    double readShare; // of the frames that must give a reading
    // The live view: a square of 250 px about the guide's centre, the centre line reaching
    // 111 px either way, so that only the spikes' last pieces lie beyond its ends.
    bool liveSquare = false;
};

const FrameSet Sets[] = {
    {"clear, near focus", 0.0, 0.5, 25.0, 60.0, 0.05, 1.0},
    {"noisy, near focus", 0.0, 0.5, 8.0, 12.0, 0.3, 1.0},
    {"clear, further out", 1.0, 3.0, 25.0, 60.0, 0.05, 1.0},
    // On the 250 px frame the coarse search is done on 2 x 2 blocks, and where the line takes half
    // of each block the spike keeps little of its light there: now and then it starts from a
    // wrong or a displaced line and finds nothing under the hole.
    {"clear, live square", 0.0, 3.0, 25.0, 60.0, 0.05, 0.9, true},
};

// The spikes' peak 40 px out is about 1200 above the sky: a read noise of 1200 / snr.
double NoiseForSnr(double snr)
{
    return 1200.0 / snr;
}

AnalyticFrameLayout FrameOf(const FrameSet &set, Random &random, int index)
{
    AnalyticFrameLayout frameLayout;
    frameLayout.phiCentral = Uniform(random, 0.0, 360.0);
    frameLayout.theta = 15.0 + 5.0 * (index % 3);
    const double middle = set.liveSquare ? 125.0 : 256.0;
    if (set.liveSquare)
        frameLayout.width = frameLayout.height = 250;
    frameLayout.crossing = {middle + Uniform(random, -10.0, 10.0),
                            middle + Uniform(random, -10.0, 10.0)};
    const double size = Uniform(random, set.focusLow, set.focusHigh);
    frameLayout.focusError = random() % 2 ? size : -size;
    frameLayout.readNoise = NoiseForSnr(Uniform(random, set.snrLow, set.snrHigh));
    frameLayout.seed = random();
    return frameLayout;
}

struct SetResult
{
    std::vector<double> misses;
    // The same estimator started from the true lines: what the noise and the hole leave.
    std::vector<double> floorMisses;
    int read = 0;
    int withinThreeSigma = 0;
};

SetResult ReadSet(const FrameSet &set, int seed, int frames)
{
    Random random(seed);
    SetResult result;
    for (int i = 0; i < frames; ++i)
    {
        FrameTruth truth;
        FocusImage frame = focustest::MakeAnalyticFrame(FrameOf(set, random, i), &truth);
        const Placement &at = Placements[i % PlacementCount];
        GuideLine line = LineOverSpike(truth, at.across, at.turn);
        if (set.liveSquare)
            line.halfLength = 111.0;
        focustest::MaskGuideLine(frame, line);
        focus::ReadOptions fromTruth;
        fromTruth.knownLines = focustest::TrueLines(truth);
        const FocusReading floor = ReadFocus(frame, fromTruth);
        if (floor.ok())
            result.floorMisses.push_back(focustest::FocusErrorMiss(floor, truth));
        const FocusReading reading = ReadFocus(frame);
        if (!reading.ok())
        {
            qInfo("  e %+.2f, line %+.1f px %+.2f deg: %s", truth.focusError, at.across, at.turn,
                  reading.message.c_str());
            continue;
        }
        const double miss = focustest::FocusErrorMiss(reading, truth);
        result.misses.push_back(miss);
        ++result.read;
        if (std::abs(miss) <= 3.0 * reading.focusErrorSigma + 0.005)
            ++result.withinThreeSigma;
    }
    return result;
}

// A frame with the central spike's profile lopsided (a wide side part with `share` of the
// light), clear or faint, near focus or far out, with the line over the spike.
AnalyticFrameLayout LopsidedFrame(double share, double snr, Random &random, int index)
{
    AnalyticFrameLayout frameLayout;
    frameLayout.phiCentral = Uniform(random, 0.0, 360.0);
    frameLayout.lopsidedShare = share;
    frameLayout.lopsidedOffset = index % 2 ? 2.5 : -2.5;
    frameLayout.readNoise = NoiseForSnr(snr);
    if (share < 0.2)
        frameLayout.focusError = Uniform(random, -0.5, 0.5);
    else
    {
        // Far out: the core a disc, as in the accuracy test's far frames.
        frameLayout.focusError = (index % 4 < 2 ? 1.0 : -1.0) * Uniform(random, 3.0, 8.0);
        frameLayout.coreDiscRadius = 3.0 * std::abs(frameLayout.focusError);
        frameLayout.coreObstruction = 0.3;
        frameLayout.corePeak = 4000.0;
    }
    frameLayout.seed = random();
    return frameLayout;
}
} // namespace

class FocusUnderCentreLineTest : public QObject
{
    Q_OBJECT

  private slots:
    void readsThroughTheLine_data();
    void readsThroughTheLine();
    void lopsidedProfilesAreNotMisread_data();
    void lopsidedProfilesAreNotMisread();
    void narrowSpikes_data();
    void narrowSpikes();
};

void FocusUnderCentreLineTest::readsThroughTheLine_data()
{
    QTest::addColumn<int>("set");
    for (int i = 0; i < int(std::size(Sets)); ++i)
        QTest::newRow(Sets[i].name) << i;
}

// The central spike under the guide's centre line, dead centre or a little off, turned a
// little or not: a reading every time, within the goal, its sigma honest.
void FocusUnderCentreLineTest::readsThroughTheLine()
{
    QFETCH(int, set);
    const FrameSet &s = Sets[set];
    constexpr int frames = 2 * PlacementCount;
    const SetResult result = ReadSet(s, 500 + set, frames);
    const auto spread = focustest::SpreadOf(result.misses);
    const auto floor = focustest::SpreadOf(result.floorMisses);
    qInfo("%-20s read %d/%d |miss| median %.4f p90 %.4f largest %.4f within 3 sigma %d; "
          "floor median %.4f p90 %.4f",
          s.name, result.read, frames, spread.median, spread.p90, spread.largest,
          result.withinThreeSigma, floor.median, floor.p90);
    QVERIFY(result.read >= int(std::ceil(s.readShare * frames)));
    QVERIFY(spread.p90 <= s.p90Goal);
    QVERIFY(result.withinThreeSigma >= int(0.75 * result.read));
}

void FocusUnderCentreLineTest::lopsidedProfilesAreNotMisread_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("snr");
    QTest::newRow("slightly lopsided, near focus, clear") << 0.15 << 35.0;
    QTest::newRow("slightly lopsided, near focus, faint") << 0.15 << 7.0;
    QTest::newRow("lopsided, far out, clear") << 0.3 << 30.0;
    QTest::newRow("lopsided, far out, faint") << 0.3 << 6.0;
}

// A symmetric centre would misplace a lopsided profile by a large part of a pixel (over 1 px on
// one faint frame here before the checks): under the line such spikes give no number, or one
// within the goal the accuracy test holds lopsided frames to (0.3 px) and its own 3 sigma.
void FocusUnderCentreLineTest::lopsidedProfilesAreNotMisread()
{
    QFETCH(double, share);
    QFETCH(double, snr);
    Random random(int(share * 100) + int(snr));
    for (int i = 0; i < 6; ++i)
    {
        FrameTruth truth;
        FocusImage frame =
            focustest::MakeAnalyticFrame(LopsidedFrame(share, snr, random, i), &truth);
        focustest::MaskGuideLine(frame, LineOverSpike(truth, 0.5 * (i % 3), 0.0));
        const FocusReading reading = ReadFocus(frame);
        if (!reading.ok())
        {
            QCOMPARE(reading.status, focus::ReadingStatus::TooFaint);
            continue;
        }
        const double miss = focustest::FocusErrorMiss(reading, truth);
        qInfo("e %+.2f read, miss %+.4f sigma %.4f", truth.focusError, miss,
              reading.focusErrorSigma);
        QVERIFY(std::abs(miss) <= 0.3);
        QVERIFY(std::abs(miss) <= 3.0 * reading.focusErrorSigma + 0.005);
    }
}

void FocusUnderCentreLineTest::narrowSpikes_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("across");
    QTest::addColumn<bool>("readable");
    QTest::newRow("sigma 0.35 under the line's middle") << 0.35 << 0.0 << false;
    QTest::newRow("sigma 0.5 under the line's middle") << 0.5 << 0.0 << false;
    QTest::newRow("sigma 0.5, one flank under the line") << 0.5 << 1.0 << false;
    QTest::newRow("sigma 0.7, one flank under the line") << 0.7 << 1.0 << false;
    QTest::newRow("sigma 0.9 under the line's middle") << 0.9 << 0.0 << true;
    QTest::newRow("sigma 0.9, half a pixel off") << 0.9 << 0.5 << true;
}

// A spike about as narrow as the line: with its core and flanks hidden, or one flank hidden
// and the other left without a mirror image, there is nothing to centre it by and no number
// (with one flank hidden it was read 0.3 to 0.5 px off, at a sigma of 0.01 to 0.02, before
// the reader asked for both sides). Wider, it is read as well as any.
void FocusUnderCentreLineTest::narrowSpikes()
{
    QFETCH(double, sigma);
    QFETCH(double, across);
    QFETCH(bool, readable);
    AnalyticFrameLayout frameLayout;
    frameLayout.phiCentral = 37.0;
    frameLayout.focusError = 0.2;
    frameLayout.spikeSigma = sigma;
    frameLayout.readNoise = 30.0;
    FrameTruth truth;
    FocusImage frame = focustest::MakeAnalyticFrame(frameLayout, &truth);
    focustest::MaskGuideLine(frame, LineOverSpike(truth, across, 0.0));
    const FocusReading reading = ReadFocus(frame);
    QCOMPARE(reading.ok(), readable);
    if (readable)
    {
        const double miss = focustest::FocusErrorMiss(reading, truth);
        QVERIFY(std::abs(miss) <= 0.05);
        QVERIFY(std::abs(miss) <= 3.0 * reading.focusErrorSigma + 0.005);
    }
}

QTEST_GUILESS_MAIN(FocusUnderCentreLineTest)
#include "tst_FocusUnderCentreLine.moc"
