/*
 * Checks that two maps of one field, taken with the mask as it is and turned, are split into the
 * sensor's part, which changes sign with the turn, and the optics' part, which does not. Simulated
 * frames test the split with known planes, and hand-made maps test when the comparison is refused.
 */
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "field/MaskTurnCheck.h"
#include "simulator/StarField.h"

#include <QtTest>
#include <cmath>

namespace
{
constexpr int Width = 2400, Height = 1600;

// The map of a generated frame of one field with this plane of readings.
field::FieldMap MapOf(const simulator::FocusPlane &plane, int seed)
{
    simulator::StarFieldLayout layout;
    layout.width = Width;
    layout.height = Height;
    layout.stars = 30;
    layout.plane = plane;
    // The field's seed is fixed, so both maps come from the same stars; the caller's seed changes
    // only the noise.
    layout.seed = 11;
    layout.noiseSeed = seed;
    field::FieldReading reading = field::ReadField(simulator::MakeStarField(layout).image);
    return field::FitFieldMap(reading.stars, Width, Height);
}

// The fixed 0.02 px keeps a very small sigma from failing a value that is right for every
// practical purpose.
bool Near(const field::MapValue &v, double truth)
{
    return std::abs(v.focusError - truth) <= 3.0 * v.sigma + 0.02;
}
} // namespace

class MaskTurnCheckTest : public QObject
{
    Q_OBJECT

  private slots:
    void sensorFlipsOpticsStay_data();
    void sensorFlipsOpticsStay();
    void mapsMissingOrOfAnotherFrame();
};

void MaskTurnCheckTest::sensorFlipsOpticsStay_data()
{
    QTest::addColumn<double>("opticalTiltX"); // px of reading per px that the turn leaves alone
    QTest::addColumn<bool>("disagree");
    QTest::newRow("a sensor's tilt alone") << 0.0 << false;
    QTest::newRow("coma's tilt beside it") << 3e-4 << true;
}

void MaskTurnCheckTest::sensorFlipsOpticsStay()
{
    QFETCH(double, opticalTiltX);
    QFETCH(bool, disagree);
    const double c = 0.35, tx = 4e-4, ty = -2e-4;
    const field::FieldMap asIs = MapOf({c, tx + opticalTiltX, ty, 0.0}, 1);
    // Half the difference of the two maps is the sensor's part and half their sum the optics'. In
    // the second row the x tilts are 7e-4 and -1e-4, which gives back 4e-4 for the sensor and 3e-4
    // for the optics.
    const field::FieldMap turned = MapOf({-c, -tx + opticalTiltX, -ty, 0.0}, 2);
    QVERIFY2(asIs.fitted && turned.fitted, (asIs.message + turned.message).c_str());
    const field::MaskTurnCheck check = field::CompareTurnedMask(asIs, turned);
    QVERIFY2(check.compared, check.message.c_str());
    QCOMPARE(check.disagree, disagree);
    // The sensor's own map is there either way, the optics' part taken out.
    const double xs[4] = {0, double(Width), 0, double(Width)};
    const double ys[4] = {0, 0, double(Height), double(Height)};
    const auto sensor = check.sensor.corners();
    const auto optical = check.optical.corners();
    QVERIFY(Near(check.sensor.centre(), c));
    for (int i = 0; i < 4; ++i)
    {
        const double dx = xs[i] - 0.5 * Width, dy = ys[i] - 0.5 * Height;
        QVERIFY2(Near(sensor[i], c + tx * dx + ty * dy), qPrintable(QString("corner %1: %2 +- %3")
                                                                        .arg(i)
                                                                        .arg(sensor[i].focusError)
                                                                        .arg(sensor[i].sigma)));
        // The optics were given a tilt along x only, so their part must vanish at the centre and
        // not change with y.
        QVERIFY(Near(optical[i], opticalTiltX * dx));
        // Each half is the mean of two maps: its sigma is below either map's.
        QVERIFY(sensor[i].sigma < asIs.corners()[i].sigma);
    }
}

void MaskTurnCheckTest::mapsMissingOrOfAnotherFrame()
{
    field::FieldMap fitted;
    fitted.fitted = true;
    fitted.width = Width;
    fitted.height = Height;
    fitted.coefficients = {0, 0, 0};
    fitted.covariance = {1e-6, 0, 0, 0, 1e-14, 0, 0, 0, 1e-14};
    field::FieldMap none;
    none.message = "too few stars";
    field::MaskTurnCheck check = field::CompareTurnedMask(fitted, none);
    QVERIFY(!check.compared);
    // The unfitted map's own message has to be passed on, so the user learns why the comparison
    // failed.
    QVERIFY(check.message.find("too few stars") != std::string::npos);
    field::FieldMap other = fitted;
    other.width = 3000;
    check = field::CompareTurnedMask(fitted, other);
    QVERIFY(!check.compared);
    QVERIFY(!check.message.empty());
    // The same map compared with itself is accepted, which shows that the refusals above came from
    // the missing fit and the changed width.
    QVERIFY(field::CompareTurnedMask(fitted, fitted).compared);
}

QTEST_APPLESS_MAIN(MaskTurnCheckTest)
#include "tst_MaskTurnCheck.moc"
