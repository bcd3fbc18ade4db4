// Clear frames read at every zoom from 1/2x to 8x, from each of our generators: the analytic
// pattern drawn at the scale, the analytic pattern resampled (bicubic) as a zoomed view shows it,
// and frames computed from the mask's pupil, resampled the same way. At every scale nearly every
// frame must give a number, and no number may lie more than 3 of its sigmas + 0.05 px from the
// truth: a reading refused at one zoom and given at another is a fault of the reader, not of the
// frame.
#include "ReadingErrors.h"
#include "support/focus/PupilSimulation.h"
#include "support/focus/ScaledFrames.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using focus::FocusImage;
using focus::FocusReading;
using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;
using focustest::Random;
using focustest::Uniform;

namespace
{
#ifdef FOCUS_FRAMES_PER_KIND
constexpr int FramesPerRow = 4;
#else
constexpr int FramesPerRow = 20;
#endif
constexpr double ReadShare = 0.95;
constexpr double Slack = 0.05; // px, on top of 3 sigma
constexpr int ZoomedSide = 1024;

enum class Generator
{
    Drawn,
    Bicubic,
    Pupil,
};

struct Frame
{
    FocusImage image;
    FrameTruth truth;
};

// A clear 512 px frame: any rotation, theta 15 to 25, e within +-3 px, the crossing within 30 px
// of the middle, the weakest spike 16 to 60 noise sigmas at 40 px.
AnalyticFrameLayout ClearShape(Random &random, int index)
{
    AnalyticFrameLayout s;
    s.phiCentral = Uniform(random, 0.0, 360.0);
    s.theta = 15.0 + 5.0 * (index % 3);
    s.crossing = {Uniform(random, 226.0, 286.0), Uniform(random, 226.0, 286.0)};
    s.focusError = Uniform(random, -3.0, 3.0);
    s.readNoise = 1200.0 / Uniform(random, 16.0, 60.0);
    s.seed = random();
    return s;
}

// Clear 512 px frames computed from the pupil (a cooled camera at unity gain, 16 bits, bright or
// medium star), computed once for every row.
const std::vector<Frame> &PupilFrames()
{
    static const std::vector<Frame> frames = []
    {
        std::vector<Frame> made;
        Random random(2400);
        focustest::Telescope telescope;
        telescope.fftSize = 1024;
        telescope.wavelengths = 12;
        for (int i = 0; i < FramesPerRow; ++i)
        {
            const double thetas[] = {15.0, 20.0, 25.0};
            const focustest::PupilSimulation sim(
                {Uniform(random, 0.0, 360.0), thetas[i % 3], i % 4 == 3 ? 0.3 : 0.0}, telescope);
            focustest::Exposure exposure;
            exposure.width = exposure.height = 512;
            exposure.star = {256.0 + Uniform(random, -30.0, 30.0),
                             256.0 + Uniform(random, -30.0, 30.0)};
            exposure.defocus = 1.0;
            exposure.defocus = Uniform(random, -3.0, 3.0) / sim.geometricTruth(exposure).focusError;
            exposure.starFlux = i % 5 == 2 ? 8.0e6 : 3.0e7;
            exposure.background = 300.0;
            exposure.gain = 1.0;
            exposure.readNoise = 5.0;
            exposure.saturation = 65535.0;
            exposure.seed = random();
            Frame frame;
            frame.image = sim.render(exposure, &frame.truth);
            made.push_back(std::move(frame));
        }
        return made;
    }();
    return frames;
}

// A 512 px frame as a view at `zoom` shows it: 1/2x the whole frame shrunk to 256 px, 1x the
// frame moved by a fraction of a pixel, larger zooms the part about the star enlarged to 1024 px
// with the star anywhere in the view's middle half.
Frame Zoomed(const Frame &source, double zoom, Random &random)
{
    Frame frame{{}, source.truth};
    if (zoom < 1.0)
    {
        frame.image = focustest::Enlarged(source.image, zoom, {0.0, 0.0},
                                          int(source.image.width * zoom), &frame.truth);
        return frame;
    }
    const int side = zoom == 1.0 ? source.image.width : ZoomedSide;
    const double window = side / zoom;
    const focus::ImagePoint corner =
        zoom == 1.0
            ? focus::ImagePoint{Uniform(random, -0.5, 0.5), Uniform(random, -0.5, 0.5)}
            : focus::ImagePoint{source.truth.crossing.x - window * Uniform(random, 0.25, 0.75),
                                source.truth.crossing.y - window * Uniform(random, 0.25, 0.75)};
    frame.image = focustest::Enlarged(source.image, zoom, corner, side, &frame.truth);
    return frame;
}

Frame MakeFrame(Generator generator, double scale, int index, Random &random)
{
    if (generator == Generator::Pupil)
        return Zoomed(PupilFrames()[static_cast<std::size_t>(index)], scale, random);
    const AnalyticFrameLayout shape = ClearShape(random, index);
    Frame frame;
    if (generator == Generator::Drawn)
    {
        frame.image = focustest::MakeAnalyticFrame(
            focustest::ScaledShape(shape, scale, scale > 1.0 ? ZoomedSide : 0), &frame.truth);
        return frame;
    }
    frame.image = focustest::MakeAnalyticFrame(shape, &frame.truth);
    return Zoomed(frame, scale, random);
}
} // namespace

Q_DECLARE_METATYPE(Generator)

class FocusAtEveryZoomTest : public QObject
{
    Q_OBJECT

  private slots:
    void clearFramesAreRead_data();
    void clearFramesAreRead();
};

void FocusAtEveryZoomTest::clearFramesAreRead_data()
{
    QTest::addColumn<Generator>("generator");
    QTest::addColumn<double>("scale");
    const std::pair<Generator, const char *> generators[] = {
        {Generator::Drawn, "drawn"}, {Generator::Bicubic, "bicubic"}, {Generator::Pupil, "pupil"}};
    for (const auto &[generator, name] : generators)
        for (double scale : {0.5, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0})
            QTest::newRow(qPrintable(QString("%1 %2x").arg(name).arg(scale))) << generator << scale;
}

void FocusAtEveryZoomTest::clearFramesAreRead()
{
    QFETCH(Generator, generator);
    QFETCH(double, scale);
    Random random(3100 + int(scale * 10) + 1000 * int(generator));
    int read = 0;
    double worst = 0.0; // |miss| over 3 sigma + slack
    std::map<std::string, int> refusals;
    QStringList wrong;
    for (int i = 0; i < FramesPerRow; ++i)
    {
        const Frame frame = MakeFrame(generator, scale, i, random);
        const FocusReading reading = focus::ReadFocus(frame.image);
        if (qEnvironmentVariableIsSet("SPARVEL_FOCUS_DEBUG"))
            qInfo("frame %d: truth e %.3f, read %s %.3f +- %.3f %s", i, frame.truth.focusError,
                  focus::StatusName(reading.status), reading.focusError, reading.focusErrorSigma,
                  reading.message.c_str());
        if (!reading.ok())
        {
            ++refusals[reading.message];
            continue;
        }
        ++read;
        const double miss = focustest::FocusErrorMiss(reading, frame.truth);
        const double share = std::abs(miss) / (3.0 * reading.focusErrorSigma + Slack);
        worst = std::max(worst, share);
        if (share > 1.0)
            wrong << QString("frame %1: read %2 +- %3, truth %4")
                         .arg(i)
                         .arg(reading.focusError, 0, 'f', 3)
                         .arg(reading.focusErrorSigma, 0, 'f', 3)
                         .arg(frame.truth.focusError, 0, 'f', 3);
    }
    QStringList reasons;
    for (const auto &[message, count] : refusals)
        reasons << QString("%1 x %2").arg(count).arg(QString::fromStdString(message));
    qInfo("%-12s read %2d/%d, worst |miss| / (3 sigma + %.2f px) %.2f%s%s", QTest::currentDataTag(),
          read, FramesPerRow, Slack, worst,
          reasons.isEmpty() ? "" : "; not read: ", qPrintable(reasons.join("; ")));
    QVERIFY2(wrong.isEmpty(), qPrintable("beyond 3 sigma + 0.05 px: " + wrong.join("; ")));
    QVERIFY2(read >= ReadShare * FramesPerRow,
             qPrintable(QString("only %1 of %2 clear frames read").arg(read).arg(FramesPerRow)));
}

QTEST_GUILESS_MAIN(FocusAtEveryZoomTest)
#include "tst_FocusAtEveryZoom.moc"
