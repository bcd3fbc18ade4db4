// The simulated frames' truth comes from geometric optics, their pixels from wave optics;
// these tests show that the two agree, measuring the pixels by the plainest means: the
// intensity centroid across each spike.
#include "support/focus/PupilSimulation.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <stdexcept>

using focustest::Exposure;
using focustest::FocusErrorOf;
using focustest::FrameTruth;
using focustest::PupilSimulation;
using focustest::SpikeLine;

namespace
{
constexpr double Degree = std::numbers::pi / 180.0;

// The spikes as the pixels place them, 70 to 130 px out where the other spikes and the core
// are clear of the window.
std::array<SpikeLine, 3> MeasuredLines(const focus::FocusImage &frame,
                                       const std::array<SpikeLine, 3> &lines, double defocus,
                                       double *worstOffset = nullptr)
{
    return focustest::CentroidLines(frame, lines, defocus, 70.0, 0.0, worstOffset);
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
