#include "forms/SystemColours.h"
#include "guide/GuideGeometry.h"
#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <cmath>

namespace
{
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Lime = 0xFF00FF00u;

// The pixel that contains the point at distance r along the direction, from the centre.
QRgb AlongDirection(const QImage &picture, double degrees, double r)
{
    const double a = degrees * M_PI / 180.0;
    const int cx = picture.width() / 2;
    const int cy = picture.height() / 2;
    return picture.pixel(cx + static_cast<int>(std::floor(r * std::cos(a))),
                         cy + static_cast<int>(std::floor(r * std::sin(a))));
}

// The pixel at radius r along the spoke of direction k, as drawn (offsets are truncated).
QRgb AlongSpoke(const QImage &picture, int k, double r)
{
    const int reach = guide::IsLargeDirection(k) ? 110 : 105;
    const guide::Offset end = guide::DirectionOffset(reach, 0, 0, k);
    const double scale = r / reach;
    return picture.pixel(picture.width() / 2 + static_cast<int>(std::floor(end.dx * scale)),
                         picture.height() / 2 + static_cast<int>(std::floor(end.dy * scale)));
}

bool SameArea(const QRegion &a, const QRegion &b)
{
    return a.xored(b).isEmpty();
}

} // namespace

class RenderingTest : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        QTRY_VERIFY(!HandlerLog().filter("Paint").isEmpty());
    }
    void cleanup() { m_app.reset(); }

    void ticksSitOnTheirArcs();
    void insideTheTicksOnlyTheCentreLineAndCrossBar();
    void nothingOutsideTheGuide();
    void shapeFollowsTheStrokes();
    void sizeZeroLeavesTheCrossBar();
    void largestGuideIsCutAtTheEdges();
    void eraseStrokesTakeTheDesktopWindowColour();

  private:
    std::unique_ptr<AppFixture> m_app;
};

void RenderingTest::ticksSitOnTheirArcs()
{
    const QImage picture = m_app->Picture();
    for (int k = 0; k < guide::DirectionCount; ++k)
    {
        const QRgb expected = !guide::HasSpoke(k) ? White : guide::IsLargeDirection(k) ? Red : Lime;
        // The radius R = 100 runs through the middle of every tick.
        QVERIFY2(AlongSpoke(picture, k, 100) == expected, qPrintable(QString::number(5 * k)));
        // Just beyond the tick: large ticks end at 111, small ones at 106.
        QVERIFY2(AlongDirection(picture, 5 * k, 113) == White || k == 18 || k == 54,
                 qPrintable(QString::number(5 * k)));
    }
    // Large ticks are longer than small ones, inside and out.
    QCOMPARE(AlongSpoke(picture, 8, 93.5), Red);
    QCOMPARE(AlongSpoke(picture, 9, 93.5), White);
    QCOMPARE(AlongSpoke(picture, 8, 109.5), Red);
    QCOMPARE(AlongSpoke(picture, 9, 109.5), White);
}

void RenderingTest::insideTheTicksOnlyTheCentreLineAndCrossBar()
{
    const QImage picture = m_app->Picture();
    const int cx = picture.width() / 2;
    const int cy = picture.height() / 2;
    for (int y = cy - 120; y <= cy + 120; ++y)
        for (int x = cx - 120; x <= cx + 120; ++x)
        {
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx + dy * dy > 88 * 88)
                continue;
            // Centre line: columns cx-1, cx. Cross-bar: rows cy-1, cy over cx-11 .. cx+10.
            const bool onLine = dx == -1 || dx == 0;
            const bool onBar = (dy == -1 || dy == 0) && -11 <= dx && dx <= 10;
            QVERIFY2(picture.pixel(x, y) == (onLine || onBar ? Red : White),
                     qPrintable(QStringLiteral("%1,%2").arg(dx).arg(dy)));
        }
    // The centre line reaches 111 pixels each way (plus its round cap).
    QCOMPARE(picture.pixel(cx, cy - 112), Red);
    QCOMPARE(picture.pixel(cx, cy - 113), White);
    QCOMPARE(picture.pixel(cx - 1, cy + 111), Red);
    QCOMPARE(picture.pixel(cx - 1, cy + 112), White);
}

void RenderingTest::nothingOutsideTheGuide()
{
    const QImage picture = m_app->Picture();
    QCOMPARE(picture.size(), Form1->size());
    const QRect guide = NonWhite(picture).boundingRect();
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    QVERIFY(guide.contains(centre));
    QVERIFY2(guide.width() <= 2 * 112 && guide.height() <= 2 * 113,
             qPrintable(QStringLiteral("%1x%2").arg(guide.width()).arg(guide.height())));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QRgb p = picture.pixel(x, y);
            QVERIFY(p == White || p == Red || p == Lime);
        }
}

void RenderingTest::shapeFollowsTheStrokes()
{
    const QImage picture = m_app->Picture();
    QVERIFY(SameArea(Form1->mask(), NonWhite(picture)));
}

void RenderingTest::sizeZeroLeavesTheCrossBar()
{
    Form2->TrackBar1->SetPosition(0);
    const QImage picture = m_app->Picture();
    const int cx = picture.width() / 2;
    const int cy = picture.height() / 2;
    for (int dx = -11; dx <= 10; ++dx)
    {
        QCOMPARE(picture.pixel(cx + dx, cy), Red);
        QCOMPARE(picture.pixel(cx + dx, cy - 1), Red);
    }
    // Spokes of 10 and 5 pixels, mostly erased by the reversed erase strokes; nothing further.
    const QRect guide = NonWhite(picture).boundingRect();
    QVERIFY(guide.width() <= 24 && guide.height() <= 24);
    QVERIFY(SameArea(Form1->mask(), NonWhite(picture)));
}

void RenderingTest::largestGuideIsCutAtTheEdges()
{
    Form2->TrackBar1->SetPosition(100);
    QCOMPARE(Form1->Shape1->size(), QSize(743, 670));
    const QImage picture = m_app->Picture();
    const int cx = picture.width() / 2;
    const int cy = picture.height() / 2;
    // The large spoke at 90 degrees reaches R + 10 = 345.
    if (cy + 345 < picture.height())
        QCOMPARE(picture.pixel(cx, cy + 340), Red);
    if (picture.height() <= 2 * 371)
    {
        // The centre line (L = 371) runs past both edges of a small overlay.
        QCOMPARE(picture.pixel(cx, 0), Red);
        QCOMPARE(picture.pixel(cx, picture.height() - 1), Red);
    }
    QVERIFY(SameArea(Form1->mask(), NonWhite(picture)));
}

void RenderingTest::eraseStrokesTakeTheDesktopWindowColour()
{
    const QPalette original = QGuiApplication::palette();
    QPalette grey = original;
    grey.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
    QGuiApplication::setPalette(grey);
    Form1->PaintBox1Paint(Form1->PaintBox1);
    const QImage picture = m_app->Picture();
    QGuiApplication::setPalette(original);
    // Spokes of width 4 from the centre out to R - 10 and R - 5, in every direction.
    QCOMPARE(AlongDirection(picture, 0, 60), 0xFF808080u);
    QCOMPARE(AlongDirection(picture, 35, 60), 0xFF808080u);
    QCOMPARE(AlongDirection(picture, 90, 60), Red);
    QCOMPARE(AlongDirection(picture, 40, 100), Red);
}

QTEST_MAIN(RenderingTest)
#include "tst_Rendering.moc"
