// The reading at every scale of the pattern: frames drawn at 1/2 to 8 times the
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
using focustest::AnalyticFrameLayout;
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
AnalyticFrameLayout BaseFrame(Random &random, int index)
{
    AnalyticFrameLayout s;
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
    if (qEnvironmentVariableIsSet("SPARVEL_FOCUS_DEBUG"))
        qInfo("%s: truth e %.3f, read %s %.3f +- %.3f %s", qPrintable(name), truth.focusError,
              focus::StatusName(reading.status), reading.focusError, reading.focusErrorSigma,
              reading.message.c_str());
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
    qInfo("%-28s read %2d/%d  |miss| in 1x px: median %.4f p90 %.4f worst %.4f  wrong %d%s%s", what,
          t.read, t.frames, spread.median, spread.p90, spread.largest, t.wrong,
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
    void hardCases_data();
    void hardCases();
};

void FocusScalesTest::drawnAtScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("readShare");
    for (double s : {0.5, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0})
        QTest::newRow(qPrintable(QString("%1x").arg(s))) << s << 0.5;
}

// The pattern drawn directly at the scale: exact truth. Frames of 1x and 1/2x are the frame's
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
        const AnalyticFrameLayout base = BaseFrame(random, i);
        const AnalyticFrameLayout frameShape =
            focustest::ScaledShape(base, scale, scale > 1.0 ? 1024 : 0);
        FrameTruth truth;
        const focus::FocusImage frame = focustest::MakeAnalyticFrame(frameShape, &truth);
        const FocusReading reading = ReadFocus(frame);
        Check(tally, reading, truth, scale,
              QString("frame %1 (phi %2, e %3)")
                  .arg(i)
                  .arg(truth.phiCentral, 0, 'f', 1)
                  .arg(truth.focusError, 0, 'f', 2));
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
        const AnalyticFrameLayout frameShape = BaseFrame(random, i);
        FrameTruth truth;
        const focus::FocusImage source = focustest::MakeAnalyticFrame(frameShape, &truth);
        const double window = Side / zoom;
        const focus::ImagePoint corner{truth.crossing.x - window * Uniform(random, 0.25, 0.75),
                                       truth.crossing.y - window * Uniform(random, 0.25, 0.75)};
        const focus::FocusImage frame = focustest::Enlarged(source, zoom, corner, Side, &truth);
        const FocusReading reading = ReadFocus(frame);
        Check(tally, reading, truth, zoom,
              QString("frame %1 (phi %2, e %3)")
                  .arg(i)
                  .arg(truth.phiCentral, 0, 'f', 1)
                  .arg(truth.focusError, 0, 'f', 2));
    }
    Report(qPrintable(QString("bicubic %1x").arg(zoom)), tally);
    QVERIFY2(tally.wrong == 0, "a number more than 3 sigma + 0.05 px from the truth");
    QVERIFY2(tally.read >= readShare * tally.frames,
             qPrintable(QString("only %1 of %2 read").arg(tally.read).arg(tally.frames)));
}

namespace
{
// `extra` drawn on its own (no sky, no noise) and added to `frame`.
void AddPattern(focus::FocusImage &frame, AnalyticFrameLayout extra)
{
    extra.background = 0.0;
    extra.readNoise = 0.0;
    extra.gain = 0.0;
    extra.width = frame.width;
    extra.height = frame.height;
    const focus::FocusImage more = focustest::MakeAnalyticFrame(extra);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] += more.pixels[i];
}

// A straight Gaussian line across the whole frame through `through`.
void AddTrail(focus::FocusImage &frame, focus::ImagePoint through, double phi, double peak,
              double sigma)
{
    const double c = std::cos(phi * M_PI / 180.0), s = std::sin(phi * M_PI / 180.0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const double d = -s * (x + 0.5 - through.x) + c * (y + 0.5 - through.y);
            frame.at(x, y) += float(peak * std::exp(-0.5 * d * d / (sigma * sigma)));
        }
}
} // namespace

void FocusScalesTest::hardCases_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("wide spikes, large core (8x, core sigma 24 px)") << 0;
    QTest::newRow("undersampled spikes, 1 px wide (sigma 0.4)") << 1;
    QTest::newRow("a second, brighter star with its own spikes") << 2;
    QTest::newRow("a satellite trail through the star") << 3;
    QTest::newRow("two patterns, 70 px apart, different e") << 4;
}

// Each case over a few seeds: a number within 3 sigma + 0.05 px of the truth (of either
// pattern, where there are two), or no number; the outcomes and reasons are printed.
void FocusScalesTest::hardCases()
{
    QFETCH(int, which);
    Random random(2300 + which);
    Tally tally;
    const int frames = std::max(3, FramesPerScale / 2);
    for (int i = 0; i < frames; ++i)
    {
        AnalyticFrameLayout frameShape = BaseFrame(random, 0);
        FrameTruth truth, other;
        bool two = false;
        focus::FocusImage frame;
        switch (which)
        {
        case 0:
            frameShape.coreSigma = 3.0;
            frameShape.corePeak = 60000.0;
            frameShape = focustest::ScaledShape(frameShape, 8.0, 1024);
            frame = focustest::MakeAnalyticFrame(frameShape, &truth);
            break;
        case 1:
            frameShape.spikeSigma = 0.4;
            frameShape.coreSigma = 0.7;
            frame = focustest::MakeAnalyticFrame(frameShape, &truth);
            break;
        case 2:
        {
            frame = focustest::MakeAnalyticFrame(frameShape, &truth);
            AnalyticFrameLayout second = frameShape;
            const double angle = Uniform(random, 0.0, 2.0 * M_PI);
            second.crossing = {frameShape.crossing.x + 130.0 * std::cos(angle),
                               frameShape.crossing.y + 130.0 * std::sin(angle)};
            second.corePeak = 2.0 * frameShape.corePeak;
            second.spikePeak = 2.0 * frameShape.spikePeak;
            AddPattern(frame, second);
            // The same mask over the same optics: the same e, so either star reads the truth.
            break;
        }
        case 3:
            frame = focustest::MakeAnalyticFrame(frameShape, &truth);
            AddTrail(frame, truth.star,
                     truth.phiCentral + Uniform(random, 5.0, 60.0) * (random() % 2 ? 1 : -1),
                     3000.0, 1.5);
            break;
        default:
        {
            frame = focustest::MakeAnalyticFrame(frameShape, &truth);
            AnalyticFrameLayout second = frameShape;
            second.crossing = {frameShape.crossing.x + 70.0, frameShape.crossing.y + 10.0};
            second.phiCentral = frameShape.phiCentral + Uniform(random, 20.0, 70.0);
            second.focusError = -frameShape.focusError + 1.5;
            second.width = frameShape.width;
            AnalyticFrameLayout drawn = second;
            drawn.readNoise = 0.0;
            drawn.background = 0.0;
            focustest::MakeAnalyticFrame(drawn, &other);
            AddPattern(frame, second);
            two = true;
            break;
        }
        }
        const FocusReading reading = ReadFocus(frame);
        const QString name = QString("frame %1 (phi %2, e %3)")
                                 .arg(i)
                                 .arg(truth.phiCentral, 0, 'f', 1)
                                 .arg(truth.focusError, 0, 'f', 2);
        // With two patterns, the one whose central angle the reading found.
        const bool readOther =
            two && reading.ok() &&
            std::abs(focustest::AngleMiss(reading.phiCentral, other.phiCentral)) <
                std::abs(focustest::AngleMiss(reading.phiCentral, truth.phiCentral));
        Check(tally, reading, readOther ? other : truth, which == 0 ? 8.0 : 1.0, name);
    }
    Report(QTest::currentDataTag(), tally);
    QVERIFY2(tally.wrong == 0, "a number more than 3 sigma + 0.05 px from the truth");
}

QTEST_GUILESS_MAIN(FocusScalesTest)
#include "tst_FocusScales.moc"
