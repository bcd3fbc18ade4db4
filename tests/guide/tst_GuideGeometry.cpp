#include "guide/GuideGeometry.h"
#include "support/GuidePrinters.h"

#include <QTest>

using guide::Offset;

class GuideGeometryTest : public QObject
{
    Q_OBJECT

  private slots:
    void defaultGuideOffsets_data();
    void defaultGuideOffsets();
    void turnedGuide_data();
    void turnedGuide();
    void spokesOnlyOnTheTwoArcs();
    void sizeExtremes();
    void circleSizeTable_data();
    void circleSizeTable();
};

// The default guide: circle 223 x 201, c = 0, f = 0, so R = 100 and L = 111.
void GuideGeometryTest::defaultGuideOffsets_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("radius");
    QTest::addColumn<Offset>("expected");

    const struct
    {
        int degrees;
        Offset spoke;
        Offset erase;
    } rows[] = {
        {40, {84, 70}, {68, 57}},    {45, {74, 74}, {67, 67}},    {50, {70, 84}, {57, 68}},
        {85, {9, 104}, {8, 94}},     {90, {0, 110}, {0, 90}},     {95, {-9, 104}, {-8, 94}},
        {135, {-74, 74}, {-67, 67}}, {140, {-84, 70}, {-68, 57}}, {220, {-84, -70}, {-68, -57}},
        {270, {0, -110}, {0, -90}},  {320, {84, -70}, {68, -57}},
    };
    for (const auto &row : rows)
    {
        const bool large = guide::IsLargeDirection(row.degrees / 5);
        QTest::addRow("spoke %d", row.degrees) << row.degrees << (large ? 110 : 105) << row.spoke;
        QTest::addRow("erase %d", row.degrees) << row.degrees << (large ? 90 : 95) << row.erase;
    }
    QTest::addRow("erase only 0") << 0 << 90 << Offset{90, 0};
    QTest::addRow("erase only 5") << 5 << 95 << Offset{94, 8};
    QTest::addRow("erase only 180") << 180 << 90 << Offset{-90, 0};
}

void GuideGeometryTest::defaultGuideOffsets()
{
    QFETCH(int, degrees);
    QFETCH(int, radius);
    QFETCH(Offset, expected);
    const Offset got = guide::DirectionOffset(radius, 0, 0, degrees / 5);
    QCOMPARE(got.dx, expected.dx);
    QCOMPARE(got.dy, expected.dy);
}

void GuideGeometryTest::turnedGuide_data()
{
    QTest::addColumn<int>("coarse");
    QTest::addColumn<int>("fine");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("extraDegrees");
    QTest::addColumn<Offset>("expected");

    // c = 30, f = 5: the first large spoke at 70.5 degrees, centre line at 120.5, cross-bar 30.5.
    QTest::newRow("30.5: first spoke") << 30 << 5 << 110 << 40 << Offset{36, 103};
    QTest::newRow("30.5: its erase") << 30 << 5 << 90 << 40 << Offset{30, 84};
    QTest::newRow("30.5: centre line") << 30 << 5 << 111 << 90 << Offset{-56, 95};
    QTest::newRow("30.5: cross-bar") << 30 << 5 << 10 << 0 << Offset{8, 5};
    // c = 0, f = -9: truncation keeps the cross-bar horizontal and 18 pixels long.
    QTest::newRow("-0.9: spoke at 89.1") << 0 << -9 << 110 << 90 << Offset{1, 109};
    QTest::newRow("-0.9: its erase") << 0 << -9 << 90 << 90 << Offset{1, 89};
    QTest::newRow("-0.9: centre line") << 0 << -9 << 111 << 90 << Offset{1, 110};
    QTest::newRow("-0.9: cross-bar") << 0 << -9 << 10 << 0 << Offset{9, 0};
}

void GuideGeometryTest::turnedGuide()
{
    QFETCH(int, coarse);
    QFETCH(int, fine);
    QFETCH(int, radius);
    QFETCH(int, extraDegrees);
    QFETCH(Offset, expected);
    const Offset got = guide::PolarOffset(radius, guide::AngleRadians(fine, coarse + extraDegrees));
    QCOMPARE(got.dx, expected.dx);
    QCOMPARE(got.dy, expected.dy);
}

void GuideGeometryTest::spokesOnlyOnTheTwoArcs()
{
    int large = 0;
    int small = 0;
    for (int k = 0; k < guide::DirectionCount; ++k)
    {
        if (!guide::HasSpoke(k))
            continue;
        const int degrees = 5 * k;
        QVERIFY2((40 <= degrees && degrees <= 140) || (220 <= degrees && degrees <= 320),
                 qPrintable(QString::number(degrees)));
        (guide::IsLargeDirection(k) ? large : small)++;
    }
    // Each arc begins and ends with a large tick: 11 large and 10 small per arc.
    QCOMPARE(large, 22);
    QCOMPARE(small, 20);
}

void GuideGeometryTest::sizeExtremes()
{
    // Size 0: R = 0 gives negative erase radii, which point the opposite way.
    QCOMPARE(guide::DirectionOffset(-10, 0, 0, 0), (Offset{-10, 0}));
    QCOMPARE(guide::DirectionOffset(-10, 0, 0, 18), (Offset{0, -10}));
    QCOMPARE(guide::DirectionOffset(10, 0, 0, 18), (Offset{0, 10}));
    QCOMPARE(guide::PolarOffset(0, guide::AngleRadians(0, 90)), (Offset{0, 0}));
    // Size 100: circle 743 x 670, R = 335, L = 371; large spokes reach 345.
    QCOMPARE(guide::DirectionOffset(345, 0, 0, 18), (Offset{0, 345}));
    QCOMPARE(guide::PolarOffset(371, guide::AngleRadians(0, 90)), (Offset{0, 371}));
}

void GuideGeometryTest::circleSizeTable_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("halfLength");
    QTest::addColumn<int>("radius");
    QTest::newRow("0") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("1") << 1 << 7 << 6 << 3 << 3;
    QTest::newRow("15") << 15 << 111 << 100 << 55 << 50;
    QTest::newRow("30") << 30 << 223 << 201 << 111 << 100;
    QTest::newRow("50") << 50 << 371 << 335 << 185 << 167;
    QTest::newRow("100") << 100 << 743 << 670 << 371 << 335;
}

void GuideGeometryTest::circleSizeTable()
{
    QFETCH(int, position);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, halfLength);
    QFETCH(int, radius);
    const guide::CircleSize size = guide::CircleSizeAt(position, {223, 201});
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
    QCOMPARE(size.width / 2, halfLength);
    QCOMPARE(size.height / 2, radius);
}

QTEST_APPLESS_MAIN(GuideGeometryTest)
#include "tst_GuideGeometry.moc"
