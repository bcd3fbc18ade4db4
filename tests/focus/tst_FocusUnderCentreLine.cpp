#include "ReadingErrors.h"
#include "support/focus/GuideLineMask.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

using focus::FocusImage;
using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameSpec;
using focustest::FrameTruth;
using focustest::GuideLine;

namespace
{
using Random = std::mt19937_64;

double Uniform(Random &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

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
    double lopsidedShare;
    double p90Goal;
};

// The spikes' peak 40 px out is about 1200 above the sky: a read noise of 1200 / snr.
double NoiseForSnr(double snr)
{
    return 1200.0 / snr;
}

AnalyticFrameSpec FrameOf(const FrameSet &set, Random &random, int index)
{
    AnalyticFrameSpec frameSpec;
    frameSpec.phiCentral = Uniform(random, 0.0, 360.0);
    frameSpec.theta = 15.0 + 5.0 * (index % 3);
    frameSpec.crossing = {Uniform(random, 230.0, 280.0), Uniform(random, 230.0, 280.0)};
    const double size = Uniform(random, set.focusLow, set.focusHigh);
    frameSpec.focusError = random() % 2 ? size : -size;
    frameSpec.readNoise = NoiseForSnr(Uniform(random, set.snrLow, set.snrHigh));
    frameSpec.lopsidedShare = set.lopsidedShare;
    frameSpec.lopsidedOffset = random() % 2 ? 2.5 : -2.5;
    frameSpec.seed = random();
    return frameSpec;
}

struct SetResult
{
    std::vector<double> misses;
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
        focustest::MaskGuideLine(frame, LineOverSpike(truth, at.across, at.turn));
        const FocusReading reading = ReadFocus(frame);
        if (!reading.ok())
        {
            qInfo("  e %+.2f, line %+.1f px %+.2f deg: %s", truth.focusError, at.across, at.turn,
                  reading.message.c_str());
            continue;
        }
        const double miss = focustest::FocusErrorMiss(reading, truth);
        qInfo("  e %+.2f, line %+.1f px %+.2f deg: miss %+.4f sigma %.4f", truth.focusError,
              at.across, at.turn, miss, reading.focusErrorSigma);
        result.misses.push_back(miss);
        ++result.read;
        if (std::abs(miss) <= 3.0 * reading.focusErrorSigma + 0.005)
            ++result.withinThreeSigma;
    }
    return result;
}
} // namespace

class FocusUnderCentreLineTest : public QObject
{
    Q_OBJECT

  private slots:
    void readsThroughTheLine_data();
    void readsThroughTheLine();
    void explore();
};

void FocusUnderCentreLineTest::explore()
{
    for (double sigma : {0.35, 0.5, 0.7, 0.9})
        for (double across : {0.0, 0.5, 1.0})
        {
            AnalyticFrameSpec f;
            f.phiCentral = 37.0;
            f.focusError = 0.2;
            f.spikeSigma = sigma;
            f.readNoise = 30.0;
            FrameTruth truth;
            FocusImage frame = focustest::MakeAnalyticFrame(f, &truth);
            focustest::MaskGuideLine(frame, LineOverSpike(truth, across, 0.0));
            const FocusReading r = ReadFocus(frame);
            qInfo("narrow sigma %.2f across %.1f: ok %d miss %+.4f sigma %.4f %s", sigma, across,
                  r.ok(), r.ok() ? focustest::FocusErrorMiss(r, truth) : 0.0, r.focusErrorSigma,
                  r.message.c_str());
        }
    for (double share : {0.15, 0.3})
        for (int i = 0; i < 8; ++i)
        {
            Random random(900 + i);
            AnalyticFrameSpec f;
            f.phiCentral = Uniform(random, 0, 360);
            f.focusError = share > 0.2 ? (i % 2 ? 1 : -1) * Uniform(random, 3, 8) : Uniform(random, -0.5, 0.5);
            f.lopsidedShare = share;
            f.lopsidedOffset = i % 4 < 2 ? 2.5 : -2.5;
            f.readNoise = NoiseForSnr(i < 4 ? 40.0 : 8.0);
            if (share > 0.2)
            {
                f.coreDiscRadius = 3.0 * std::abs(f.focusError);
                f.coreObstruction = 0.3;
                f.corePeak = 4000.0;
            }
            f.seed = random();
            FrameTruth truth;
            FocusImage frame = focustest::MakeAnalyticFrame(f, &truth);
            const FocusReading clean = ReadFocus(frame);
            focustest::MaskGuideLine(frame, LineOverSpike(truth, (i % 3) * 0.5, 0.0));
            const FocusReading r = ReadFocus(frame);
            qInfo("lopsided %.2f e %+.2f snr %.0f: clean miss %+.4f; masked ok %d miss %+.4f sigma %.4f %s", share,
                  truth.focusError, truth.spikePeakSnr, clean.ok() ? focustest::FocusErrorMiss(clean, truth) : 99.0,
                  r.ok(), r.ok() ? focustest::FocusErrorMiss(r, truth) : 0.0, r.focusErrorSigma,
                  r.message.c_str());
        }
}

void FocusUnderCentreLineTest::readsThroughTheLine_data()
{
    QTest::addColumn<int>("set");
    QTest::newRow("clear, near focus") << 0;
    QTest::newRow("noisy, near focus") << 1;
    QTest::newRow("clear, further out") << 2;
}

const FrameSet Sets[] = {
    {"clear, near focus", 0.0, 0.5, 25.0, 60.0, 0.0, 0.05},
    {"noisy, near focus", 0.0, 0.5, 8.0, 12.0, 0.0, 0.3},
    {"clear, further out", 1.0, 3.0, 25.0, 60.0, 0.0, 0.05},
};

// The whole central spike under the guide's centre line, dead centre or a little off: a
// reading every time, within the goal, its sigma honest.
void FocusUnderCentreLineTest::readsThroughTheLine()
{
    QFETCH(int, set);
    const FrameSet &s = Sets[set];
    const SetResult result = ReadSet(s, 500 + set, 2 * PlacementCount);
    const auto spread = focustest::SpreadOf(result.misses);
    qInfo("%-20s read %d/%d |miss| median %.4f p90 %.4f largest %.4f within 3 sigma %d", s.name,
          result.read, 2 * PlacementCount, spread.median, spread.p90, spread.largest,
          result.withinThreeSigma);
    QCOMPARE(result.read, 2 * PlacementCount);
    QVERIFY(spread.p90 <= s.p90Goal);
    QVERIFY(result.withinThreeSigma >= int(0.75 * result.read));
}

QTEST_GUILESS_MAIN(FocusUnderCentreLineTest)
#include "tst_FocusUnderCentreLine.moc"
