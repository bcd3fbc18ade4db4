#include "guide/PixelScale.h"

#include <QTest>

using guide::PixelScale;

class PixelScaleTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyDevicePixelShowsOneLogicalPixel_data();
    void everyDevicePixelShowsOneLogicalPixel();
    void identityAtOne();
};

void PixelScaleTest::everyDevicePixelShowsOneLogicalPixel_data()
{
    QTest::addColumn<double>("factor");
    for (double f : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
        QTest::addRow("%g", f) << f;
}

// Logical pixels tile the device pixels: each covers at least one whole device pixel, they
// follow each other without gap or overlap, and ToLogical inverts ToDevice.
void PixelScaleTest::everyDevicePixelShowsOneLogicalPixel()
{
    QFETCH(double, factor);
    const PixelScale scale(factor);
    for (int v = 0; v < 4000; ++v)
    {
        const int first = scale.ToDevice(v);
        const int next = scale.ToDevice(v + 1);
        QVERIFY(next - first >= 1);
        QVERIFY(next - first <= static_cast<int>(factor) + 1);
        for (int d = first; d < next; ++d)
            QCOMPARE(scale.ToLogical(d), v);
    }
    // The overall size follows the factor.
    QCOMPARE(scale.ToDevice(972), static_cast<int>(972 * factor));
}

void PixelScaleTest::identityAtOne()
{
    const PixelScale scale(1.0);
    QVERIFY(scale.IsIdentity());
    for (int v : {-5, 0, 1, 971})
    {
        QCOMPARE(scale.ToDevice(v), v);
        QCOMPARE(scale.ToLogical(v), v);
    }
}

QTEST_APPLESS_MAIN(PixelScaleTest)
#include "tst_PixelScale.moc"
