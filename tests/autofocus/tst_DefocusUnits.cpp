// Focus in the units the user thinks in: e turned into micrometres of defocus at the focal
// plane by the factor derived from the mask's geometry, checked against frames computed from
// the mask's pupil by wave optics at known physical defocus and read by the real reader.
#include "autofocus/DefocusUnits.h"
#include "focus/FocusReader.h"
#include "support/focus/PupilSimulation.h"

#include <QTest>
#include <cmath>

using autofocus::Defocus;
using autofocus::DefocusUnits;
using autofocus::OpticsScale;

Q_DECLARE_METATYPE(Defocus::Verdict)

class DefocusUnitsTest : public QObject
{
    Q_OBJECT

  private slots:
    void readingOfASimulatedFrameGivesItsPhysicalDefocus_data();
    void readingOfASimulatedFrameGivesItsPhysicalDefocus();
    void verdictAgainstTheCriticalFocusZone_data();
    void verdictAgainstTheCriticalFocusZone();
    void scaleComesFromTheOptionsOrTheFrame();
};

void DefocusUnitsTest::readingOfASimulatedFrameGivesItsPhysicalDefocus_data()
{
    QTest::addColumn<double>("focalRatio");
    QTest::addColumn<double>("pixelMicrons");
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("obstruction");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("defocusMicrons");

    QTest::newRow("f/8, 3.2 um, 150 um inside") << 8.0 << 3.2 << 20.0 << 0.0 << 33.0 << -150.0;
    QTest::newRow("f/8, 3.2 um, 250 um outside") << 8.0 << 3.2 << 20.0 << 0.0 << 118.0 << 250.0;
    QTest::newRow("f/8, 3.2 um, 60 um, theta 15") << 8.0 << 3.2 << 15.0 << 0.0 << 300.0 << 60.0;
    QTest::newRow("f/8, 3.2 um, theta 25, obstructed")
        << 8.0 << 3.2 << 25.0 << 0.3 << 200.0 << -200.0;
    QTest::newRow("f/12, 3.2 um, 400 um outside") << 12.0 << 3.2 << 20.0 << 0.0 << 71.0 << 400.0;
    QTest::newRow("f/5, 2.0 um, 90 um inside") << 5.0 << 2.0 << 20.0 << 0.0 << 251.0 << -90.0;
}

void DefocusUnitsTest::readingOfASimulatedFrameGivesItsPhysicalDefocus()
{
    QFETCH(double, focalRatio);
    QFETCH(double, pixelMicrons);
    QFETCH(double, theta);
    QFETCH(double, obstruction);
    QFETCH(double, rotation);
    QFETCH(double, defocusMicrons);

    // The simulation's unit of length in the focal plane is the pixel, its wavelengths are
    // given as lambda N / pixel; 400 to 700 nm through this telescope.
    focustest::Telescope telescope;
    telescope.shortestScale = 0.40 * focalRatio / pixelMicrons;
    telescope.longestScale = 0.70 * focalRatio / pixelMicrons;
    const focustest::PupilSimulation simulation({rotation, theta, obstruction}, telescope);
    // A longitudinal defocus delta turns the wavefront by pi delta u^2 / (4 lambda N^2) at
    // pupil radius u: a ray through u lands delta u / (2 N) off the star.
    focustest::Exposure exposure;
    exposure.defocus = defocusMicrons / (2.0 * focalRatio * pixelMicrons);
    exposure.starFlux = 3.0e7;
    exposure.background = 300.0;
    exposure.gain = 1.0;
    exposure.readNoise = 5.0;
    exposure.saturation = 65535.0;
    exposure.seed = static_cast<std::uint64_t>(std::abs(defocusMicrons)) + 7;
    const focus::FocusReading reading = focus::ReadFocus(simulation.render(exposure));
    QVERIFY2(reading.ok(), reading.message.c_str());

    OpticsScale scale;
    scale.pixelSizeMicrons = pixelMicrons;
    scale.focalRatio = focalRatio;
    scale.obstruction = obstruction;
    const Defocus defocus =
        DefocusUnits(scale).convert(reading.focusError, reading.focusErrorSigma, reading.theta);
    // The reader's own miss on these frames grows with |e| (up to about 2 % of it) and is
    // about 0.03 px near focus; the derivation must not add to that.
    const double micronsPerPixel = DefocusUnits(scale).micronsPerPixel(reading.theta);
    const double allowed =
        0.03 * std::abs(defocusMicrons) + 0.05 * micronsPerPixel + 3.0 * defocus.sigmaMicrons;
    qInfo("%s: %.1f um read as %.1f +- %.1f um (%.2f um per px of e, e %.3f px)",
          QTest::currentDataTag(), defocusMicrons, defocus.microns, defocus.sigmaMicrons,
          micronsPerPixel, reading.focusError);
    QVERIFY2(std::abs(std::abs(defocus.microns) - std::abs(defocusMicrons)) <= allowed,
             qPrintable(QString("read %1 um, allowed miss %2").arg(defocus.microns).arg(allowed)));
}

void DefocusUnitsTest::verdictAgainstTheCriticalFocusZone_data()
{
    QTest::addColumn<double>("focusError");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<Defocus::Verdict>("verdict");
    // f/8 on 3.2 um pixels, theta 20: the zone is 171.8 um deep, 85.9 um either side,
    // and one pixel of e is 51.03 um: the zone's edge is at e = 1.683 px.
    QTest::newRow("at focus") << 0.0 << 0.02 << Defocus::Verdict::InFocus;
    QTest::newRow("inside the zone") << -1.5 << 0.05 << Defocus::Verdict::InFocus;
    QTest::newRow("at the edge, uncertain") << 1.65 << 0.05 << Defocus::Verdict::CannotTell;
    QTest::newRow("beyond the edge") << -1.9 << 0.05 << Defocus::Verdict::OutOfFocus;
    QTest::newRow("near focus but too uncertain") << 0.3 << 0.8 << Defocus::Verdict::CannotTell;
}

void DefocusUnitsTest::verdictAgainstTheCriticalFocusZone()
{
    QFETCH(double, focusError);
    QFETCH(double, sigma);
    QFETCH(Defocus::Verdict, verdict);
    OpticsScale scale;
    scale.pixelSizeMicrons = 3.2;
    scale.focalRatio = 8.0;
    const Defocus defocus = DefocusUnits(scale).convert(focusError, sigma, 20.0);
    QVERIFY(std::abs(defocus.criticalZoneMicrons - 4.88 * 0.55 * 64.0) < 1e-9);
    QVERIFY(std::abs(defocus.microns / focusError - 51.03) < 0.01 || focusError == 0.0);
    QCOMPARE(defocus.verdict, verdict);
}

void DefocusUnitsTest::scaleComesFromTheOptionsOrTheFrame()
{
    focus::FrameOptics header;
    header.pixelSizeMicrons = 3.76;
    header.focalLengthMillimetres = 800.0;
    header.apertureMillimetres = 200.0;
    const auto fromHeader = autofocus::OpticsScaleFrom(header, std::nullopt, std::nullopt);
    QVERIFY(fromHeader);
    QCOMPARE(fromHeader->pixelSizeMicrons, 3.76);
    QCOMPARE(fromHeader->focalRatio, 4.0);
    const auto fromOptions = autofocus::OpticsScaleFrom(header, 2.4, 7.0, 0.656);
    QVERIFY(fromOptions);
    QCOMPARE(fromOptions->pixelSizeMicrons, 2.4);
    QCOMPARE(fromOptions->focalRatio, 7.0);
    QCOMPARE(fromOptions->wavelengthMicrons, 0.656);
    focus::FrameOptics noAperture = header;
    noAperture.apertureMillimetres.reset();
    QVERIFY(!autofocus::OpticsScaleFrom(noAperture, std::nullopt, std::nullopt));
    QVERIFY(!autofocus::OpticsScaleFrom({}, 3.76, std::nullopt));
}

QTEST_GUILESS_MAIN(DefocusUnitsTest)
#include "tst_DefocusUnits.moc"
