// The simulated frames' truth comes from geometric optics, their pixels from wave optics;
// these tests show that the two agree, measuring the pixels by the plainest means: the
// intensity centroid across each spike.
#include "support/focus/PupilSimulation.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

using focustest::Exposure;
using focustest::FrameTruth;
using focustest::PupilSimulation;
using focustest::SpikeLine;

namespace
{
constexpr double Degree = std::numbers::pi / 180.0;

// Intensity centroid across a spike, in pixels off its geometric line: over the pixels whose
// centres lie within halfWidth of the line and from..to along it, on both sides of the star.
double CentroidOffLine(const focus::FocusImage &f, const SpikeLine &line, double from, double to,
                       double halfWidth)
{
    const double dx = std::cos(line.angle * Degree), dy = std::sin(line.angle * Degree);
    double sum = 0.0, moment = 0.0;
    for (int j = 0; j < f.height; ++j)
        for (int i = 0; i < f.width; ++i)
        {
            const double px = i + 0.5 - line.point.x, py = j + 0.5 - line.point.y;
            const double along = std::abs(px * dx + py * dy), across = -px * dy + py * dx;
            // The window's edge fades over a pixel, so that it stays symmetric about the line
            // wherever the line falls within a pixel.
            const double weight = std::clamp(halfWidth + 0.5 - std::abs(across), 0.0, 1.0);
            if (along < from || along >= to || weight == 0.0)
                continue;
            sum += weight * f.at(i, j);
            moment += weight * f.at(i, j) * across;
        }
    return moment / sum;
}

// Focus error of three lines: the central one's offset from the crossing of the outer two.
double FocusErrorOf(const std::array<SpikeLine, 3> &lines)
{
    const SpikeLine &a = lines[1], &b = lines[2];
    const double ax = std::cos(a.angle * Degree), ay = std::sin(a.angle * Degree);
    const double bx = std::cos(b.angle * Degree), by = std::sin(b.angle * Degree);
    const double t =
        ((b.point.x - a.point.x) * by - (b.point.y - a.point.y) * bx) / (ax * by - ay * bx);
    const double crossX = a.point.x + t * ax, crossY = a.point.y + t * ay;
    const double phi = lines[0].angle * Degree;
    return -std::sin(phi) * (lines[0].point.x - crossX) +
           std::cos(phi) * (lines[0].point.y - crossY);
}

// The spikes as the pixels place them: each geometric line moved across itself by its
// measured centroid, 70 to 130 px out where the other spikes and the core are clear of the
// window. The window holds the defocused profile, which spans about 0.6 |defocus|.
std::array<SpikeLine, 3> MeasuredLines(const focus::FocusImage &frame,
                                       const std::array<SpikeLine, 3> &lines, double defocus,
                                       double *worstOffset = nullptr)
{
    std::array<SpikeLine, 3> measured = lines;
    for (SpikeLine &line : measured)
    {
        const double off = CentroidOffLine(frame, line, 70.0, 130.0, 3.5 + 0.6 * std::abs(defocus));
        line.point.x -= std::sin(line.angle * Degree) * off;
        line.point.y += std::cos(line.angle * Degree) * off;
        if (worstOffset)
            *worstOffset = std::max(*worstOffset, std::abs(off));
    }
    return measured;
}
} // namespace

class PupilSimulationTest : public QObject
{
    Q_OBJECT

  private slots:
    void spikesLieOnTheirGeometricLines_data();
    void spikesLieOnTheirGeometricLines();
    void focusErrorIsLinearInDefocusWithTheGeometricSlope();
    void starLandsWhereTheTiltPutsItWithAllItsLight();
    void cameraNoiseHasItsLevelAndFollowsTheSeed();
    void frameLargerThanTheFocalPlaneIsRefused();
};

void PupilSimulationTest::spikesLieOnTheirGeometricLines_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("obstruction");
    QTest::addColumn<double>("defocus");
    QTest::newRow("in focus, turned 33") << 33.0 << 20.0 << 0.0 << 0.0;
    QTest::newRow("square to the pixels, 2 px out") << 0.0 << 20.0 << 0.0 << 2.0;
    QTest::newRow("turned 147, 3 px in") << 147.0 << 20.0 << 0.0 << -3.0;
    QTest::newRow("turned 251, 5 px out") << 251.0 << 20.0 << 0.0 << 5.0;
    QTest::newRow("turned 33, 8 px in") << 33.0 << 20.0 << 0.0 << -8.0;
    QTest::newRow("theta 15") << 71.0 << 15.0 << 0.0 << 4.0;
    QTest::newRow("theta 25, obstructed") << 200.0 << 25.0 << 0.35 << -4.0;
}

// Within about 1 % of the defocus: the rest is diffraction at the sub-apertures' edges, whose
// tails a window of any finite width cuts unevenly.
void PupilSimulationTest::spikesLieOnTheirGeometricLines()
{
    QFETCH(double, rotation);
    QFETCH(double, theta);
    QFETCH(double, obstruction);
    QFETCH(double, defocus);
    const PupilSimulation sim({rotation, theta, obstruction});
    Exposure exposure;
    exposure.defocus = defocus;
    const focus::FocusImage frame = sim.render(exposure);
    const auto lines = sim.spikeLines(exposure);
    double worst = 0.0;
    const double measuredError = FocusErrorOf(MeasuredLines(frame, lines, defocus, &worst));
    const double truthError = sim.geometricTruth(exposure).focusError;
    qInfo("worst spike %.4f px off its line; focus error %.4f px, geometry %.4f px", worst,
          measuredError, truthError);
    QVERIFY2(worst <= 0.01 + 0.007 * std::abs(defocus),
             qPrintable(QString("a spike lies %1 px off its line").arg(worst)));
    QVERIFY2(std::abs(measuredError - truthError) <= 0.01 + 0.01 * std::abs(defocus),
             qPrintable(
                 QString("focus error %1 px, geometry %2 px").arg(measuredError).arg(truthError)));
}

void PupilSimulationTest::focusErrorIsLinearInDefocusWithTheGeometricSlope()
{
    const PupilSimulation sim({117.0, 20.0, 0.0});
    Exposure exposure;
    exposure.star = {131.7, 124.2};
    exposure.defocus = 1.0;
    const double slope = sim.geometricTruth(exposure).focusError;
    // The central half's centroid is 4 / (3 pi) off the centre, the quarters' as far along
    // each axis: the central spike moves that much per pixel of blur radius, the crossing
    // (1 + tan theta) times that the other way.
    const double expected = 4.0 / (3.0 * std::numbers::pi) * (2.0 + std::tan(20.0 * Degree));
    QCOMPARE_LT(std::abs(slope - expected), 1e-9);
    // Turned half round, the central spike's angle wraps into [0, 180) and its normal turns.
    const PupilSimulation turned({297.0, 20.0, 0.0});
    QCOMPARE_LT(std::abs(turned.geometricTruth(exposure).focusError + expected), 1e-9);

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double defocusValues[] = {-6.0, -3.0, 0.0, 3.0, 6.0};
    for (double defocus : defocusValues)
    {
        exposure.defocus = defocus;
        const double e =
            FocusErrorOf(MeasuredLines(sim.render(exposure), sim.spikeLines(exposure), defocus));
        sx += defocus;
        sy += e;
        sxx += defocus * defocus;
        sxy += defocus * e;
    }
    const double n = std::size(defocusValues);
    const double fittedSlope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - fittedSlope * sx) / n;
    qInfo("focus error per pixel of blur radius %.4f, geometry %.4f; zero at %.4f px", fittedSlope,
          slope, intercept);
    QVERIFY2(std::abs(fittedSlope / slope - 1.0) < 0.015,
             qPrintable(QString("slope %1, geometry %2").arg(fittedSlope).arg(slope)));
    QVERIFY2(std::abs(intercept) < 0.01, qPrintable(QString("zero at %1 px").arg(intercept)));
}

void PupilSimulationTest::starLandsWhereTheTiltPutsItWithAllItsLight()
{
    const PupilSimulation sim({58.0, 20.0, 0.0});
    Exposure exposure;
    exposure.star = {101.37, 150.81};
    exposure.starFlux = 1.0e6;
    const focus::FocusImage frame = sim.render(exposure);
    double sum = 0, mx = 0, my = 0, total = 0;
    for (int j = 0; j < frame.height; ++j)
        for (int i = 0; i < frame.width; ++i)
        {
            total += frame.at(i, j);
            if (std::hypot(i + 0.5 - exposure.star.x, j + 0.5 - exposure.star.y) > 6.0)
                continue;
            sum += frame.at(i, j);
            mx += frame.at(i, j) * (i + 0.5);
            my += frame.at(i, j) * (j + 0.5);
        }
    QCOMPARE_LT(std::hypot(mx / sum - exposure.star.x, my / sum - exposure.star.y), 0.02);
    // A few per cent of the light is in the spikes beyond the frame.
    QVERIFY2(total <= exposure.starFlux && total > 0.95 * exposure.starFlux,
             qPrintable(QString("%1 of the light in the frame").arg(total / exposure.starFlux)));
}

void PupilSimulationTest::cameraNoiseHasItsLevelAndFollowsTheSeed()
{
    const PupilSimulation sim({0.0, 20.0, 0.0}, {1.0, 1.75, 2, 256});
    Exposure exposure;
    exposure.width = exposure.height = 128;
    exposure.star = {64.0, 64.0};
    exposure.starFlux = 0.0;
    exposure.background = 1000.0;
    exposure.gain = 2.0;
    exposure.readNoise = 5.0;
    const focus::FocusImage frame = sim.render(exposure);
    double sum = 0, squares = 0;
    for (float v : frame.pixels)
    {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const double n = frame.pixels.size();
    const double mean = sum / n, sigma = std::sqrt(squares / n - mean * mean);
    QCOMPARE_LT(std::abs(mean - 1000.0), 0.5);
    QCOMPARE_LT(std::abs(sigma / std::sqrt(5.0 * 5.0 + 1000.0 / 2.0) - 1.0), 0.02);

    QCOMPARE(sim.render(exposure).pixels, frame.pixels);
    exposure.seed = 2;
    QVERIFY(sim.render(exposure).pixels != frame.pixels);
}

void PupilSimulationTest::frameLargerThanTheFocalPlaneIsRefused()
{
    const PupilSimulation sim({0.0, 20.0, 0.0}, {1.0, 1.75, 2, 256});
    Exposure exposure;
    exposure.width = 130; // 2 samples a pixel: 260 > 256
    exposure.height = 64;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sim.render(exposure));
}

QTEST_APPLESS_MAIN(PupilSimulationTest)
#include "tst_PupilSimulation.moc"
