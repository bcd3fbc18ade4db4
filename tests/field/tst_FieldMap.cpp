/*
 * Checks the path from star image to fitted focus map against simulated frames whose focus errors
 * are known beforehand. A layout sets the plane of errors, the star counts and the seed; the
 * simulator draws the image, the reader measures its stars, and the fit turns the readings into a
 * map that is held against the layout. MapOf runs that whole chain, while the tests that need a
 * special image build or alter it first and call the reader and the fit themselves. Functions
 * ending in _data supply rows to the test they are named after, so column names and types must
 * match its QFETCH lines.
 */
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "simulator/StarField.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace
{
// Keeps the drawn truth beside what was measured from it, so a test can trace a single reading
// back to its star and not just judge the finished map.
struct Mapped
{
    simulator::StarField field;
    field::FieldReading reading;
    field::FieldMap map;
};

Mapped MapOf(const simulator::StarFieldLayout &layout)
{
    // The reading and the map start empty and are filled in order, because the fit needs the stars
    // that the reader finds in this image.
    Mapped m{simulator::MakeStarField(layout), {}, {}};
    m.reading = field::ReadField(m.field.image);
    m.map = field::FitFieldMap(m.reading.stars, layout.width, layout.height);
    return m;
}

// The shift is one offset for the whole frame, so it adds to the plane equally at every point and
// leaves the tilts alone.
double TruthAt(const simulator::StarFieldLayout &layout, double x, double y)
{
    return layout.plane.at(x, y, layout.width, layout.height) + layout.shiftPx;
}
} // namespace

class FieldMapTest : public QObject
{
    Q_OBJECT

  private slots:
    void cornersMatchTheTruth_data();
    void cornersMatchTheTruth();
    void flatSensorShowsNoTilt();
    void everyStarReadIsWithinItsSigma_data();
    void everyStarReadIsWithinItsSigma();
    void curvatureFittedOnlyWhenPresent();
    void comaPatternWarned();
    void noMapWithoutEnoughOfTheFrame_data();
    void noMapWithoutEnoughOfTheFrame();
    void hostileFrames_data();
    void hostileFrames();
    void setAsidePixelsAreLeftOut();
};

void FieldMapTest::cornersMatchTheTruth_data()
{
    // The centre is in px of focus error and the tilts in px of error per image pixel. In the
    // first row, corner (0, 0) lies 1504 and 1004 pixels from the centre, so its error is 0.3 -
    // 0.6016 + 0.3012, about zero, while corner (3008, 0) has 0.3 + 0.6016 + 0.3012 = 1.2028.
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("tiltX");
    QTest::addColumn<double>("tiltY");
    QTest::addColumn<double>("phi");
    QTest::addColumn<int>("seed");
    QTest::newRow("tilted both ways") << 0.3 << 4e-4 << -3e-4 << 30.0 << 1;
    QTest::newRow("behind focus, across x") << -1.2 << -6e-4 << 0.0 << 75.0 << 2;
    // A line at 1 degree lies next to one at 179, so angle arithmetic that ignores the wrap at 180
    // would go wrong on this row.
    QTest::newRow("spikes near 0/180") << 0.5 << 2e-4 << 5e-4 << 1.0 << 3;
    // With a zero centre the error changes sign across the frame, from about -0.75 px at corner
    // (0, 0) to +0.75 px at the opposite one.
    QTest::newRow("steep central spike") << 0.0 << 3e-4 << 3e-4 << 118.0 << 4;
}

// From one 3008 x 2008 frame of 40 stars: each corner within 3 sigma + 0.02 px, sigma <= 0.06.
void FieldMapTest::cornersMatchTheTruth()
{
    QFETCH(double, centre);
    QFETCH(double, tiltX);
    QFETCH(double, tiltY);
    QFETCH(double, phi);
    QFETCH(int, seed);
    simulator::StarFieldLayout layout;
    layout.plane = {centre, tiltX, tiltY, 0.0};
    layout.phiCentral = phi;
    layout.seed = seed;
    const Mapped m = MapOf(layout);
    // A failed check leaves the test function at once, so the corners below are read only from a
    // fitted map.
    QVERIFY2(m.map.fitted, m.map.message.c_str());
    QVERIFY(m.map.starsUsed >= 30);
    // The corners run (0, 0), (width, 0), (0, height), (width, height); xs and ys must keep the
    // order that corners() returns.
    const double xs[4] = {0, double(layout.width), 0, double(layout.width)};
    const double ys[4] = {0, 0, double(layout.height), double(layout.height)};
    const auto corners = m.map.corners();
    for (int i = 0; i < 4; ++i)
    {
        const double truth = TruthAt(layout, xs[i], ys[i]);
        // The cap on sigma gives the next check its force: without it a very uncertain map would
        // pass. At the cap the widest error let through is 3 * 0.06 + 0.02 = 0.20 px.
        QVERIFY2(corners[i].sigma <= 0.06, qPrintable(QString::number(corners[i].sigma)));
        QVERIFY2(std::abs(corners[i].focusError - truth) <= 3.0 * corners[i].sigma + 0.02,
                 qPrintable(QString("corner %1: %2 +- %3, truth %4")
                                .arg(i)
                                .arg(corners[i].focusError)
                                .arg(corners[i].sigma)
                                .arg(truth)));
    }
    const field::MapValue c = m.map.centre();
    QVERIFY(std::abs(c.focusError - centre) <= 3.0 * c.sigma + 0.02);
}

// A level sensor must not be reported as tilted. Six seeds are tried, since a single lucky frame
// would prove little.
void FieldMapTest::flatSensorShowsNoTilt()
{
    for (int seed = 11; seed <= 16; ++seed)
    {
        simulator::StarFieldLayout layout;
        // The plane is constant but not zero, so an offset leaking into the slopes would show as a
        // tilt.
        layout.plane = {0.4, 0.0, 0.0, 0.0};
        layout.seed = seed;
        const Mapped m = MapOf(layout);
        QVERIFY2(m.map.fitted, m.map.message.c_str());
        // Coefficient 0 is the centre, 1 and 2 are the tilts along x and y. They get no fixed
        // allowance as the corners do: 0.02 would swamp slopes of a few 1e-4.
        for (std::size_t i : {1u, 2u})
        {
            const field::MapValue t = m.map.coefficient(i);
            QVERIFY2(std::abs(t.focusError) <= 3.0 * t.sigma,
                     qPrintable(QString("seed %1 tilt %2: %3 +- %4")
                                    .arg(seed)
                                    .arg(i)
                                    .arg(t.focusError)
                                    .arg(t.sigma)));
        }
    }
}

void FieldMapTest::everyStarReadIsWithinItsSigma_data()
{
    // Each row but the last adds one kind of trouble alone, so a failure points to its cause; the
    // last row mixes them all.
    QTest::addColumn<int>("faint");
    QTest::addColumn<int>("blends");
    QTest::addColumn<int>("crowded");
    QTest::addColumn<int>("saturated");
    QTest::addColumn<bool>("trail");
    QTest::newRow("faint stars") << 15 << 0 << 0 << 0 << false;
    QTest::newRow("blends") << 0 << 6 << 0 << 0 << false;
    QTest::newRow("crowded pairs") << 0 << 0 << 8 << 0 << false;
    QTest::newRow("saturated cores") << 0 << 0 << 0 << 4 << false;
    QTest::newRow("satellite trail") << 0 << 0 << 0 << 0 << true;
    QTest::newRow("all at once") << 10 << 4 << 5 << 4 << true;
}

// A star's number is never beyond its sigma: each star read is a true star, its pull on the
// truth small, and the pulls spread as sigmas promise.
void FieldMapTest::everyStarReadIsWithinItsSigma()
{
    QFETCH(int, faint);
    QFETCH(int, blends);
    QFETCH(int, crowded);
    QFETCH(int, saturated);
    QFETCH(bool, trail);
    // Both counts run over all three seeds, because one frame has too few stars to judge how the
    // pulls spread.
    int read = 0, beyond3 = 0;
    for (int seed = 21; seed <= 23; ++seed)
    {
        simulator::StarFieldLayout layout;
        layout.width = 2000;
        layout.height = 1400;
        layout.stars = 20;
        layout.plane = {0.2, 5e-4, -4e-4, 0.0};
        layout.faintStars = faint;
        layout.blends = blends;
        layout.crowdedPairs = crowded;
        layout.saturatedStars = saturated;
        layout.trail = trail;
        layout.seed = seed;
        const Mapped m = MapOf(layout);
        for (const field::StarReading &s : m.reading.stars)
        {
            // Declining a star is allowed; only a number that was actually given has to be right.
            if (!s.read)
                continue;
            // The search stops 3 px from the reading, and a null result fails the row before the
            // pointer is used below.
            const simulator::StarTruth *t = simulator::NearestStar(m.field, s.star, 3.0);
            QVERIFY2(
                t, qPrintable(
                       QString("a reading at %1,%2 where no star is").arg(s.star.x).arg(s.star.y)));
            // The pull is the error counted in the reading's own sigmas: 0.25 read for a true 0.20
            // with sigma 0.02 gives 2.5. A zero sigma gives an infinite or NaN pull, which is not
            // below 5 and so fails as well.
            const double pull = (s.focusError - t->focusError) / s.focusErrorSigma;
            QVERIFY2(std::abs(pull) < 5.0, qPrintable(QString("star at %1,%2: %3 +- %4, truth %5")
                                                          .arg(s.star.x)
                                                          .arg(s.star.y)
                                                          .arg(s.focusError)
                                                          .arg(s.focusErrorSigma)
                                                          .arg(t->focusError)));
            ++read;
            beyond3 += std::abs(pull) > 3.0;
        }
    }
    // The three frames ask for 20 stars each, and this floor of 40 keeps the test from passing by
    // reading hardly anything.
    QVERIFY(read >= 40);
    // One reading in twenty may lie beyond 3 sigma, rounded down: 2 of 40, 3 of 60.
    QVERIFY2(beyond3 <= std::max(1, read / 20),
             qPrintable(QString("%1 of %2 beyond 3 sigma").arg(beyond3).arg(read)));
}

// Fits the same layout with and without curvature, so the extra term must appear when the field
// bends and stay out when it does not.
void FieldMapTest::curvatureFittedOnlyWhenPresent()
{
    simulator::StarFieldLayout layout;
    layout.stars = 60;
    layout.plane = {0.1, 2e-4, 1e-4, 0.5};
    layout.seed = 31;
    const Mapped curved = MapOf(layout);
    QVERIFY2(curved.map.fitted, curved.map.message.c_str());
    QVERIFY(curved.map.curvatureFitted());
    // Index 3 follows the centre and the two tilts. It is read only after curvatureFitted() has
    // held, since otherwise the map has no curvature term to give.
    const field::MapValue k = curved.map.coefficient(3);
    QVERIFY2(std::abs(k.focusError - 0.5) <= 3.0 * k.sigma + 0.02,
             qPrintable(QString("%1 +- %2").arg(k.focusError).arg(k.sigma)));

    layout.plane.curvature = 0.0;
    const Mapped flat = MapOf(layout);
    QVERIFY(flat.map.fitted);
    QVERIFY(!flat.map.curvatureFitted());
}

// A field pattern that no tilt makes is told; plain tilted planes are not, over several seeds.
void FieldMapTest::comaPatternWarned()
{
    simulator::StarFieldLayout layout;
    // The fifth value is the coma strength, 0.25 px, laid over an ordinary tilt; the fourth, the
    // curvature, stays zero.
    layout.plane = {0.1, 3e-4, -2e-4, 0.0, 0.25};
    layout.seed = 61;
    const Mapped coma = MapOf(layout);
    QVERIFY(coma.map.fitted);
    QVERIFY(coma.map.comaWarning);
    QVERIFY(std::abs(coma.map.comaPattern->focusError - 0.25) <=
            3 * coma.map.comaPattern->sigma + 0.02);
    // The tilts stay as they were and only the coma goes, so a warning here would mean that plain
    // tilt is mistaken for it.
    for (int seed = 62; seed <= 65; ++seed)
    {
        layout.plane.coma = 0.0;
        layout.seed = seed;
        const Mapped plain = MapOf(layout);
        QVERIFY(plain.map.fitted);
        QVERIFY2(!plain.map.comaWarning, qPrintable(QString("seed %1: %2 +- %3")
                                                        .arg(seed)
                                                        .arg(plain.map.comaPattern->focusError)
                                                        .arg(plain.map.comaPattern->sigma)));
    }
}

void FieldMapTest::noMapWithoutEnoughOfTheFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stars");
    // The reason is a fragment looked for in the map's message, so rewording that message means
    // changing these rows too.
    QTest::addColumn<QString>("reason");
    QTest::newRow("three stars") << 3008 << 2008 << 3 << "too few stars";
    QTest::newRow("no star") << 3008 << 2008 << 0 << "too few stars";
}

// Three stars would just fix a plane's three coefficients and leave none over to test them, so the
// fit has to refuse.
void FieldMapTest::noMapWithoutEnoughOfTheFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stars);
    QFETCH(QString, reason);
    simulator::StarFieldLayout layout;
    layout.width = width;
    layout.height = height;
    layout.stars = stars;
    const Mapped m = MapOf(layout);
    QVERIFY(!m.map.fitted);
    QVERIFY2(QString::fromStdString(m.map.message).contains(reason), m.map.message.c_str());
}

void FieldMapTest::hostileFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("hotPixels");
    QTest::newRow("one pixel") << 1 << 1 << 100.0f << 0;
    QTest::newRow("a thin strip") << 4000 << 3 << 100.0f << 0;
    QTest::newRow("constant") << 600 << 400 << 500.0f << 0;
    QTest::newRow("all NaN") << 600 << 400 << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("infinite") << 600 << 400 << std::numeric_limits<float>::infinity() << 0;
    QTest::newRow("hot pixels only") << 2000 << 1500 << 500.0f << 20000;
}

// Frames with nothing of a field give no map and the reason, never a crash or a number.
void FieldMapTest::hostileFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, value);
    QFETCH(int, hotPixels);
    focus::FocusImage image(width, height, value);
    // Steps of 7919 taken modulo the pixel count scatter the hot pixels the same way on every run.
    // 7919 is prime and does not divide 3,000,000, so the 20000 indices are all different: i = 1
    // gives 7919, i = 379 wraps round to 1301.
    for (int i = 0; i < hotPixels; ++i)
        image.pixels[(std::size_t(i) * 7919u) % image.pixels.size()] = 65535.0f;
    field::FieldReading reading = field::ReadField(image);
    QVERIFY(!reading.anglesKnown);
    QVERIFY(!reading.message.empty());
    // The reader may list candidates, but none may carry a reading; the list still goes to the
    // fit, which must refuse it by itself.
    for (const field::StarReading &s : reading.stars)
        QVERIFY(!s.read);
    const field::FieldMap map = field::FitFieldMap(reading.stars, width, height);
    QVERIFY(!map.fitted);
}

// A band of the frame set aside (blank in the file) hides its stars and no others; what is
// read stays true.
void FieldMapTest::setAsidePixelsAreLeftOut()
{
    simulator::StarFieldLayout layout;
    layout.plane = {0.2, 3e-4, 2e-4, 0.0};
    layout.seed = 51;
    simulator::StarField f = simulator::MakeStarField(layout);
    // The mask has one entry per pixel, 0 to use it and 1 to leave it out, and must have its full
    // size before the loop writes into it by index.
    f.image.ignore.assign(f.image.pixels.size(), 0);
    for (int y = 0; y < f.image.height; ++y)
        for (int x = 1000; x < 1400; ++x)
        {
            // NaN makes any use of a masked pixel visible, as it spreads through every sum it
            // enters.
            f.image.at(x, y) = std::numeric_limits<float>::quiet_NaN();
            f.image.ignore[std::size_t(y) * f.image.width + x] = 1;
        }
    field::FieldReading reading = field::ReadField(f.image);
    QVERIFY(reading.anglesKnown);
    int read = 0;
    for (const field::StarReading &s : reading.stars)
        if (s.read)
        {
            // A reading has to lie more than 2 px outside the band of columns 1000 to 1399, so
            // stars cut by its edge may not slip in.
            QVERIFY(s.star.x < 1000 - 2 || s.star.x > 1400 + 2);
            const simulator::StarTruth *t = simulator::NearestStar(f, s.star, 3.0);
            QVERIFY(t);
            QVERIFY(std::abs(s.focusError - t->focusError) < 5.0 * s.focusErrorSigma);
            ++read;
        }
    // Without a minimum count the checks in the loop would also pass on a frame where nothing was
    // read.
    QVERIFY(read >= 20);
    const field::FieldMap map = field::FitFieldMap(reading.stars, layout.width, layout.height);
    QVERIFY(map.fitted);
}

QTEST_APPLESS_MAIN(FieldMapTest)
#include "tst_FieldMap.moc"
