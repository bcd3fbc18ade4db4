#include "ReadingErrors.h"

#include <QTest>
#include <cmath>
#include <limits>

using focus::FocusImage;
using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameLayout;
using focustest::FrameTruth;

namespace
{
// A bright stroke from a to b (3 px wide unless said), as the guide draws over the view; marks
// its pixels in `ignore` (or, with nanInstead, makes them NaN) when asked to.
void PaintStroke(FocusImage &frame, focus::ImagePoint a, focus::ImagePoint b, bool flag,
                 bool nanInstead = false, double width = 3.0)
{
    if (flag && !nanInstead && frame.ignore.empty())
        frame.ignore.assign(frame.pixels.size(), 0);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const double dx = x + 0.5 - a.x, dy = y + 0.5 - a.y;
            const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
            if (along < 0.0 || along > length || std::abs(across) > width / 2.0)
                continue;
            const std::size_t i = static_cast<std::size_t>(y) * frame.width + x;
            frame.pixels[i] = nanInstead ? std::numeric_limits<float>::quiet_NaN() : 30000.0f;
            if (flag && !nanInstead)
                frame.ignore[i] = 1;
        }
}

// A point on a line through `from` at angle phi (degrees), `distance` along it.
focus::ImagePoint Along(focus::ImagePoint from, double phi, double distance)
{
    const double r = phi * M_PI / 180.0;
    return {from.x + distance * std::cos(r), from.y + distance * std::sin(r)};
}

AnalyticFrameLayout Frame()
{
    AnalyticFrameLayout frameLayout;
    frameLayout.phiCentral = 71.0;
    frameLayout.focusError = 1.3;
    frameLayout.readNoise = 40.0;
    frameLayout.seed = 11;
    return frameLayout;
}
} // namespace

class FocusMaskingTest : public QObject
{
    Q_OBJECT

  private slots:
    void strokesAcrossTheSpikesAreLeftOut_data();
    void strokesAcrossTheSpikesAreLeftOut();
    void aSpikeHiddenWholeGivesNoReading();
    void theHintPicksTheStarToRead();
};

void FocusMaskingTest::strokesAcrossTheSpikesAreLeftOut_data()
{
    QTest::addColumn<bool>("nanInstead");
    QTest::newRow("flagged in the ignore mask") << false;
    QTest::newRow("NaN pixels") << true;
}

// Strokes crossing each spike at a slant, flagged: the reading stays within its sigma of the
// clean frame's. Painted but not flagged, the same strokes move it far more (the check that
// the strokes do land on the spikes).
void FocusMaskingTest::strokesAcrossTheSpikesAreLeftOut()
{
    QFETCH(bool, nanInstead);
    FrameTruth truth;
    const FocusImage clean = focustest::MakeAnalyticFrame(Frame(), &truth);
    const FocusReading before = ReadFocus(clean);
    QVERIFY(before.ok());
    FocusImage flagged = clean, painted = clean;
    const double phis[3] = {truth.phiCentral, truth.phiOuter[0], truth.phiOuter[1]};
    for (double phi : phis)
        for (double distance : {-90.0, 70.0, 150.0})
        {
            const focus::ImagePoint middle = Along(truth.crossing, phi, distance);
            const focus::ImagePoint a = Along(middle, phi + 60.0, -25.0);
            const focus::ImagePoint b = Along(middle, phi + 60.0, 25.0);
            PaintStroke(flagged, a, b, true, nanInstead);
            PaintStroke(painted, a, b, false);
        }
    const FocusReading masked = ReadFocus(flagged);
    QVERIFY2(masked.ok(), masked.message.c_str());
    qInfo("clean %.4f +- %.4f, strokes left out %.4f +- %.4f", before.focusError,
          before.focusErrorSigma, masked.focusError, masked.focusErrorSigma);
    QVERIFY(std::abs(masked.focusError - before.focusError) <= masked.focusErrorSigma);
    if (!nanInstead)
    {
        const FocusReading fooled = ReadFocus(painted);
        QVERIFY(!fooled.ok() ||
                std::abs(fooled.focusError - before.focusError) > 3.0 * masked.focusErrorSigma);
    }
}

// A masked stroke along the whole central spike, wide enough to hide its profile out to where
// it fades into the sky: nothing of that spike is left to measure, so there must be no number.
// (A stroke as narrow as the guide's centre line leaves the flanks to read:
// tst_FocusUnderCentreLine.)
void FocusMaskingTest::aSpikeHiddenWholeGivesNoReading()
{
    FrameTruth truth;
    FocusImage frame = focustest::MakeAnalyticFrame(Frame(), &truth);
    const auto lines = focustest::TrueLines(truth);
    PaintStroke(frame, Along(lines[0].point, truth.phiCentral, -800.0),
                Along(lines[0].point, truth.phiCentral, 800.0), true, false, 12.0);
    QVERIFY(!ReadFocus(frame).ok());
}

// Two patterns in one frame: without a hint the brighter is read, with a hint the one near it.
void FocusMaskingTest::theHintPicksTheStarToRead()
{
    AnalyticFrameLayout bright = Frame();
    bright.crossing = {150.0, 160.0};
    bright.spikeLength = 140.0;
    AnalyticFrameLayout faint = Frame();
    faint.crossing = {370.0, 360.0};
    faint.focusError = -2.1;
    faint.corePeak = 8000.0;
    faint.spikePeak = 1200.0;
    faint.spikeLength = 140.0;
    faint.seed = 12;
    FrameTruth brightTruth, faintTruth;
    FocusImage frame = focustest::MakeAnalyticFrame(bright, &brightTruth);
    const FocusImage other = focustest::MakeAnalyticFrame(faint, &faintTruth);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] += other.pixels[i] - float(faint.background);

    const FocusReading unhinted = ReadFocus(frame);
    QVERIFY2(unhinted.ok(), unhinted.message.c_str());
    QVERIFY(std::hypot(unhinted.star.x - brightTruth.star.x, unhinted.star.y - brightTruth.star.y) <
            1.0);
    QVERIFY(std::abs(focustest::FocusErrorMiss(unhinted, brightTruth)) < 0.15);
    focus::ReadOptions options;
    options.starHint = focus::ImagePoint{360.0, 350.0};
    const FocusReading hinted = ReadFocus(frame, options);
    QVERIFY2(hinted.ok(), hinted.message.c_str());
    QVERIFY(std::hypot(hinted.star.x - faintTruth.star.x, hinted.star.y - faintTruth.star.y) < 1.0);
    QVERIFY(std::abs(focustest::FocusErrorMiss(hinted, faintTruth)) < 0.15);
}

QTEST_GUILESS_MAIN(FocusMaskingTest)
#include "tst_FocusMasking.moc"
