/*
 * Checks the turn that lays the guide's centre line on a spike: the sliders hold whole degrees and
 * tenths, which together make the spike's angle less 90, modulo 180. A table pins chosen angles,
 * and a sweep then feeds the sliders back through the guide's own geometry and compares the drawn
 * line with the spike.
 */
#include "guide/GuideGeometry.h"
#include "reading/GuideTurn.h"

#include <QTest>
#include <cmath>

using reading::SliderPositions;
using reading::SlidersForSpike;

Q_DECLARE_METATYPE(SliderPositions)

class GuideTurn : public QObject
{
    Q_OBJECT

  private slots:
    void sliders_data();
    void sliders();
    void centreLineLiesAlongTheSpike();
};

void GuideTurn::sliders_data()
{
    QTest::addColumn<double>("phi");
    QTest::addColumn<SliderPositions>("expected");
    QTest::newRow("vertical spike: guide at 0") << 90.0 << SliderPositions{0, 0};
    QTest::newRow("horizontal spike: guide at 90") << 0.0 << SliderPositions{90, 0};
    QTest::newRow("tenths kept") << 123.4 << SliderPositions{33, 4};
    QTest::newRow("rounded to the nearest tenth") << 123.46 << SliderPositions{33, 5};
    QTest::newRow("below 90 wraps up") << 30.0 << SliderPositions{120, 0};
    // 89.96 - 90 = -0.04 wraps to 179.96, which rounds to 180.0; that is the same line as 0 and
    // must come out as 0.
    QTest::newRow("just below 90") << 89.96 << SliderPositions{0, 0};
    QTest::newRow("just below 90, one tenth") << 89.9 << SliderPositions{179, 9};
    QTest::newRow("just below 180") << 179.99 << SliderPositions{90, 0};
    QTest::newRow("out of range input") << 300.0 << SliderPositions{30, 0};
}

void GuideTurn::sliders()
{
    QFETCH(double, phi);
    QFETCH(SliderPositions, expected);
    const SliderPositions got = SlidersForSpike(phi);
    QCOMPARE(got.coarse, expected.coarse);
    QCOMPARE(got.fineTenths, expected.fineTenths);
    QVERIFY(got.coarse >= 0 && got.coarse <= 180);
    QVERIFY(got.fineTenths >= -9 && got.fineTenths <= 9);
}

// Whatever the spike's angle, the centre line the guide draws from these sliders (the
// guide's own geometry, at the length it draws) runs along the spike within half a tenth.
void GuideTurn::centreLineLiesAlongTheSpike()
{
    for (double phi = 0.0; phi < 180.0; phi += 0.37)
    {
        const SliderPositions s = SlidersForSpike(phi);
        const guide::Offset line =
            guide::PolarOffset(100000, guide::AngleRadians(s.fineTenths, s.coarse + 90));
        double drawn = std::atan2(line.dy, line.dx) * 180.0 / M_PI;
        // A line has no direction, so the difference is folded into -90 to 90. Drawn at -145 for
        // phi 35: -180 + 450 = 270, modulo 180 is 90, less 90 gives 0. The added 450 keeps the
        // argument of fmod positive.
        double difference = std::fmod(drawn - phi + 360.0 + 90.0, 180.0) - 90.0;
        QVERIFY2(std::abs(difference) <= 0.05 + 1e-3,
                 qPrintable(QStringLiteral("phi %1 drawn %2").arg(phi).arg(drawn)));
    }
}

QTEST_APPLESS_MAIN(GuideTurn)
#include "tst_GuideTurn.moc"
