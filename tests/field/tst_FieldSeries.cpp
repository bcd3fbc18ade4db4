/*
 * Checks how several frames of one field become a single map, and how that map becomes turns of a
 * tilt plate's screws. The tests of the series draw simulated frames, read their stars and fit
 * them together with or without focuser positions. The tests of the sensor scale and the screw
 * turns start from hand-made maps instead, so their expected values follow from plain arithmetic.
 * The quantities build on each other: px per focuser step gives the direction of the scale in um
 * per px, and the scale turns the map's tilt into heights at the screws. The plate's text option
 * is tested on its own.
 */
#include "field/FieldReader.h"
#include "field/FieldSeries.h"
#include "field/TiltPlate.h"
#include "simulator/StarField.h"

#include <QtTest>
#include <cmath>
#include <numbers>

namespace
{
// Every frame of a series shares this size and plane, so frames differ only by seed and by what a
// test changes afterwards. The plane runs from 0.3 - 0.6 + 0.24 = -0.06 px at corner (0, 0) to
// 1.14 px at corner (2400, 0).
simulator::StarFieldLayout Tilted(int seed)
{
    simulator::StarFieldLayout layout;
    layout.width = 2400;
    layout.height = 1600;
    layout.stars = 30;
    layout.plane = {0.3, 5e-4, -3e-4, 0.0};
    layout.seed = seed;
    return layout;
}

// Only the star readings and the position go into the series; the image is dropped. An empty
// position stands for a frame whose focuser position is unknown.
field::SeriesFrame FrameOf(const simulator::StarFieldLayout &layout, std::optional<double> position)
{
    const simulator::StarField f = simulator::MakeStarField(layout);
    return {field::ReadField(f.image).stars, position};
}

// A map with exactly these tilts and a small, known covariance.
field::FieldMap MapWithTilt(double tx, double ty)
{
    field::FieldMap map;
    map.fitted = true;
    map.width = 3000;
    map.height = 2000;
    // The order is centre, tilt along x, tilt along y, and the covariance below is the matching 3
    // x 3 matrix row by row. Its diagonal gives a sigma of 0.01 px for the centre and 1e-6 px per
    // px for each tilt.
    map.coefficients = {0.0, tx, ty};
    map.covariance = {1e-4, 0, 0, 0, 1e-12, 0, 0, 0, 1e-12};
    return map;
}
} // namespace

class FieldSeriesTest : public QObject
{
    Q_OBJECT

  private slots:
    void twoPositionsGiveTheStepAndTheMapAtTheFirst();
    void withoutPositionsTheFramesAreAveraged();
    void seeingShiftsWidenTheStepsSigma();
    void sensorScaleSign_data();
    void sensorScaleSign();
    void screwsSquareTheSensor_data();
    void screwsSquareTheSensor();
    void tiltPlateOption_data();
    void tiltPlateOption();
};

void FieldSeriesTest::twoPositionsGiveTheStepAndTheMapAtTheFirst()
{
    constexpr double PxPerStep = -0.004;
    simulator::StarFieldLayout first = Tilted(41), second = Tilted(42);
    // 150 steps at -0.004 px move the whole second frame by -0.6 px and leave its tilts unchanged.
    second.shiftPx = PxPerStep * 150.0;
    const field::SeriesMap series = field::FitSeries(
        {FrameOf(first, 2000.0), FrameOf(second, 2150.0)}, first.width, first.height);
    QVERIFY2(series.map.fitted, series.map.message.c_str());
    QVERIFY(series.map.steps);
    QVERIFY(series.message.empty());
    const field::MapValue s = series.map.pxPerStep();
    QVERIFY2(std::abs(s.focusError - PxPerStep) <= 3.0 * s.sigma,
             qPrintable(QString("%1 +- %2").arg(s.focusError).arg(s.sigma)));
    // The sigma must stay below 0.0004 px per step, or the check above could pass on a step that
    // was hardly measured.
    QVERIFY(s.sigma < 0.1 * std::abs(PxPerStep));
    const auto corners = series.map.corners();
    const double xs[4] = {0, double(first.width), 0, double(first.width)};
    const double ys[4] = {0, 0, double(first.height), double(first.height)};
    for (int i = 0; i < 4; ++i)
    {
        // The truth is the first frame's plane without any shift, because the map stands for
        // position 2000. A map placed midway between the two positions would be 0.3 px off.
        const double truth = first.plane.at(xs[i], ys[i], first.width, first.height);
        QVERIFY(std::abs(corners[i].focusError - truth) <= 3.0 * corners[i].sigma + 0.02);
    }
}

// Without positions a change of focus cannot be tied to steps, so the fit still succeeds but has
// no step term and says why in its message.
void FieldSeriesTest::withoutPositionsTheFramesAreAveraged()
{
    const simulator::StarFieldLayout layout = Tilted(43);
    const field::SeriesFrame one = FrameOf(layout, std::nullopt);
    const field::SeriesMap single = field::FitSeries({one}, layout.width, layout.height);
    const field::SeriesMap two =
        field::FitSeries({one, FrameOf(Tilted(44), std::nullopt)}, layout.width, layout.height);
    QVERIFY(two.map.fitted && !two.map.steps);
    QVERIFY(two.message.find("FOCPOS") != std::string::npos);
    // The same first frame is in both fits, so the smaller sigma comes from the second frame
    // alone.
    QVERIFY(two.map.centre().sigma < single.map.centre().sigma);
    std::string why;
    // Both sizes are given, 4 um per px and 2 um per step, yet the scale is refused: its sign
    // comes from the px per step, which this map lacks.
    QVERIFY(!field::SensorScaleFrom(two.map, 4.0, 2.0, false, why));
    QVERIFY(!why.empty());
}

// The seeing shifts each frame's errors alike; with two frames at each position the frames'
// scatter shows it, and the px per step and the backfocus carry it in their sigmas.
void FieldSeriesTest::seeingShiftsWidenTheStepsSigma()
{
    constexpr double PxPerStep = -0.004;
    // Each position comes twice, since only repeats at one position separate the seeing's scatter
    // from the focuser's move.
    const double positions[4] = {2000.0, 2150.0, 2000.0, 2150.0};
    // The mean shift is 0.045 px at position 2000 and -0.03 px at 2150. That difference of -0.075
    // px over 150 steps bends the slope by about -0.0005, from -0.004 to -0.0045, which the sigma
    // has to cover.
    const double seeing[4] = {0.03, -0.07, 0.06, 0.01}; // px, as drawn at 0.05 rms
    std::vector<field::SeriesFrame> calm, shaken;
    for (int k = 0; k < 4; ++k)
    {
        simulator::StarFieldLayout layout = Tilted(41);
        // The layout seed stays at 41 and only the noise changes from frame to frame.
        layout.noiseSeed = 100 + k;
        layout.shiftPx = PxPerStep * (positions[k] - positions[0]);
        calm.push_back(FrameOf(layout, positions[k]));
        // The seeing is added after the calm frame has been taken, so each pair differs by this
        // shift alone.
        layout.shiftPx += seeing[k];
        shaken.push_back(FrameOf(layout, positions[k]));
    }
    const simulator::StarFieldLayout layout = Tilted(41);
    const field::FieldMap still = field::FitSeries(calm, layout.width, layout.height).map;
    const field::FieldMap moved = field::FitSeries(shaken, layout.width, layout.height).map;
    QVERIFY(still.fitted && moved.fitted && moved.steps);
    const field::MapValue s = moved.pxPerStep();
    QVERIFY2(std::abs(s.focusError - PxPerStep) <= 3.0 * s.sigma,
             qPrintable(QString("%1 +- %2").arg(s.focusError).arg(s.sigma)));
    QVERIFY(s.sigma > 3.0 * still.pxPerStep().sigma);
    // The seeing's mean shift stays in the backfocus, within its widened sigma.
    const double meanShift = (seeing[0] + seeing[1] + seeing[2] + seeing[3]) / 4.0;
    const field::MapValue c = moved.centre();
    QVERIFY(std::abs(c.focusError - (layout.plane.centre + meanShift)) <= 3.0 * c.sigma + 0.02);
    // The mean shift is 0.0075 px, so the check above expects 0.3075. This one compares with the
    // undisturbed 0.3 and has no fixed allowance, so the widened sigma alone must cover the error.
    QVERIFY(std::abs(c.focusError - layout.plane.centre) <= 3.0 * c.sigma);
}

void FieldSeriesTest::sensorScaleSign_data()
{
    QTest::addColumn<double>("pxPerStep");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("optics");
    QTest::addColumn<double>("expected"); // um beyond focus per px of e
    // e grows as the sensor moves away: e > 0 is beyond focus.
    QTest::newRow("grows, optics") << 0.01 << false << true << 4.0;
    QTest::newRow("falls, optics") << -0.01 << false << true << -4.0;
    QTest::newRow("grows, reversed focuser") << 0.01 << true << true << -4.0;
    // 2 um a step, 0.01 px a step: 200 um a px.
    QTest::newRow("grows, step size") << 0.01 << false << false << 200.0;
    // 2 um divided by -0.01 px is -200 um per px, and the reversed focuser turns the sign back to
    // positive.
    QTest::newRow("falls, step size, reversed") << -0.01 << true << false << 200.0;
}

void FieldSeriesTest::sensorScaleSign()
{
    QFETCH(double, pxPerStep);
    QFETCH(bool, reversed);
    QFETCH(bool, optics);
    QFETCH(double, expected);
    field::FieldMap map = MapWithTilt(0, 0);
    // The flag, the fourth coefficient and the 4 x 4 covariance belong together. Element 15 is the
    // step's variance: 1e-8 is a sigma of 1e-4, a hundredth of the step.
    map.steps = true;
    map.coefficients.push_back(pxPerStep);
    map.covariance = std::vector<double>(16, 0.0);
    map.covariance[15] = 1e-8;
    std::string why;
    const auto scale =
        field::SensorScaleFrom(map, optics ? std::optional(4.0) : std::nullopt, 2.0, reversed, why);
    QVERIFY2(scale, why.c_str());
    QCOMPARE(scale->micronsPerPx, expected);
    map.covariance[15] = 1.0; // a move lost in its sigma tells nothing
    // A sigma of 1 against a step of 0.01 leaves the sign unknown, so the scale is refused even
    // though the optics would give its size.
    QVERIFY(!field::SensorScaleFrom(map, 4.0, 2.0, reversed, why));
}

void FieldSeriesTest::screwsSquareTheSensor_data()
{
    QTest::addColumn<double>("tx");
    QTest::addColumn<double>("ty");
    // The screws of each row are evenly spaced, and the sums in the test rely on that.
    QTest::addColumn<QList<double>>("angles");
    QTest::newRow("three screws, tilt along x") << 1e-4 << 0.0 << QList<double>{0, 120, 240};
    QTest::newRow("three screws, tilt both ways") << -2e-4 << 1.5e-4 << QList<double>{90, 210, 330};
    QTest::newRow("four screws") << 1e-4 << -1e-4 << QList<double>{45, 135, 225, 315};
}

// After the turns the plate's plane through the screws cancels the sensor's tilt everywhere,
// the centre stays, and the screw on the side beyond focus moves towards the telescope.
void FieldSeriesTest::screwsSquareTheSensor()
{
    QFETCH(double, tx);
    QFETCH(double, ty);
    QFETCH(QList<double>, angles);
    const field::TiltPlate plate{25.0, 0.5, {angles.begin(), angles.end()}};
    const field::SensorScale scale{4.0, 0.0};
    // Worked for a tilt of 1e-4: times 4 um per px and 1000 / 3.76 pixels per mm it is 0.106 um
    // per mm, or 2.66 um at a screw 25 mm out at angle 0. One turn moves 500 um, so that screw
    // needs about 0.0053 of a turn.
    constexpr double PixelMicrons = 3.76;
    const std::vector<field::ScrewTurn> turns =
        field::ScrewTurns(plate, MapWithTilt(tx, ty), scale, PixelMicrons);
    QCOMPARE(turns.size(), std::size_t(angles.size()));
    // The plate's move as a plane z = a + b X + c Y (um, X and Y in mm) through the screws.
    double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, sz = 0;
    for (const field::ScrewTurn &t : turns)
    {
        const double a = t.angleDeg * std::numbers::pi / 180.0;
        const double x = plate.radiusMm * std::cos(a), y = plate.radiusMm * std::sin(a);
        const double z = -t.turns * plate.pitchMm * 1000.0; // towards the telescope lowers z
        sxx += x * x, sxy += x * y, syy += y * y, sxz += x * z, syz += y * z, sz += z;
        // The map's tilt sigma of 1e-6 alone comes to about 5e-5 of a turn, well under this limit.
        QVERIFY(t.sigmaTurns > 0 && t.sigmaTurns < 1e-3);
        const double heightThere = scale.micronsPerPx * (tx * std::cos(a) + ty * std::sin(a)) *
                                   plate.radiusMm * 1000.0 / PixelMicrons;
        // Zero is allowed because the four-screw row has screws at 45 and 225 degrees on the
        // tilt's level line, where height and turn both vanish.
        QVERIFY(heightThere * t.turns >= 0.0);
    }
    QVERIFY(std::abs(sz) < 1e-9); // the centre stays
    // Least squares for the two slopes only. Leaving out the sums of x and y is right because they
    // are zero for evenly spaced screws; an uneven row would need the full three-term fit.
    const double det = sxx * syy - sxy * sxy;
    const double b = (sxz * syy - syz * sxy) / det, c = (syz * sxx - sxz * sxy) / det;
    // The sensor's own tilt in um per mm; the plate's move must be its opposite.
    const double perMm = scale.micronsPerPx * 1000.0 / PixelMicrons;
    QVERIFY(std::abs(b + tx * perMm) < 1e-9);
    QVERIFY(std::abs(c + ty * perMm) < 1e-9);
}

void FieldSeriesTest::tiltPlateOption_data()
{
    // The text is radius, pitch and angles parted by colons, with three or four angles separated
    // by commas.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("good");
    QTest::newRow("three") << "30:0.5:90,210,330" << true;
    QTest::newRow("four") << "30:0.7:0,90,180,270" << true;
    QTest::newRow("two angles") << "30:0.5:0,180" << false;
    QTest::newRow("five angles") << "30:0.5:0,72,144,216,288" << false;
    QTest::newRow("no pitch") << "30::0,120,240" << false;
    QTest::newRow("negative radius") << "-30:0.5:0,120,240" << false;
    QTest::newRow("words") << "thirty:0.5:0,120,240" << false;
    QTest::newRow("trailing comma") << "30:0.5:0,120,240," << false;
    // Common number parsers accept "nan" as a value, so this row needs a check of its own beyond a
    // failed conversion.
    QTest::newRow("not a number") << "30:0.5:0,nan,240" << false;
    QTest::newRow("empty") << "" << false;
}

void FieldSeriesTest::tiltPlateOption()
{
    QFETCH(QString, text);
    QFETCH(bool, good);
    std::string problem;
    const auto plate = field::ParseTiltPlate(text.toStdString(), problem);
    QCOMPARE(plate.has_value(), good);
    // The problem text is empty exactly when a plate is returned, so callers may go by either.
    QCOMPARE(problem.empty(), good);
}

QTEST_APPLESS_MAIN(FieldSeriesTest)
#include "tst_FieldSeries.moc"
