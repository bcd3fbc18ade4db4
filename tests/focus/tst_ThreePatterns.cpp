// Frames of a mask with a small grating in each third of the aperture, drawn from the formula and
// computed from the pupil, with the truth from the mask's geometry: each pattern's reading within
// 3 of its sigmas (+ a small floor), their focus error, the collimation's vector and verdict.
#include "focus/FocusReader.h"
#include "focus/ThreePatternReader.h"
#include "simulator/ThreePatternFrame.h"
#ifdef SPARVEL_HAVE_PUPIL_SIMULATION
#include "support/focus/ThreePatternSimulation.h"
#endif
#include "support/focus/AnalyticFrame.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <random>

using focus::FocusReading;
using simulator::ThreePatternTruth;

namespace
{
// Keeps the limit from shrinking to nothing where the reader gives a very small sigma: with sigma
// 0.01 px a miss of 0.08 px still passes, not just 0.03.
constexpr double Floor = 0.05; // px, on top of 3 sigma

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The wavefront's coma towards a sector's middle, pupil coordinates (beta_k = rotation + 120 k).
simulator::Wavefront ComaTowards(double rotation, int sector, double coma, double defocus)
{
    // For rotation 97 and sector 1 the direction is 217 degrees, so a coma of 1.5 becomes about
    // (-1.20, -0.90) in x and y.
    const double beta = Radians(rotation + 120.0 * sector);
    return {defocus, coma * std::cos(beta), coma * std::sin(beta)};
}

// Holds one reading against the truth of the frame it was read from, pattern by pattern, then the
// mean, then the collimation. A failed check returns from this helper only, not from the test that
// called it, so the callers make it their last statement.
void CheckAgainstTruth(const FocusReading &r, const ThreePatternTruth &truth, bool collimated)
{
    QVERIFY2(r.ok(), r.message.c_str());
    // An ordinary mask's frame also gives an ok reading, but without this part; the check must
    // come before the dereference on the next line.
    QVERIFY(r.threePatterns);
    const focus::ThreePatternReading &three = *r.threePatterns;
    QVERIFY(three.allRead);
    // Reading and truth are paired by index, so both must list their patterns in the same order.
    // Angles are compared as plain numbers, without wrapping, so rows should keep the first
    // direction well away from 0 and 60 degrees, where the order turns over.
    for (int k = 0; k < 3; ++k)
    {
        const focus::SubPatternReading &s = three.subPatterns[std::size_t(k)];
        const ThreePatternTruth::Pattern &t = truth.patterns[std::size_t(k)];
        QVERIFY(s.read);
        // In the order of their angles, 120 degrees apart, the first in [0, 60).
        QVERIFY2(
            std::abs(s.phiCentral - t.phiCentral) < 0.5,
            qPrintable(
                QString("pattern %1 at %2, truth %3").arg(k).arg(s.phiCentral).arg(t.phiCentral)));
        // Tests the sigma along with the value: a reading that is close but claims too small an
        // uncertainty fails. With sigma 0.02 px the limit is 0.11 px.
        QVERIFY2(std::abs(s.focusError - t.focusError) <= 3.0 * s.focusErrorSigma + Floor,
                 qPrintable(QString("pattern %1: %2 +- %3, truth %4")
                                .arg(k)
                                .arg(s.focusError)
                                .arg(s.focusErrorSigma)
                                .arg(t.focusError)));
    }
    // The half-degree tolerance above would let a truth of 0.2 be read as -0.2; this pins the
    // range itself.
    QVERIFY(three.subPatterns[0].phiCentral >= 0.0 && three.subPatterns[0].phiCentral < 60.0);
    QVERIFY2(std::abs(r.focusError - truth.meanFocusError) <= 3.0 * r.focusErrorSigma + Floor,
             qPrintable(QString("%1 +- %2, truth %3")
                            .arg(r.focusError)
                            .arg(r.focusErrorSigma)
                            .arg(truth.meanFocusError)));
    const focus::CollimationReading &c = three.collimation;
    // The length of the difference between the two vectors, so that an error in direction counts
    // as much as one in size.
    const double miss = std::hypot(c.vx - truth.collimationX, c.vy - truth.collimationY);
    QVERIFY2(miss <= 3.0 * c.sigmaPx + Floor,
             qPrintable(QString("collimation (%1, %2) +- %3, truth (%4, %5)")
                            .arg(c.vx)
                            .arg(c.vy)
                            .arg(c.sigmaPx)
                            .arg(truth.collimationX)
                            .arg(truth.collimationY)));
    // The reported size is checked on its own because it is a separate field. If it is the length
    // of (vx, vy), it can differ from the truth's length by no more than the miss above, so the
    // same limit fits.
    const double size = std::hypot(truth.collimationX, truth.collimationY);
    QVERIFY(std::abs(c.errorPx - size) <= 3.0 * c.sigmaPx + Floor);
    // A short vector's direction is mostly noise, and a collimated truth of length 0 has none at
    // all, so the angle is compared only where the size clearly exceeds its uncertainty.
    if (size > 10.0 * c.sigmaPx)
    {
        const double towards = std::atan2(truth.collimationY, truth.collimationX);
        // Comparing cosines avoids any wrapping: 359 against 1 degree counts as 2 degrees apart,
        // and atan2's range of -180 to 180 does not matter. Larger cosine means closer, hence the
        // greater-than sign.
        QVERIFY(std::cos(Radians(c.angleDeg) - towards) > std::cos(Radians(5.0)));
    }
    QCOMPARE(c.collimated, collimated);
}
} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of its
// _data partner. The frame tests go through the whole reader; the last slot feeds given numbers
// straight to the combining step, so a failure there points to the arithmetic rather than to the
// image reading.
class ThreePatternsTest : public QObject
{
    Q_OBJECT

  private slots:
    void analyticFrames_data();
    void analyticFrames();
    void pupilSimulatedFrames_data();
    void pupilSimulatedFrames();
    void randomFramesReadWithinSigmaOrNotAtAll();
    void ordinaryMaskIsNotThreePatterns();
    void aCoveredPatternIsNamed();
    void tooFaintToRead();
    void combinedAsTheModelSays();
};

void ThreePatternsTest::analyticFrames_data()
{
    // Names and types here must match the QFETCH lines of the test, and the order must match the
    // one in which the loop below streams each row.
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("defocus");
    QTest::addColumn<int>("sectorOut"); // -1: collimated
    QTest::addColumn<double>("coma");
    QTest::addColumn<double>("readNoise");
    QTest::addColumn<double>("scale"); // the pattern's size against an ordinary one
    struct Row
    {
        const char *name;
        double rotation, theta, defocus;
        int sectorOut;
        double coma, readNoise, scale;
    };
    // The three rows with rotation 97 and one sector out differ only in the coma's direction (97,
    // 217 and 337 degrees), so a mix-up between sectors shows. Collimated rows carry sector -1 and
    // coma 0.
    const Row rows[] = {
        {"collimated, inside focus", 97, 12, 6, -1, 0, 5, 1},
        {"collimated, outside focus", 97, 12, -4, -1, 0, 5, 1},
        {"collimated, in focus", 20, 16, 0, -1, 0, 5, 1},
        {"collimated, theta 8", 10, 8, 5, -1, 0, 5, 1},
        {"collimated, theta 20", 45, 20, 5, -1, 0, 5, 1},
        {"collimated, noisy", 75, 14, 3, -1, 0, 25, 1},
        {"collimated, twice the size", 100, 12, 5, -1, 0, 5, 2},
        {"sector 0 out", 97, 12, 5, 0, 1.5, 5, 1},
        {"sector 1 out", 97, 12, 5, 1, 1.5, 5, 1},
        {"sector 2 out", 97, 12, 5, 2, 1.5, 5, 1},
        {"sector out in focus", 20, 16, 0, 1, 1.5, 5, 1},
        {"sector out, theta 20", 45, 20, -3, 2, 1.5, 5, 1},
        {"sector out, noisy", 75, 14, 3, 0, 1.5, 25, 1},
        {"sector out, twice the size", 100, 12, 5, 1, 1.5, 5, 2},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.rotation << row.theta << row.defocus << row.sectorOut
                                << row.coma << row.readNoise << row.scale;
}

void ThreePatternsTest::analyticFrames()
{
    QFETCH(double, rotation);
    QFETCH(double, theta);
    QFETCH(double, defocus);
    QFETCH(int, sectorOut);
    QFETCH(double, coma);
    QFETCH(double, readNoise);
    QFETCH(double, scale);
    simulator::ThreePatternFrameLayout frameLayout;
    frameLayout.mask.rotation = rotation;
    frameLayout.mask.theta = theta;
    // Sector -1 only marks a collimated row. It is raised to 0 to give a valid direction, which
    // has no effect since the coma is then 0.
    frameLayout.wavefront =
        ComaTowards(rotation, std::max(sectorOut, 0), sectorOut < 0 ? 0.0 : coma, defocus);
    // Offsets and spike dimensions must grow by the same factor, or the frame would be a different
    // pattern instead of a larger one. At scale 2, defocus 5 and coma 1.5 become 10 and 3.
    frameLayout.wavefront = {frameLayout.wavefront.defocus * scale,
                             frameLayout.wavefront.comaX * scale,
                             frameLayout.wavefront.comaY * scale};
    frameLayout.spikeSigma *= scale;
    frameLayout.coreSigma *= scale;
    frameLayout.spikeFalloff *= scale;
    frameLayout.gain = 1.0;
    frameLayout.readNoise = readNoise;
    // Depends on the mask's angles alone, so a row has the same noise on every run: rotation 97
    // and theta 12 give 691. Rows that share a mask share the seed too.
    frameLayout.seed = std::uint64_t(rotation * 7 + theta);
    ThreePatternTruth truth;
    const focus::FocusImage image = simulator::MakeThreePatternFrame(frameLayout, &truth);
    CheckAgainstTruth(focus::ReadFocus(image), truth, sectorOut < 0);
}

void ThreePatternsTest::pupilSimulatedFrames_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("defocus");
    QTest::addColumn<int>("sectorOut");
    QTest::addColumn<double>("coma");
    QTest::addColumn<double>("readNoise");
    struct Row
    {
        const char *name;
        double rotation, theta, defocus;
        int sectorOut;
        double coma, readNoise;
    };
    // Same meaning as in the analytic table, without a scale column.
    const Row rows[] = {
        {"collimated, inside focus", 97, 12, 3, -1, 0, 3},
        {"collimated, nearer focus", 40, 16, 1.5, -1, 0, 3},
        {"collimated, in focus", 100, 14, 0, -1, 0, 3},
        {"sector 0 out", 97, 12, 2, 0, 2.0, 3},
        {"sector 1 out", 97, 12, 2, 1, 2.0, 3},
        {"sector 2 out, noisier", 97, 12, 2, 2, 2.0, 8},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.rotation << row.theta << row.defocus << row.sectorOut
                                << row.coma << row.readNoise;
}

void ThreePatternsTest::pupilSimulatedFrames()
{
#ifndef SPARVEL_HAVE_PUPIL_SIMULATION
    // The simulation's header is included under the same macro, so its types exist only in the
    // other branch. Each row is reported as skipped, not as passed.
    QSKIP("built without FFTW: no pupil-simulated frames");
#else
    QFETCH(double, rotation);
    QFETCH(double, theta);
    QFETCH(double, defocus);
    QFETCH(int, sectorOut);
    QFETCH(double, coma);
    QFETCH(double, readNoise);
    simulator::ThreeSectorMask mask;
    mask.rotation = rotation;
    mask.theta = theta;
    // Fine slits, as such masks have: the gratings' orders overlap into spikes from near the core.
    mask.slitPeriods = 24;
    focustest::Telescope telescope;
    // The simulation is built from the mask, so the mask's fields are all set before this line.
    const focustest::ThreePatternSimulation simulation(mask, telescope);
    focustest::Exposure exposure;
    exposure.background = 200.0;
    exposure.gain = 1.0;
    exposure.readNoise = readNoise;
    exposure.seed = std::uint64_t(rotation + theta);
    ThreePatternTruth truth;
    // Defocus goes in through the wavefront argument, together with the coma; the exposure carries
    // only the background and camera settings.
    const focus::FocusImage image = simulation.render(
        exposure,
        ComaTowards(rotation, std::max(sectorOut, 0), sectorOut < 0 ? 0.0 : coma, defocus), &truth);
    CheckAgainstTruth(focus::ReadFocus(image), truth, sectorOut < 0);
#endif
}

// Frames of any turn, grating angle 6 to 20, defocus and coma either way, noise: every number given
// (each pattern's, the mean, the collimation) lies within 3 sigma + the floor of its truth, and
// most frames are read. Gratings under 8 degrees may be refused, never misread.
void ThreePatternsTest::randomFramesReadWithinSigmaOrNotAtAll()
{
    // A fixed seed repeats the same frames on every run. The draws come from one stream, so
    // adding, removing or reordering one changes all frames after it. The distribution's algorithm
    // is left to the standard library, so another library may give other frames.
    std::mt19937_64 random(20270105);
    // Captures the generator by reference, so that each call moves the one stream on; a copy would
    // repeat itself.
    const auto uniform = [&](double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    int read = 0, readable = 0;
    constexpr int Frames = 24;
    for (int i = 0; i < Frames; ++i)
    {
        simulator::ThreePatternFrameLayout frameLayout;
        frameLayout.mask.rotation = uniform(0.0, 360.0);
        frameLayout.mask.theta = uniform(6.0, 20.0);
        const double coma = uniform(0.0, 2.0), towards = uniform(0.0, 2.0 * std::numbers::pi);
        // Draws inside braces are evaluated from left to right, which keeps the sequence defined;
        // as function arguments their order would be unspecified.
        frameLayout.wavefront = {uniform(-6.0, 6.0), coma * std::cos(towards),
                                 coma * std::sin(towards)};
        frameLayout.star = {uniform(226.0, 286.0), uniform(226.0, 286.0)};
        frameLayout.gain = 1.0;
        frameLayout.readNoise = uniform(5.0, 25.0);
        frameLayout.seed = std::uint64_t(i + 1);
        ThreePatternTruth truth;
        const FocusReading r =
            focus::ReadFocus(simulator::MakeThreePatternFrame(frameLayout, &truth));
        const bool wide = frameLayout.mask.theta >= 8.0;
        // Adds 1 or 0. Narrower gratings are left out of both counts, so refusing them does not
        // lower the share, but their readings are still checked below.
        readable += wide;
        // Near the sign's turn (the first direction at 0 / 60 degrees) the reading may take the
        // other branch: compared there along the truth's.
        const double first = std::fmod(truth.patterns[0].phiCentral, 60.0);
        // A frame near the turn is skipped altogether, yet stays in the count of readable ones, so
        // it weighs against the share demanded at the end. The band is 2 degrees out of 60, or
        // about one frame in thirty.
        if (!r.ok() || first < 1.0 || first > 59.0)
            continue;
        read += wide;
        // Asked of every frame that gave a reading, narrow gratings included: taking three
        // patterns for one is a misreading, not a refusal. It also guards the dereferences below.
        QVERIFY2(r.threePatterns,
                 qPrintable(QString("frame %1 (turn %2, theta %3, defocus %4, coma %5) read as "
                                    "one pattern: %6 +- %7")
                                .arg(i)
                                .arg(frameLayout.mask.rotation)
                                .arg(frameLayout.mask.theta)
                                .arg(frameLayout.wavefront.defocus)
                                .arg(coma)
                                .arg(r.focusError)
                                .arg(r.focusErrorSigma)));
        QVERIFY2(std::abs(r.focusError - truth.meanFocusError) <= 3.0 * r.focusErrorSigma + Floor,
                 qPrintable(QString("frame %1: %2 +- %3, truth %4")
                                .arg(i)
                                .arg(r.focusError)
                                .arg(r.focusErrorSigma)
                                .arg(truth.meanFocusError)));
        for (std::size_t k = 0; k < 3; ++k)
        {
            const focus::SubPatternReading &s = r.threePatterns->subPatterns[k];
            QVERIFY(std::abs(s.focusError - truth.patterns[k].focusError) <=
                    3.0 * s.focusErrorSigma + Floor);
        }
        const focus::CollimationReading &c = r.threePatterns->collimation;
        QVERIFY(std::hypot(c.vx - truth.collimationX, c.vy - truth.collimationY) <=
                3.0 * c.sigmaPx + Floor);
    }
    // Printed before the check, so the counts appear in the log whether or not it passes.
    qInfo("%d of the %d frames with gratings of 8 degrees or more read", read, readable);
    // Whole-number division rounds down: of 21 readable frames, 15 must be read.
    QVERIFY2(read >= readable * 3 / 4,
             qPrintable(QString("%1 of %2 read").arg(read).arg(readable)));
}

// An ordinary mask's frame, in focus and out, gives the one reading it always gave.
void ThreePatternsTest::ordinaryMaskIsNotThreePatterns()
{
    for (double e : {-3.0, 0.0, 2.0})
        for (double phi : {10.0, 75.0, 140.0})
        {
            focustest::AnalyticFrameLayout frameLayout;
            frameLayout.focusError = e;
            frameLayout.phiCentral = phi;
            frameLayout.readNoise = 20.0;
            const FocusReading r = focus::ReadFocus(focustest::MakeAnalyticFrame(frameLayout));
            // Without this a refused frame, which has no three patterns either, would pass the
            // next check.
            QVERIFY2(r.ok(), r.message.c_str());
            QVERIFY(!r.threePatterns);
        }
}

// A pattern whose spikes are covered (a window over the view) is named with the reason, the other
// two are read, and there is no focus error: two of the three are not the whole.
void ThreePatternsTest::aCoveredPatternIsNamed()
{
    simulator::ThreePatternFrameLayout frameLayout;
    // This rotation puts one pattern's central spike at 127 degrees. The wedge, the expected
    // message and the loop at the end all rely on that angle and must change with it.
    frameLayout.mask.rotation = 97.0;
    frameLayout.wavefront.defocus = 4.0;
    frameLayout.readNoise = 5.0;
    frameLayout.gain = 1.0;
    ThreePatternTruth truth;
    focus::FocusImage image = simulator::MakeThreePatternFrame(frameLayout, &truth);
    // Cover both sides of the pattern at 127 degrees beyond 30 px from the star: a wedge of
    // +-25 degrees about its central spike.
    image.ignore.assign(image.pixels.size(), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const double dx = x + 0.5 - frameLayout.star.x, dy = y + 0.5 - frameLayout.star.y;
            // The sine's size is the same for a direction and its opposite, so 127 and 307 degrees
            // both give 0 and one test covers both sides. A pixel at 147 degrees gives sin 20 =
            // 0.34, under the limit of 0.42, and is covered; one at 157 gives 0.5 and is not.
            const double off = std::abs(std::sin(std::atan2(dy, dx) - Radians(127.0)));
            if (std::hypot(dx, dy) > 30.0 && off < std::sin(Radians(25.0)))
                image.ignore[std::size_t(y) * image.width + x] = 1;
        }
    const FocusReading r = focus::ReadFocus(image);
    QVERIFY(!r.ok());
    // The details must outlive the refusal, since they tell which pattern failed.
    QVERIFY(r.threePatterns);
    QVERIFY(!r.threePatterns->allRead);
    QVERIFY2(QString::fromStdString(r.message).contains("the pattern at 127 degrees"),
             r.message.c_str());
    int read = 0;
    for (const focus::SubPatternReading &s : r.threePatterns->subPatterns)
    {
        // An unread pattern must still carry its angle, or it could not be told apart here.
        QCOMPARE(s.read, std::abs(s.phiCentral - 127.0) > 1.0);
        QCOMPARE(s.message.empty(), s.read);
        read += s.read;
    }
    // The loop alone would also pass if all three were read and none lay at 127 degrees; the count
    // rules that out.
    QCOMPARE(read, 2);
}

// Nine spikes seen but too faint to read: said so, with no number.
void ThreePatternsTest::tooFaintToRead()
{
    simulator::ThreePatternFrameLayout frameLayout;
    frameLayout.mask.rotation = 30.0;
    frameLayout.wavefront.defocus = 3.0;
    // Three times the read noise in a single pixel at the peak. The status must say too faint, as
    // distinct from no star found.
    frameLayout.spikePeak = 90.0;
    frameLayout.readNoise = 30.0;
    const FocusReading r = focus::ReadFocus(simulator::MakeThreePatternFrame(frameLayout));
    QVERIFY(!r.ok());
    QCOMPARE(r.status, focus::ReadingStatus::TooFaint);
}

// The combination, on readings of given numbers: the mean, the vector and the verdict.
void ThreePatternsTest::combinedAsTheModelSays()
{
    const auto combine = [](double e0, double e1, double e2, double sigma)
    {
        focus::ThreePatternReading three;
        const double e[3] = {e0, e1, e2};
        // Directions 20, 140 and 260 degrees, all marked as read and with equal sigmas.
        for (int k = 0; k < 3; ++k)
            three.subPatterns[std::size_t(k)] = {true, "", 20.0 + 120.0 * k, e[k], sigma};
        FocusReading reading;
        reading.threePatterns = three;
        focus::CombineThreePatterns(three, reading);
        return reading;
    };
    const FocusReading agree = combine(1.0, 1.02, 0.98, 0.05);
    QVERIFY(std::abs(agree.focusError - 1.0) < 1e-12);
    // The mean of three independent values with equal sigma: 0.05 / 1.732 is about 0.029.
    QVERIFY(std::abs(agree.focusErrorSigma - 0.05 / std::sqrt(3.0)) < 1e-12);
    QVERIFY(agree.threePatterns->collimation.collimated);
    // One pattern 0.9 px above the other two: the vector points along its direction, 2/3 of it.
    const FocusReading off = combine(1.0, 1.9, 1.0, 0.05);
    const focus::CollimationReading &c = off.threePatterns->collimation;
    QVERIFY(!c.collimated);
    // The 1.0 common to all three cancels, since three directions 120 degrees apart sum to zero.
    // What remains is 0.9 x 2/3 = 0.6 along pattern 1's direction, 20 + 120 = 140 degrees.
    QVERIFY(std::abs(c.errorPx - 0.6) < 1e-9);
    QVERIFY(std::abs(c.angleDeg - 140.0) < 1e-9);
    QCOMPARE(c.mostOff, 1);
    // Measured from the mean of the other two patterns, 1.9 - 1.0, not from the mean of all three,
    // which would give 0.6.
    QVERIFY(std::abs(c.mostOffBy - 0.9) < 1e-9);
    // The focus error stays the plain mean, (1.0 + 1.9 + 1.0) / 3, with the odd pattern included.
    QVERIFY(std::abs(off.focusError - 1.3) < 1e-12);
}

// Creates a QCoreApplication without a GUI, so the test runs without a display. The moc file has
// to be included after the class it describes.
QTEST_GUILESS_MAIN(ThreePatternsTest)
#include "tst_ThreePatterns.moc"
