#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "field/ScrewLearning.h"
#include "simulator/StarField.h"

#include <QtTest>
#include <array>
#include <cmath>
#include <numbers>

namespace
{
constexpr int Width = 2400, Height = 1600;

// A tilt plate as the program never sees it: screws on a circle about the centre, each turn
// moving its point of the plate by `pxPerTurn` of focus error. A flipped image or a sensor
// read from the other side of focus only changes the angles' or the turn's sign.
struct HiddenPlate
{
    std::array<double, 3> anglesDeg;
    double radiusPx = 700.0;
    double pxPerTurn = 0.6;

    // The change of (c, tx, ty) when `screw` turns once: the rigid plate tilts about the line
    // through the other two screws.
    std::array<double, 3> effect(int screw) const
    {
        std::array<double, 9> m{};
        for (int k = 0; k < 3; ++k)
        {
            const double a = anglesDeg[k] * std::numbers::pi / 180.0;
            m[k * 3 + 0] = 1.0;
            m[k * 3 + 1] = radiusPx * std::cos(a);
            m[k * 3 + 2] = radiusPx * std::sin(a);
        }
        std::array<double, 3> h{0.0, 0.0, 0.0};
        h[screw] = pxPerTurn;
        return Solve3(m, h);
    }
    static std::array<double, 3> Solve3(std::array<double, 9> m, std::array<double, 3> b)
    {
        const auto det = [](const std::array<double, 9> &a)
        {
            return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                   a[2] * (a[3] * a[7] - a[4] * a[6]);
        };
        const double d = det(m);
        std::array<double, 3> x{};
        for (int c = 0; c < 3; ++c)
        {
            std::array<double, 9> mc = m;
            for (int r = 0; r < 3; ++r)
                mc[r * 3 + c] = b[r];
            x[c] = det(mc) / d;
        }
        return x;
    }
};

// The sensor's map from a generated frame of a field whose plane is (c, tx, ty).
field::FieldMap MapOf(const std::array<double, 3> &plane, int seed)
{
    simulator::StarFieldLayout layout;
    layout.width = Width;
    layout.height = Height;
    layout.stars = 30;
    layout.plane = {plane[0], plane[1], plane[2], 0.0};
    layout.seed = 7; // the same field each time
    layout.noiseSeed = seed;
    field::FieldReading reading = field::ReadField(simulator::MakeStarField(layout).image);
    return field::FitFieldMap(reading.stars, Width, Height);
}

// A map with exactly these terms and a small covariance.
field::FieldMap Exact(double c, double tx, double ty)
{
    field::FieldMap map;
    map.fitted = true;
    map.width = Width;
    map.height = Height;
    map.coefficients = {c, tx, ty};
    map.covariance = {1e-6, 0, 0, 0, 1e-14, 0, 0, 0, 1e-14};
    return map;
}
} // namespace

class ScrewLearningTest : public QObject
{
    Q_OBJECT

  private slots:
    void learntTurnsSquareTheSensor_data();
    void learntTurnsSquareTheSensor();
    void twoScrewsTakeOutTheTiltAlone();
    void refusals();
};

void ScrewLearningTest::learntTurnsSquareTheSensor_data()
{
    QTest::addColumn<double>("a0");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("a2");
    QTest::addColumn<double>("pxPerTurn");
    QTest::newRow("as drawn") << 90.0 << 210.0 << 330.0 << 0.6;
    // The same plate seen in a mirrored image, read from the other side of focus: the plate's
    // geometry would give wrong turns; learnt, they stay right.
    QTest::newRow("mirrored, other side") << -90.0 << -210.0 << -330.0 << -0.6;
    QTest::newRow("uneven screws") << 10.0 << 100.0 << 250.0 << 0.45;
}

void ScrewLearningTest::learntTurnsSquareTheSensor()
{
    QFETCH(double, a0);
    QFETCH(double, a1);
    QFETCH(double, a2);
    QFETCH(double, pxPerTurn);
    const HiddenPlate plate{{a0, a1, a2}, 700.0, pxPerTurn};
    std::array<double, 3> truth{0.3, 4e-4, -2.5e-4};
    field::ScrewLearning learning(3);
    QVERIFY(learning.setReference(MapOf(truth, 1)).empty());
    const double turned[3] = {0.5, -0.4, 0.3};
    for (int s = 0; s < 3; ++s)
    {
        const std::array<double, 3> g = plate.effect(s);
        for (int i = 0; i < 3; ++i)
            truth[i] += turned[s] * g[i];
        const std::string why = learning.learn(s, turned[s], MapOf(truth, 2 + s));
        QVERIFY2(why.empty(), why.c_str());
    }
    const field::SquaringAdvice advice = learning.turnsToSquare(MapOf(truth, 9));
    QVERIFY2(!advice.turns.empty(), advice.message.c_str());
    QVERIFY(advice.centreKept);
    // The turns the hidden plate needs: the tilt out, the centre kept.
    std::array<double, 9> g{};
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 3; ++i)
            g[i * 3 + s] = plate.effect(s)[i];
    const std::array<double, 3> wanted = HiddenPlate::Solve3(g, {0.0, -truth[1], -truth[2]});
    for (int s = 0; s < 3; ++s)
    {
        const field::LearntTurn &t = advice.turns[s];
        QCOMPARE(t.screw, s);
        QVERIFY(t.sigmaTurns > 0.0 && t.sigmaTurns < 0.1);
        QVERIFY2(std::abs(t.turns - wanted[s]) <= 3.0 * t.sigmaTurns + 0.01,
                 qPrintable(QString("screw %1: %2 +- %3 turns, truth %4")
                                .arg(s)
                                .arg(t.turns)
                                .arg(t.sigmaTurns)
                                .arg(wanted[s])));
    }
}

void ScrewLearningTest::twoScrewsTakeOutTheTiltAlone()
{
    // Exact maps: screw 0 tilts across, screw 1 down, both move the centre.
    field::ScrewLearning learning(4);
    QVERIFY(learning.setReference(Exact(0.2, 3e-4, 1e-4)).empty());
    QVERIFY(learning.learn(0, 0.5, Exact(0.3, 3e-4 + 0.5 * 2e-4, 1e-4)).empty());
    QVERIFY(learning.learn(2, -1.0, Exact(0.1, 5e-4, 1e-4 - 1.0 * 1e-4)).empty());
    const field::SquaringAdvice advice = learning.turnsToSquare(Exact(0.1, 5e-4, 0.0));
    QVERIFY2(advice.turns.size() == 2, advice.message.c_str());
    QVERIFY(!advice.centreKept);
    QCOMPARE(advice.turns[0].screw, 0);
    QCOMPARE(advice.turns[1].screw, 2);
    QVERIFY(std::abs(advice.turns[0].turns - (-2.5)) < 1e-6); // 5e-4 / 2e-4 back
    QVERIFY(std::abs(advice.turns[1].turns) < 1e-6);
}

void ScrewLearningTest::refusals()
{
    field::ScrewLearning learning(3);
    QVERIFY(!learning.learn(0, 0.5, Exact(0, 0, 0)).empty()); // no reference yet
    field::FieldMap none;
    none.message = "too few stars";
    QVERIFY(learning.setReference(none).find("too few stars") != std::string::npos);
    QVERIFY(!learning.hasReference());
    QVERIFY(learning.setReference(Exact(0, 1e-4, 0)).empty());
    QVERIFY(!learning.learn(3, 0.5, Exact(0, 2e-4, 0)).empty()); // no such screw
    QVERIFY(!learning.learn(0, 0.0, Exact(0, 2e-4, 0)).empty()); // not turned
    QVERIFY(!learning.learn(0, 0.5, none).empty());              // no map after
    QVERIFY(!learning.effect(0).has_value());
    QVERIFY(!learning.turnsToSquare(Exact(0, 1e-4, 0)).message.empty()); // nothing learnt
    // Two screws that move the tilt alike cannot square it.
    QVERIFY(learning.learn(0, 0.5, Exact(0, 2e-4, 0)).empty());
    QVERIFY(learning.learn(1, 1.0, Exact(0, 4e-4, 0)).empty());
    const field::SquaringAdvice alike = learning.turnsToSquare(Exact(0, 4e-4, 1e-4));
    QVERIFY(alike.turns.empty());
    QVERIFY(!alike.message.empty());
}

QTEST_APPLESS_MAIN(ScrewLearningTest)
#include "tst_ScrewLearning.moc"
