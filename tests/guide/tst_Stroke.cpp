#include "guide/Stroke.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

using guide::PixelRect;
using guide::Point;
using guide::Stroke;

namespace
{
// A small white raster to draw on.
struct Canvas
{
    Canvas(int w, int h)
        : pixels(static_cast<std::size_t>(w * h), OpaqueWhite), raster{pixels.data(), w, h, w}
    {
    }
    std::vector<Argb> pixels;
    guide::Raster raster;

    int CountOf(Argb colour) const
    {
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
    }
};

constexpr Argb Red = 0xFFFF0000u;
} // namespace

class StrokeTest : public QObject
{
    Q_OBJECT

  private slots:
    void penWidthIsTheStrokesThickness_data();
    void penWidthIsTheStrokesThickness();
    void roundCapsReachHalfTheWidthBeyondTheEnds();
    void zeroLengthStrokeIsADot();
    void drawingCoversExactlyTheCoveredPixels();
    void drawingIsClippedToTheRaster();
};

void StrokeTest::penWidthIsTheStrokesThickness_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("2") << 2 << QList<int>{9, 10};
    QTest::newRow("4") << 4 << QList<int>{8, 9, 10, 11};
}

// A horizontal stroke along y = 10 covers exactly `width` rows in its middle.
void StrokeTest::penWidthIsTheStrokesThickness()
{
    QFETCH(int, width);
    QFETCH(QList<int>, rows);
    const Stroke stroke({5, 10}, {25, 10}, width);
    QList<int> covered;
    for (int y = 0; y < 20; ++y)
        if (stroke.Covers(15, y))
            covered << y;
    QCOMPARE(covered, rows);
}

void StrokeTest::roundCapsReachHalfTheWidthBeyondTheEnds()
{
    const Stroke stroke({10, 10}, {20, 10}, 4);
    // Half of 4 beyond the end points, measured to pixel centres.
    QVERIFY(stroke.Covers(21, 10));
    QVERIFY(stroke.Covers(8, 10));
    QVERIFY(!stroke.Covers(22, 10));
    QVERIFY(!stroke.Covers(7, 10));
    // Round, not square: the corner pixel beyond the end is left out.
    QVERIFY(!stroke.Covers(21, 11));
}

void StrokeTest::zeroLengthStrokeIsADot()
{
    Canvas canvas(20, 20);
    Stroke({10, 10}, {10, 10}, 2).Draw(canvas.raster, canvas.raster.Bounds(), Red);
    QCOMPARE(canvas.CountOf(Red), 4);
    for (int y : {9, 10})
        for (int x : {9, 10})
            QCOMPARE(canvas.raster.At(x, y), Red);
}

// The row-by-row fill must paint exactly the pixels that the coverage rule names, for
// strokes at every angle, length and width the guide uses.
void StrokeTest::drawingCoversExactlyTheCoveredPixels()
{
    QRandomGenerator random(20261216);
    for (int trial = 0; trial < 400; ++trial)
    {
        const Point a{random.bounded(20, 80), random.bounded(20, 80)};
        const Point b{random.bounded(0, 100), random.bounded(0, 100)};
        const int width = trial % 3 == 0 ? 4 : (trial % 3 == 1 ? 2 : 1 + random.bounded(6));
        Canvas canvas(100, 100);
        const Stroke stroke(a, b, width);
        stroke.Draw(canvas.raster, canvas.raster.Bounds(), Red);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if ((canvas.raster.At(x, y) == Red) != stroke.Covers(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1,%2)-(%3,%4) width %5 wrong at %6,%7")
                                         .arg(a.x)
                                         .arg(a.y)
                                         .arg(b.x)
                                         .arg(b.y)
                                         .arg(width)
                                         .arg(x)
                                         .arg(y)));
    }
}

void StrokeTest::drawingIsClippedToTheRaster()
{
    Canvas canvas(30, 30);
    const PixelRect changed =
        Stroke({15, 15}, {15, -400}, 2).Draw(canvas.raster, canvas.raster.Bounds(), Red);
    QCOMPARE(changed.top, 0);
    QVERIFY(changed.bottom <= 30);
    // Columns 14 and 15 from the top edge down to the centre row.
    QCOMPARE(canvas.CountOf(Red), 2 * 16);
}

QTEST_APPLESS_MAIN(StrokeTest)
#include "tst_Stroke.moc"
