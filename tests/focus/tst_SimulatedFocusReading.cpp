// The reader against frames simulated from the mask's pupil (wave optics, polychromatic, with
// camera noise), whose truth comes from geometric optics: the accuracy a user can expect on
// the pattern a real mask makes, rather than on an idealised drawing of it.
#include "focus/FocusReader.h"
#include "support/focus/GuideLineMask.h"
#include "support/focus/PupilSimulation.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using focustest::Exposure;
using focustest::FrameTruth;
using focustest::PupilSimulation;

namespace
{
struct Case
{
    double rotation;
    double theta;
    double obstruction;
    double focusError; // wanted, pixels; the defocus is worked out from the geometry
    double starFlux;
};

// Camera as a typical cooled CMOS at unity gain; the flux sets how clearly the spikes stand out.
constexpr double Bright = 3.0e7;
constexpr double Medium = 8.0e6;
constexpr double FullScale = 65535.0; // a 16-bit camera: the core of a focusing star saturates
constexpr double Faint = 2.0e6;

double AngleDifference(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * values.size()));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

struct Outcome
{
    std::vector<double> errors; // |reading - truth| of the focus error
    std::vector<double> floor;  // least standard deviation the noise allows
    double worstAngle = 0.0;    // of the central spike, degrees
    double weakestSnr = 1e9, strongestSnr = 0.0;
    QStringList failures;
};

Outcome ReadCases(const std::vector<Case> &cases, std::uint64_t seed)
{
    Outcome outcome;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> place(-30.0, 30.0);
    for (const Case &c : cases)
    {
        const PupilSimulation sim({c.rotation, c.theta, c.obstruction});
        Exposure exposure;
        exposure.star = {128.0 + place(random), 128.0 + place(random)};
        exposure.defocus = 1.0;
        exposure.defocus = c.focusError / sim.geometricTruth(exposure).focusError;
        exposure.starFlux = c.starFlux;
        exposure.background = 300.0;
        exposure.gain = 1.0;
        exposure.readNoise = 5.0;
        exposure.saturation = FullScale;
        exposure.seed = random();
        FrameTruth truth;
        double floor = 0.0;
        const focus::FocusReading reading = focus::ReadFocus(sim.render(exposure, &truth, &floor));
        outcome.floor.push_back(floor);
        outcome.weakestSnr = std::min(outcome.weakestSnr, truth.spikePeakSnr);
        outcome.strongestSnr = std::max(outcome.strongestSnr, truth.spikePeakSnr);
        const QString name = QString("rotation %1, theta %2, e %3, SNR %4")
                                 .arg(c.rotation)
                                 .arg(c.theta)
                                 .arg(truth.focusError, 0, 'f', 2)
                                 .arg(truth.spikePeakSnr, 0, 'f', 1);
        if (!reading.ok())
        {
            outcome.failures << name + ": " + QString::fromStdString(reading.message);
            continue;
        }
        outcome.errors.push_back(std::abs(reading.focusError - truth.focusError));
        outcome.worstAngle =
            std::max(outcome.worstAngle, AngleDifference(reading.phiCentral, truth.phiCentral));
        if (outcome.errors.back() > 0.1)
            qInfo("%s: read %.3f", qPrintable(name), reading.focusError);
    }
    return outcome;
}

// Every frame must give a reading; the message names those that did not and why.
void VerifyEveryFrameRead(const QStringList &failures, int frames)
{
    QVERIFY2(failures.isEmpty(), qPrintable(QString("%1 of %2 frames without a reading: %3")
                                                .arg(failures.size())
                                                .arg(frames)
                                                .arg(failures.join("; "))));
}

void Report(const char *what, const Outcome &o)
{
    // For errors of a normal spread sigma, the median absolute error is 0.674 sigma and the 90th
    // percentile 1.645 sigma.
    const double sigma = Percentile(o.floor, 0.5);
    qInfo("%s: %zu frames, weakest spike's SNR at 40 px from %.1f to %.1f", what, o.floor.size(),
          o.weakestSnr, o.strongestSnr);
    qInfo("%s: the noise's floor sigma %.4f px (median of frames, %.4f to %.4f): median %.4f px, "
          "p90 %.4f px",
          what, sigma, Percentile(o.floor, 0.0), Percentile(o.floor, 1.0), 0.674 * sigma,
          1.645 * sigma);
    if (o.errors.empty())
        return;
    qInfo("%s: %zu frames read, median %.4f px, p90 %.4f px, worst %.4f px, central angle within "
          "%.4f deg",
          what, o.errors.size(), Percentile(o.errors, 0.5), Percentile(o.errors, 0.9),
          Percentile(o.errors, 1.0), o.worstAngle);
}
} // namespace

class SimulatedFocusReadingTest : public QObject
{
    Q_OBJECT

  private slots:
    void clearSpikesNearFocus();
    void faintOrFarFromFocus();
    void focusRunCrossesZeroWithTheTruth();
    void starWithoutTheMaskGivesNoReading_data();
    void starWithoutTheMaskGivesNoReading();
    void readsUnderTheCentreLine();
};

// Spikes clearly visible (SNR >= 10 at 40 px), |e| <= 3: every rotation, theta 15, 20, 25,
// inside and outside focus, with and without a central obstruction.
void SimulatedFocusReadingTest::clearSpikesNearFocus()
{
    std::vector<Case> cases;
    const double thetas[] = {15.0, 20.0, 25.0};
    const double errors[] = {-2.9, -1.6, -0.7, -0.2, 0.0, 0.3, 0.9, 1.8, 2.5, 3.0};
    for (int k = 0; k < 20; ++k)
        cases.push_back({7.0 + 18.3 * k, thetas[k % 3], k % 4 == 3 ? 0.3 : 0.0, errors[k % 10],
                         k % 5 == 2 ? Medium : Bright});
    const Outcome o = ReadCases(cases, 11);
    Report("clear, |e| <= 3", o);
    QVERIFY(o.weakestSnr >= 10.0);
    VerifyEveryFrameRead(o.failures, static_cast<int>(cases.size()));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE_LE(Percentile(o.errors, 0.5), 0.02);
    QCOMPARE_LE(Percentile(o.errors, 0.9), 0.05);
    QCOMPARE_LE(o.worstAngle, 0.05);
}

// Spikes with SNR 3 to 10, or |e| beyond 3 px.
void SimulatedFocusReadingTest::faintOrFarFromFocus()
{
    std::vector<Case> cases;
    const double thetas[] = {15.0, 20.0, 25.0};
    for (int k = 0; k < 6; ++k)
        cases.push_back({23.0 + 57.1 * k, thetas[k % 3], k == 4 ? 0.3 : 0.0, -2.5 + k, Faint});
    const double far[] = {-7.0, -4.5, 3.6, 5.0, 8.0};
    for (int k = 0; k < 5; ++k)
        cases.push_back({41.0 + 66.6 * k, thetas[k % 3], 0.0, far[k], Bright});
    const Outcome o = ReadCases(cases, 12);
    Report("faint or far", o);
    VerifyEveryFrameRead(o.failures, static_cast<int>(cases.size()));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE_LE(Percentile(o.errors, 0.9), 0.3);
}

// The focuser stepped through focus with seeing: each frame's image wanders by a few tenths of
// a pixel and is blurred by a varying amount. The readings must lie on a line in the focuser
// position with the truth's slope and cross zero where the truth does.
void SimulatedFocusReadingTest::focusRunCrossesZeroWithTheTruth()
{
    const PupilSimulation sim({128.0, 20.0, 0.25});
    const double pixelsPerStep = 0.8, focusAt = 0.37; // blur radius per focuser step; best focus
    std::mt19937_64 random(5);
    std::normal_distribution<double> wander(0.0, 0.3);
    std::uniform_real_distribution<double> seeing(0.5, 1.2);
    double sx = 0, sy = 0, sxx = 0, sxy = 0, truthSlope = 0;
    std::vector<double> steps, readings;
    QStringList failures;
    for (int step = -5; step <= 5; ++step)
    {
        Exposure exposure;
        exposure.star = {121.4 + wander(random), 133.8 + wander(random)};
        exposure.defocus = pixelsPerStep * (step - focusAt);
        exposure.seeingSigma = seeing(random);
        exposure.background = 300.0;
        exposure.gain = 1.0;
        exposure.readNoise = 5.0;
        exposure.saturation = FullScale;
        exposure.seed = random();
        FrameTruth truth;
        const focus::FocusReading reading = focus::ReadFocus(sim.render(exposure, &truth));
        truthSlope = truth.focusError / (step - focusAt);
        if (!reading.ok())
        {
            failures
                << QString("step %1: %2").arg(step).arg(QString::fromStdString(reading.message));
            continue;
        }
        steps.push_back(step);
        readings.push_back(reading.focusError);
        sx += step;
        sy += reading.focusError;
        sxx += step * step;
        sxy += step * reading.focusError;
    }
    VerifyEveryFrameRead(failures, 11);
    if (QTest::currentTestFailed())
        return;
    const double n = steps.size();
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double worstResidual = 0.0;
    for (std::size_t i = 0; i < steps.size(); ++i)
        worstResidual =
            std::max(worstResidual, std::abs(readings[i] - (intercept + slope * steps[i])));
    // The fitted line's value where the truth is zero, in pixels of focus error.
    const double atTruthZero = intercept + slope * focusAt;
    qInfo("focus run: %zu of 11 frames read, slope %.4f px/step (truth %.4f), %.4f px at the "
          "truth's zero, worst residual %.4f px",
          steps.size(), slope, truthSlope, atTruthZero, worstResidual);
    QCOMPARE_LT(std::abs(slope / truthSlope - 1.0), 0.02);
    QCOMPARE_LE(std::abs(atTruthZero), 0.1);
    QCOMPARE_LE(worstResidual, 0.1);
}

void SimulatedFocusReadingTest::starWithoutTheMaskGivesNoReading_data()
{
    QTest::addColumn<double>("obstruction");
    QTest::addColumn<double>("defocus");
    QTest::newRow("in focus: Airy rings") << 0.0 << 0.0;
    QTest::newRow("out of focus: a ring of light") << 0.35 << 6.0;
}

// The bare aperture (slits open all the way across) makes the same star without any spikes.
void SimulatedFocusReadingTest::starWithoutTheMaskGivesNoReading()
{
    QFETCH(double, obstruction);
    QFETCH(double, defocus);
    const PupilSimulation sim({0.0, 20.0, obstruction, 10, 1.0});
    Exposure exposure;
    exposure.defocus = defocus;
    exposure.background = 300.0;
    exposure.gain = 1.0;
    exposure.readNoise = 5.0;
    const focus::FocusReading reading = focus::ReadFocus(sim.render(exposure));
    QVERIFY2(!reading.ok(), qPrintable(QString("read e = %1").arg(reading.focusError)));
}

// "Turn guide onto spike" with the star under the guide's centre: the centre line, 2 px wide
// and reaching 111 px either way as in the live square, lies along the central spike through
// the star, so it sits on the spike near focus and a part of e off it further out. Near focus
// every frame is read, about as well as without the line; further out a frame may be refused
// (its profile lopsided under the line), and a reading stays within three of its sigmas, which
// take in what the profile's slight lopsidedness does to a symmetric centre.
void SimulatedFocusReadingTest::readsUnderTheCentreLine()
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> place(-20.0, 20.0), turn(0.0, 360.0);
    const double errors[] = {0.0, 0.3, -0.5, 0.8, -1.0, 2.0, -3.0, 4.0, -6.0, 8.0};
    std::vector<double> nearMisses;
    int read = 0;
    for (int i = 0; i < int(std::size(errors)); ++i)
    {
        const PupilSimulation sim({turn(random), 15.0 + 5.0 * (i % 3), 0.0});
        Exposure exposure;
        exposure.star = {128.0 + place(random), 128.0 + place(random)};
        exposure.defocus = 1.0;
        exposure.defocus = errors[i] / sim.geometricTruth(exposure).focusError;
        exposure.starFlux = Medium;
        exposure.background = 300.0;
        exposure.gain = 1.0;
        exposure.readNoise = 5.0;
        exposure.saturation = FullScale;
        exposure.seeingSigma = i % 2 ? 0.8 : 0.0;
        exposure.seed = random();
        FrameTruth truth;
        focus::FocusImage frame = sim.render(exposure, &truth);
        focustest::GuideLine line;
        line.centre = truth.star;
        line.phi = truth.phiCentral;
        line.halfLength = 111.0;
        focustest::MaskGuideLine(frame, line);
        const focus::FocusReading reading = focus::ReadFocus(frame);
        if (!reading.ok())
        {
            qInfo("e %+.2f: %s", truth.focusError, reading.message.c_str());
            QVERIFY(std::abs(errors[i]) > 1.0);
            QCOMPARE(reading.status, focus::ReadingStatus::TooFaint);
            continue;
        }
        ++read;
        const double miss = reading.focusError - truth.focusError;
        qInfo("e %+.2f: miss %+.4f sigma %.4f", truth.focusError, miss, reading.focusErrorSigma);
        if (std::abs(errors[i]) <= 1.0)
            nearMisses.push_back(std::abs(miss));
        QVERIFY(std::abs(miss) <= 3.0 * reading.focusErrorSigma);
        QVERIFY(std::abs(miss) <= 0.3);
    }
    QCOMPARE_GE(read, 8);
    QCOMPARE_LE(Percentile(nearMisses, 0.9), 0.1);
}

QTEST_APPLESS_MAIN(SimulatedFocusReadingTest)
#include "tst_SimulatedFocusReading.moc"
