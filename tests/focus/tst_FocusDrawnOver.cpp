/*
 * Checks that labels, boxes, circles, crosshairs, arrows and foreign spikes drawn over a frame do
 * not pull its reading away. Each clean frame is read first, then read again under one drawing at
 * a time, and the two readings are compared with each other and with the truth, in units of the
 * sigma the second one reports. A second test covers one side of the central spike with large
 * labels and accepts either a close reading that reports the pieces set aside or a refusal.
 * Layouts depend only on the frame index, so both tests can name the same frame.
 */
#include "ReadingErrors.h"
#include "support/focus/DrawnOver.h"
#include "support/focus/ScaledFrames.h"

#include <QTest>
#include <cmath>

using focus::FocusImage;
using focus::FocusReading;
using focus::ReadFocus;
using focustest::AnalyticFrameLayout;
using focustest::Drawing;
using focustest::DrawingPlan;
using focustest::FrameTruth;

namespace
{
// The layout of one small 8-bit view, fully determined by its index: each index seeds its own
// generator, so changing the number of frames leaves the others as they were.
AnalyticFrameLayout ViewShape(int index)
{
    focustest::Random random(9100 + index);
    AnalyticFrameLayout frame;
    // Odd indices give 240 px and even ones 320 px.
    frame.width = frame.height = index % 2 ? 240 : 320;
    frame.crossing = {frame.width / 2.0 + focustest::Uniform(random, -12, 12),
                      frame.height / 2.0 + focustest::Uniform(random, -12, 12)};
    frame.phiCentral = focustest::Uniform(random, 0.0, 360.0);
    frame.theta = 15.0 + 5.0 * (index % 3);
    frame.focusError = focustest::Uniform(random, -3.0, 3.0);
    frame.readNoise = focustest::Uniform(random, 60.0, 200.0);
    // Follows the same index % 3 as theta, so frames with quality 0 are the ones with theta 15,
    // and those at quality 80 have 20 or 25. Sizes alternate by two, so six indices cover each
    // pairing once.
    frame.jpegQuality = index % 3 ? 80 : 0;
    frame.stretch8Bit = true;
    frame.seed = 9200 + index;
    return frame;
}

// Builds 57 plans: 27 labels, 20 boxes and circles, 6 crosshairs, 3 arrows and one set of crossing
// spikes. Every frame is read once under each, so a new plan adds as many readings as there are
// frames.
std::vector<DrawingPlan> Drawings()
{
    std::vector<DrawingPlan> all;
    const QString fonts[] = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"),
                             QStringLiteral("DejaVu Sans Mono")};
    const QColor colours[] = {Qt::white, Qt::yellow, QColor(0, 200, 0), Qt::black};
    // Counts labels to rotate their looks without multiplying the plans. As the innermost loop has
    // three distances, each font stays with one distance; the texts alternate, so white and green
    // labels read H-alpha 3nm and yellow and black ones Luminance.
    int n = 0;
    for (int spike = 0; spike < 3; ++spike)
        for (double size : {9.0, 14.0, 22.0})
            for (double distance : {45.0, 75.0, 110.0})
            {
                DrawingPlan d;
                d.kind = Drawing::Label;
                d.spike = spike;
                d.size = size;
                // The sign picks the side of the crossing along the spike, so the third spike gets
                // its labels on the other side from the first two.
                d.distance = (spike == 2 ? -1.0 : 1.0) * distance;
                d.font = fonts[n % 3];
                d.colour = colours[n % 4];
                d.text = n % 2 ? QStringLiteral("Luminance") : QStringLiteral("H-alpha 3nm");
                all.push_back(d);
                ++n;
            }
    for (double size : {12.0, 25.0, 40.0, 70.0, 120.0})
        for (QColor colour : {QColor(Qt::green), QColor(Qt::white)})
        {
            DrawingPlan box;
            box.kind = Drawing::Box;
            box.size = size;
            box.colour = colour;
            all.push_back(box);
            // A copy of the box, so both outlines are tried at the same size and colour.
            DrawingPlan circle = box;
            circle.kind = Drawing::Circle;
            all.push_back(circle);
        }
    for (double width : {1.0, 2.0})
    {
        // One plan is altered and pushed three times; push_back stores a copy, so later changes do
        // not reach the plans already in the list.
        DrawingPlan cross;
        cross.kind = Drawing::Crosshair;
        cross.strokeWidth = width;
        cross.colour = Qt::red;
        all.push_back(cross);
        cross.kind = Drawing::CrosshairBeside;
        cross.size = 20.0;
        all.push_back(cross);
        cross.size = 60.0;
        all.push_back(cross);
    }
    for (int spike = 0; spike < 3; ++spike)
    {
        DrawingPlan arrow;
        arrow.kind = Drawing::Arrow;
        arrow.spike = spike;
        arrow.size = 60.0;
        arrow.distance = spike == 1 ? -70.0 : 70.0;
        arrow.strokeWidth = 2.0;
        arrow.colour = Qt::yellow;
        all.push_back(arrow);
    }
    DrawingPlan crossing;
    crossing.kind = Drawing::CrossingSpikes;
    crossing.colour = QColor(180, 180, 180);
    all.push_back(crossing);
    return all;
}
} // namespace

class FocusDrawnOverTest : public QObject
{
    Q_OBJECT

  private slots:
    void nothingDrawnPullsAReadingBeyondItsSigma_data();
    void nothingDrawnPullsAReadingBeyondItsSigma();
    void aSpikeCoveredAlongOneSideIsReadOrNamed();
};

void FocusDrawnOverTest::nothingDrawnPullsAReadingBeyondItsSigma_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("scale");
    // Twelve frames under 57 drawings make 684 readings; the enlarged row below makes 228.
    QTest::newRow("8-bit views and JPEGs, 240 and 320 px") << 12 << 1.0;
    QTest::newRow("the same enlarged twice") << 4 << 2.0;
}

// Every drawing over every frame: what is read stays within its sigma of the clean frame's
// reading (all but a few within one sigma, none beyond three), within 3 sigma + 0.05 px of the
// truth, and nearly every frame is still read.
void FocusDrawnOverTest::nothingDrawnPullsAReadingBeyondItsSigma()
{
    QFETCH(int, frames);
    QFETCH(double, scale);
    const std::vector<DrawingPlan> drawings = Drawings();
    int read = 0, total = 0, beyondSigma = 0;
    double worst = 0.0;
    for (int frameIndex = 0; frameIndex < frames; ++frameIndex)
    {
        AnalyticFrameLayout shape = ViewShape(frameIndex);
        if (scale != 1.0)
            shape = focustest::ScaledShape(shape, scale);
        FrameTruth truth;
        const FocusImage clean = focustest::MakeAnalyticFrame(shape, &truth);
        // The baseline for every pull on this frame, so the test cannot go on without it.
        const FocusReading before = ReadFocus(clean);
        QVERIFY2(before.ok(), before.message.c_str());
        for (const DrawingPlan &drawing : drawings)
        {
            // A fresh copy each time, so that drawings do not pile up.
            FocusImage frame = clean;
            focustest::DrawOver(frame, truth, drawing, scale);
            // A drawing that left the frame as it was (no font found) would test nothing.
            QVERIFY2(frame.pixels != clean.pixels, focustest::DrawingName(drawing.kind));
            const FocusReading r = ReadFocus(frame);
            ++total;
            // A refusal is logged and lowers the share read, but is no failure by itself.
            if (!r.ok())
            {
                qInfo("frame %d, %s: %s", frameIndex, focustest::DrawingName(drawing.kind),
                      r.message.c_str());
                continue;
            }
            ++read;
            const double miss = focustest::FocusErrorMiss(r, truth);
            // The truth cancels out, leaving the shift from the clean reading: misses of 0.05 and
            // 0.03 px make a pull of 0.02 px. Going through the misses puts both readings along
            // the truth's normal first; subtracting them directly could compare opposite signs
            // near phi = 0.
            const double pull = miss - focustest::FocusErrorMiss(before, truth);
            worst = std::max(worst, std::abs(pull) / r.focusErrorSigma);
            // Only counted here; the share of such pulls is judged after the loops.
            if (std::abs(pull) > r.focusErrorSigma)
            {
                ++beyondSigma;
                qInfo("frame %d, %s: pulled %.3f px, sigma %.3f (clean %.3f), %d pieces set aside",
                      frameIndex, focustest::DrawingName(drawing.kind), pull, r.focusErrorSigma,
                      before.focusErrorSigma, r.setAsidePieces());
            }
            // The hard limit for each single reading. The fixed part grows with the enlargement,
            // as the same shift covers more pixels: at scale 2 a sigma of 0.05 px allows 0.15 +
            // 0.04 = 0.19 px.
            QVERIFY2(std::abs(pull) <= 3.0 * r.focusErrorSigma + 0.02 * scale,
                     qPrintable(QStringLiteral("frame %1, %2: pulled %3 px, sigma %4")
                                    .arg(frameIndex)
                                    .arg(focustest::DrawingName(drawing.kind))
                                    .arg(pull)
                                    .arg(r.focusErrorSigma)));
            QVERIFY(std::abs(miss) <= 3.0 * r.focusErrorSigma + 0.05 * scale);
        }
    }
    qInfo("%d of %d read, %d pulled beyond one sigma, the largest pull %.2f sigmas", read, total,
          beyondSigma, worst);
    // At least 650 of the 684 readings in the first row, or 217 of the 228 in the second.
    QVERIFY(read >= 0.95 * total);
    // Setting pieces aside changes the noise a reading rests on: even a perfect screen moves a
    // reading whose sigma grows by a fifth by more than that sigma about one time in fourteen.
    QVERIFY(beyondSigma <= 0.08 * read);
}

// Labels laid along the whole of one side of the central spike, in a large font: the reading goes
// on from what is left of the spike within its sigma, with the pieces set aside reported, or there
// is no number (where the refusal says a spike is covered, it names the central one).
void FocusDrawnOverTest::aSpikeCoveredAlongOneSideIsReadOrNamed()
{
    // The 320 px layout that the other test uses as frame 0, with only the central angle replaced.
    AnalyticFrameLayout shape = ViewShape(0);
    shape.phiCentral = 2.0;
    FrameTruth truth;
    const FocusImage clean = focustest::MakeAnalyticFrame(shape, &truth);
    const FocusReading before = ReadFocus(clean);
    QVERIFY(before.ok());
    FocusImage frame = clean;
    // All three labels go onto the same frame, 40 px apart. The crossing lies 148 to 172 px from
    // each edge, so the outermost label comes close to the end of the spike's visible side.
    for (double distance : {-65.0, -105.0, -145.0})
    {
        DrawingPlan label;
        label.spike = 0;
        label.size = 26.0;
        label.distance = distance;
        label.text = QStringLiteral("MM");
        focustest::DrawOver(frame, truth, label);
    }
    const FocusReading r = ReadFocus(frame);
    qInfo("%s %.3f +- %.3f (clean %.3f +- %.3f), %d pieces set aside", r.message.c_str(),
          r.focusError, r.focusErrorSigma, before.focusError, before.focusErrorSigma,
          r.setAsidePieces());
    // A reading must pass both checks below. A refusal for a covered spike must show pieces set
    // aside on the central one, and any other refusal is accepted as no number.
    if (r.ok())
    {
        // Stricter than the limit in the other test: one sigma, with no fixed allowance.
        QVERIFY(std::abs(focustest::FocusErrorMiss(r, truth) -
                         focustest::FocusErrorMiss(before, truth)) <= r.focusErrorSigma);
        // Entry 0 is the central spike. A close reading that reports nothing set aside there still
        // fails.
        QVERIFY(r.setAside[0].pieces > 0);
    }
    else if (r.refusal == focus::RefusalCode::SpikeCovered)
        QVERIFY2(r.setAside[0].pieces > 0, r.message.c_str()); // the central spike's
}

// Drawing text with fonts needs a GUI application object, which the guiless main would not create.
QTEST_MAIN(FocusDrawnOverTest)
#include "tst_FocusDrawnOver.moc"
