#include "ReadingErrors.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <random>

using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;
using focustest::Random;
using focustest::Uniform;

namespace
{

// The spikes' peak 40 px out is about 1200 above the sky: a read noise of 1200 / snr.
double NoiseForSnr(double snr)
{
    return 1200.0 / snr;
}

// What every frame of a kind shares: any rotation of the mask, theta 15, 20 or 25 in turn,
// the crossing near the middle, a focus error within +-3 px, spikes clearly visible.
AnalyticFrameLayout BaseFrame(Random &random, int index)
{
    AnalyticFrameLayout frameLayout;
    frameLayout.phiCentral = Uniform(random, 0.0, 360.0);
    frameLayout.theta = 15.0 + 5.0 * (index % 3);
    frameLayout.crossing = {Uniform(random, 230.0, 280.0), Uniform(random, 230.0, 280.0)};
    frameLayout.focusError = Uniform(random, -3.0, 3.0);
    frameLayout.readNoise = NoiseForSnr(Uniform(random, 16.0, 60.0));
    frameLayout.seed = random();
    return frameLayout;
}

double FarFocusError(Random &random)
{
    const double size = Uniform(random, 3.0, 8.0);
    return random() % 2 ? size : -size;
}

// Out of focus, the core spreads into a disc and the spikes' profiles grow lopsided.
void FarOut(AnalyticFrameLayout &frameLayout, Random &random)
{
    frameLayout.focusError = FarFocusError(random);
    frameLayout.coreDiscRadius = 3.0 * std::abs(frameLayout.focusError);
    frameLayout.coreObstruction = 0.3;
    frameLayout.corePeak = 4000.0;
    frameLayout.lopsidedShare = 0.3;
    frameLayout.lopsidedOffset = random() % 2 ? 2.5 : -2.5;
}

struct FrameKind
{
    const char *name;
    std::function<void(AnalyticFrameLayout &, Random &)> vary;
    double medianGoal;
    double p90Goal;
    double angleGoal;       // degrees, every frame
    double readShare;       // of the frames that must give a reading
    double snrLow, snrHigh; // the kind's frames stay within these
};

const std::vector<FrameKind> &Kinds()
{
    static const std::vector<FrameKind> kinds = {
        {"plain", [](AnalyticFrameLayout &, Random &) {}, 0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"shot and read noise",
         [](AnalyticFrameLayout &s, Random &)
         {
             s.gain = 1.0;
             s.readNoise = 10.0;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"gradient",
         [](AnalyticFrameLayout &s, Random &r)
         {
             s.gradientX = Uniform(r, -2.0, 2.0);
             s.gradientY = Uniform(r, -2.0, 2.0);
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"hot pixels", [](AnalyticFrameLayout &s, Random &) { s.hotPixels = 300; }, 0.02, 0.05,
         0.05, 1.0, 10, 1e9},
        {"saturated core",
         [](AnalyticFrameLayout &s, Random &)
         {
             s.corePeak = 400000.0;
             s.coreSigma = 3.0;
             s.saturation = 30000.0;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"defocused core",
         [](AnalyticFrameLayout &s, Random &)
         {
             s.coreDiscRadius = 12.0;
             s.coreObstruction = 0.35;
             s.corePeak = 6000.0;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"second, fainter star",
         [](AnalyticFrameLayout &s, Random &r)
         {
             const double angle = Uniform(r, 0.0, 2.0 * M_PI);
             s.secondStar = {s.crossing.x + 150.0 * std::cos(angle),
                             s.crossing.y + 150.0 * std::sin(angle)};
             s.secondStarPeak = 8000.0;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"star near a corner, spikes clipped",
         [](AnalyticFrameLayout &s, Random &r) {
             s.crossing = {Uniform(r, 50.0, 90.0), Uniform(r, 420.0, 460.0)};
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"8-bit stretch",
         [](AnalyticFrameLayout &s, Random &r)
         {
             s.stretch8Bit = true;
             s.stretchGamma = Uniform(r, 0.5, 1.0);
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"8-bit stretch, JPEG",
         [](AnalyticFrameLayout &s, Random &)
         {
             s.stretch8Bit = true;
             s.jpegQuality = 85;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"view at 50 %",
         [](AnalyticFrameLayout &s, Random &r)
         {
             s.width = s.height = 1024;
             s.crossing = {Uniform(r, 480.0, 540.0), Uniform(r, 480.0, 540.0)};
             s.focusError *= 2.0; // within +-3 px after halving
             s.spikeFalloff = 120.0;
             s.halfSize = true;
         },
         0.02, 0.05, 0.05, 1.0, 10, 1e9},
        {"slightly lopsided profiles",
         [](AnalyticFrameLayout &s, Random &r)
         {
             s.lopsidedShare = 0.15;
             s.lopsidedOffset = r() % 2 ? 2.5 : -2.5;
         },
         1.0, 0.3, 0.05, 1.0, 10, 1e9},
        {"faint",
         [](AnalyticFrameLayout &s, Random &r)
         { s.readNoise = NoiseForSnr(Uniform(r, 3.0, 10.0)); },
         1.0, 0.3, 1.0, 0.9, 2.5, 10.5},
        {"far out", FarOut, 1.0, 0.3, 1.0, 1.0, 10, 1e9},
        {"far out and faint",
         [](AnalyticFrameLayout &s, Random &r)
         {
             FarOut(s, r);
             s.readNoise = NoiseForSnr(Uniform(r, 5.0, 10.0));
         },
         1.0, 0.3, 1.0, 0.9, 4.5, 10.5},
    };
    return kinds;
}

#ifdef FOCUS_FRAMES_PER_KIND
constexpr int FramesPerKind = FOCUS_FRAMES_PER_KIND;
#else
constexpr int FramesPerKind = 24;
#endif
} // namespace

class FocusAccuracyTest : public QObject
{
    Q_OBJECT

  private slots:
    void focusErrorMeetsItsGoal_data();
    void focusErrorMeetsItsGoal();
    void focusRunIsLinearAndCrossesZeroWithTheTruth();
};

void FocusAccuracyTest::focusErrorMeetsItsGoal_data()
{
    QTest::addColumn<int>("kind");
    for (std::size_t i = 0; i < Kinds().size(); ++i)
        QTest::newRow(Kinds()[i].name) << int(i);
}

// Over seeded frames of one kind: the median and 90th percentile of the focus error's miss
// against the goals, every central angle within its goal, the reported sigma honest, and
// beside them what the same estimator reads when it starts from the true lines (the floor).
void FocusAccuracyTest::focusErrorMeetsItsGoal()
{
    QFETCH(int, kind);
    const FrameKind &k = Kinds()[static_cast<std::size_t>(kind)];
    Random random(1000 + kind);
    std::vector<double> misses, floorMisses, angleMisses;
    int withinThreeSigma = 0;
    for (int i = 0; i < FramesPerKind; ++i)
    {
        AnalyticFrameLayout frameLayout = BaseFrame(random, i);
        k.vary(frameLayout, random);
        FrameTruth truth;
        const focus::FocusImage frame = focustest::MakeAnalyticFrame(frameLayout, &truth);
        QVERIFY2(truth.spikePeakSnr >= k.snrLow && truth.spikePeakSnr <= k.snrHigh,
                 qPrintable(QString("fixture's SNR %1").arg(truth.spikePeakSnr)));
        const FocusReading reading = ReadFocus(frame);
        focus::ReadOptions fromTruth;
        fromTruth.knownLines = focustest::TrueLines(truth);
        const FocusReading floor = ReadFocus(frame, fromTruth);
        if (floor.ok())
            floorMisses.push_back(focustest::FocusErrorMiss(floor, truth));
        if (!reading.ok())
        {
            qInfo("frame %d (phi %.1f, theta %.0f, e %.2f, snr %.1f) not read: %s", i,
                  truth.phiCentral, truth.theta, truth.focusError, truth.spikePeakSnr,
                  reading.message.c_str());
            continue;
        }
        const double miss = focustest::FocusErrorMiss(reading, truth);
        misses.push_back(miss);
        angleMisses.push_back(focustest::AngleMiss(reading.phiCentral, truth.phiCentral));
        if (std::abs(miss) <= 3.0 * reading.focusErrorSigma + 0.005)
            ++withinThreeSigma;
    }
    const auto found = focustest::SpreadOf(misses);
    const auto noiseFloor = focustest::SpreadOf(floorMisses);
    const auto angles = focustest::SpreadOf(angleMisses);
    qInfo("%-36s read %2zu/%d  |miss| median %.4f p90 %.4f  floor %.4f %.4f  angle max %.4f "
          "within 3 sigma %d",
          k.name, misses.size(), FramesPerKind, found.median, found.p90, noiseFloor.median,
          noiseFloor.p90, angles.largest, withinThreeSigma);
    QVERIFY2(double(misses.size()) >= k.readShare * FramesPerKind,
             qPrintable(QString("only %1 frames read").arg(misses.size())));
    QVERIFY(found.median <= k.medianGoal);
    QVERIFY(found.p90 <= k.p90Goal);
    QVERIFY(angles.largest <= k.angleGoal);
    // The sigma comes from the data: most misses lie within three of it.
    QVERIFY(withinThreeSigma >= int(0.75 * double(misses.size())));
}

// The focuser stepped through focus, each frame with its own seeing: the star moved a little
// and the spikes blurred a little. The readings follow the steps on a straight line that
// crosses zero where the truth does.
void FocusAccuracyTest::focusRunIsLinearAndCrossesZeroWithTheTruth()
{
    constexpr double PixelsPerStep = 0.45;
    constexpr double FocusStep = 0.37; // where the truth crosses zero, in steps
    Random random(77);
    double n = 0, st = 0, se = 0, stt = 0, ste = 0;
    std::vector<std::pair<double, double>> points;
    for (int step = -10; step <= 10; ++step)
    {
        AnalyticFrameLayout frameLayout;
        frameLayout.phiCentral = 63.0;
        frameLayout.focusError = PixelsPerStep * (step - FocusStep);
        frameLayout.crossing = {256.0 + Uniform(random, -1.5, 1.5),
                                256.0 + Uniform(random, -1.5, 1.5)};
        frameLayout.spikeSigma = Uniform(random, 1.1, 1.6);
        frameLayout.coreSigma = frameLayout.spikeSigma * 1.5;
        frameLayout.readNoise = NoiseForSnr(20.0);
        frameLayout.seed = random();
        const FocusReading reading = ReadFocus(focustest::MakeAnalyticFrame(frameLayout));
        QVERIFY2(reading.ok(), reading.message.c_str());
        points.push_back({double(step), reading.focusError});
        n += 1;
        st += step;
        se += reading.focusError;
        stt += double(step) * step;
        ste += step * reading.focusError;
    }
    const double slope = (n * ste - st * se) / (n * stt - st * st);
    const double intercept = (se - slope * st) / n;
    double worst = 0.0;
    for (const auto &[step, error] : points)
        worst = std::max(worst, std::abs(error - intercept - slope * step));
    const double atTrueZero = intercept + slope * FocusStep;
    qInfo("focus run: slope %.4f px/step (truth %.4f), reading at the true zero %.4f px, "
          "largest departure from the line %.4f px",
          slope, PixelsPerStep, atTrueZero, worst);
    QVERIFY(std::abs(atTrueZero) <= 0.1);
    QVERIFY(std::abs(slope / PixelsPerStep - 1.0) <= 0.02);
    QVERIFY(worst <= 0.1);
}

QTEST_GUILESS_MAIN(FocusAccuracyTest)
#include "tst_FocusAccuracy.moc"
