// The reading at every scale of the pattern (issue 21): frames drawn at 1/2 to 8 times the
// size, or enlarged by bicubic resampling as a zoomed capture view shows them, and a table of
// hard cases. The property held everywhere: a number within 3 of its own sigmas (+ 0.05 px) of
// the truth, or no number.
#include "ReadingErrors.h"
#include "support/focus/ScaledFrames.h"

#include <QTest>
#include <cmath>
#include <random>

using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameSpec;
using focustest::FrameTruth;
using focustest::Random;
using focustest::Uniform;

namespace
{
#ifdef FOCUS_FRAMES_PER_KIND
constexpr int FramesPerScale = 3;
#else
constexpr int FramesPerScale = 12;
#endif

constexpr double Slack = 0.05; // px, on top of 3 sigma

// The 1x frame a scale's frame is drawn from: any rotation, theta 15-25, e within +-3 px (or
// 3-8 far out), the star anywhere within 30 px of the middle; in turn plain, far out of focus
// (disc core, lopsided profiles), near the frame's edge, and fainter.
AnalyticFrameSpec BaseFrame(Random &random, int index)
{
    AnalyticFrameSpec s;
    s.phiCentral = Uniform(random, 0.0, 360.0);
    s.theta = 15.0 + 5.0 * (index % 3);
    s.crossing = {Uniform(random, 226.0, 286.0), Uniform(random, 226.0, 286.0)};
    s.focusError = Uniform(random, -3.0, 3.0);
    s.readNoise = 1200.0 / Uniform(random, 16.0, 60.0);
    switch (index % 4)
    {
    case 1: // far out
    {
        const double size = Uniform(random, 3.0, 8.0);
        s.focusError = random() % 2 ? size : -size;
        s.coreDiscRadius = 3.0 * size;
        s.coreObstruction = 0.3;
        s.corePeak = 4000.0;
        s.lopsidedShare = 0.3;
        s.lopsidedOffset = random() % 2 ? 2.5 : -2.5;
        break;
    }
    case 2: // the star off the middle: at the larger scales its spikes run off the frame
        s.crossing = {256.0 + (random() % 2 ? 1 : -1) * Uniform(random, 40.0, 60.0),
                      256.0 + (random() % 2 ? 1 : -1) * Uniform(random, 40.0, 60.0)};
        break;
    case 3: // fainter
        s.readNoise = 1200.0 / Uniform(random, 8.0, 16.0);
        break;
    default:
        break;
    }
    s.seed = random();
    return s;
}

struct Tally
{
    int frames = 0;
    int read = 0;
    int wrong = 0;
    std::vector<double> misses; // in 1x pixels
    QStringList reasons;
    QStringList wrongOnes;
};

void Check(Tally &t, const FocusReading &reading, const FrameTruth &truth, double zoom,
           const QString &name)
{
    ++t.frames;
    if (!reading.ok())
    {
        t.reasons << QString::fromStdString(reading.message);
        return;
    }
    ++t.read;
    const double miss = focustest::FocusErrorMiss(reading, truth);
    t.misses.push_back(miss / zoom);
    if (std::abs(miss) > 3.0 * reading.focusErrorSigma + Slack)
    {
        ++t.wrong;
        t.wrongOnes << QString("%1: read %2 +- %3, truth %4")
                           .arg(name)
                           .arg(reading.focusError, 0, 'f', 3)
                           .arg(reading.focusErrorSigma, 0, 'f', 3)
                           .arg(truth.focusError, 0, 'f', 3);
    }
}

void Report(const char *what, const Tally &t)
{
    const auto spread = focustest::SpreadOf(t.misses);
    QStringList reasons = t.reasons;
    reasons.removeDuplicates();
    qInfo("%-28s read %2d/%d  |miss| in 1x px: median %.4f p90 %.4f worst %.4f  wrong %d%s%s",
          what, t.read, t.frames, spread.median, spread.p90, spread.largest, t.wrong,
          reasons.isEmpty() ? "" : "  not read: ", qPrintable(reasons.join("; ")));
    for (const QString &w : t.wrongOnes)
        qWarning("%s", qPrintable(w));
}
} // namespace

class FocusScalesTest : public QObject
{
    Q_OBJECT

  private slots:
    void drawnAtScale_data();
    void drawnAtScale();
    void enlargedBicubic_data();
    void enlargedBicubic();
};

void FocusScalesTest::drawnAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("readShare");
    for (double s : {0.5, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0})
        QTest::newRow(qPrintable(QString("%1x").arg(s))) << s << 0.5;
}

// The pattern drawn directly at the scale: exact truth. Frames of 1x and 1/2x are the spec's
// 512 px and 256 px; larger scales a 1024 px frame about the middle, so that at 3x and more
// the spikes run off its edges.
void FocusScalesTest::drawnAtScale()
{
    QFETCH(double, scale);
    QFETCH(double, readShare);
    Random random(2100 + int(scale * 10));
    Tally tally;
    for (int i = 0; i < FramesPerScale; ++i)
    {
        const AnalyticFrameSpec base = BaseFrame(random, i);
        const AnalyticFrameSpec spec =
            focustest::ScaledSpec(base, scale, scale > 1.0 ? 1024 : 0);
        FrameTruth truth;
        const focus::FocusImage frame = focustest::MakeAnalyticFrame(spec, &truth);
        const FocusReading reading = ReadFocus(frame);
        Check(tally, reading, truth, scale,
              QString("frame %1 (phi %2, e %3)").arg(i).arg(truth.phiCentral, 0, 'f', 1).arg(
                  truth.focusError, 0, 'f', 2));
    }
    Report(qPrintable(QString("drawn at %1x").arg(scale)), tally);
    QVERIFY2(tally.wrong == 0, "a number more than 3 sigma + 0.05 px from the truth");
    QVERIFY2(tally.read >= readShare * tally.frames,
             qPrintable(QString("only %1 of %2 read").arg(tally.read).arg(tally.frames)));
}

void FocusScalesTest::enlargedBicubic_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("readShare");
    for (double s : {2.0, 3.0, 4.0, 6.0, 8.0})
        QTest::newRow(qPrintable(QString("%1x").arg(s))) << s << 0.5;
}

// A 512 px frame's part about the star enlarged to 1024 px by bicubic resampling, the star
// placed anywhere in the middle half of the view.
void FocusScalesTest::enlargedBicubic()
{
    QFETCH(double, zoom);
    QFETCH(double, readShare);
    Random random(2200 + int(zoom * 10));
    Tally tally;
    constexpr int Side = 1024;
    for (int i = 0; i < FramesPerScale; ++i)
    {
        const AnalyticFrameSpec spec = BaseFrame(random, i);
        FrameTruth truth;
        const focus::FocusImage source = focustest::MakeAnalyticFrame(spec, &truth);
        const double window = Side / zoom;
        const focus::ImagePoint corner{
            truth.crossing.x - window * Uniform(random, 0.25, 0.75),
            truth.crossing.y - window * Uniform(random, 0.25, 0.75)};
        const focus::FocusImage frame = focustest::Enlarged(source, zoom, corner, Side, &truth);
        const FocusReading reading = ReadFocus(frame);
        Check(tally, reading, truth, zoom,
              QString("frame %1 (phi %2, e %3)").arg(i).arg(truth.phiCentral, 0, 'f', 1).arg(
                  truth.focusError, 0, 'f', 2));
    }
    Report(qPrintable(QString("bicubic %1x").arg(zoom)), tally);
    QVERIFY2(tally.wrong == 0, "a number more than 3 sigma + 0.05 px from the truth");
    QVERIFY2(tally.read >= readShare * tally.frames,
             qPrintable(QString("only %1 of %2 read").arg(tally.read).arg(tally.frames)));
}

QTEST_GUILESS_MAIN(FocusScalesTest)
#include "tst_FocusScales.moc"
