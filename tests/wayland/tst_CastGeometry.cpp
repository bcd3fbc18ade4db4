/*
 * Checks how a square on the desktop is mapped to pixels of a cast frame, whose origin and scale
 * can differ from the monitor's. A square is first cut to the monitor by VisiblePart, and the
 * result, still in desktop coordinates, goes to FrameRect, which answers in frame pixels counted
 * from the monitor's corner. All cases are plain values, so no application object is needed.
 */
#include "capture/CastGeometry.h"

#include <QTest>

using capture::CastGeometry;

class CastGeometryTest : public QObject
{
    Q_OBJECT

  private slots:
    void FrameRectCoversTheSquare_data();
    void FrameRectCoversTheSquare();
    void SquarePartlyOffTheMonitor();
    void NoFrameYet();
};

void CastGeometryTest::FrameRectCoversTheSquare_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("square");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("unscaled") << QRect(0, 0, 1280, 800) << QSize(1280, 800)
                              << QRect(490, 250, 300, 300) << QRect(490, 250, 300, 300);
    // The monitor's origin comes off first: 2100 - 1920 = 180. A scale of 1 then leaves the size
    // alone.
    QTest::newRow("second monitor to the right")
        << QRect(1920, 0, 1280, 800) << QSize(1280, 800) << QRect(2100, 100, 200, 200)
        << QRect(180, 100, 200, 200);
    QTest::newRow("scale 2") << QRect(0, 0, 960, 540) << QSize(1920, 1080)
                             << QRect(100, 50, 128, 128) << QRect(200, 100, 256, 256);
    // 1.5: the square's edges fall inside frame pixels, which are taken whole.
    QTest::newRow("scale 1.5, rounded outwards")
        << QRect(0, 0, 1280, 720) << QSize(1920, 1080) << QRect(101, 51, 128, 128)
        << QRect(QPoint(151, 76), QPoint(343, 268));
    QTest::newRow("monitor above the origin")
        << QRect(0, -800, 1280, 800) << QSize(1280, 800) << QRect(10, -790, 128, 128)
        << QRect(10, 10, 128, 128);
}

void CastGeometryTest::FrameRectCoversTheSquare()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, frame);
    QFETCH(QRect, square);
    QFETCH(QRect, expected);
    const CastGeometry cast{monitor, frame};
    const QRect part = cast.VisiblePart(square);
    QCOMPARE(part, square);
    // In the 1.5 row the left edge, 101 * 1.5 = 151.5, goes down to 151, and the right edge, 229 *
    // 1.5 = 343.5, falls inside pixel 343, the last one taken.
    QCOMPARE(cast.FrameRect(part), expected);
    // Only the sizes count: a monitor away from the origin is still unscaled.
    QCOMPARE(cast.Unscaled(), monitor.size() == frame);
}

void CastGeometryTest::SquarePartlyOffTheMonitor()
{
    const CastGeometry cast{QRect(0, 0, 1280, 800), QSize(2560, 1600)};
    const QRect part = cast.VisiblePart(QRect(1200, 700, 200, 200));
    QCOMPARE(part, QRect(1200, 700, 80, 100));
    QCOMPARE(cast.FrameRect(part), QRect(2400, 1400, 160, 200));
    // Starts 20 pixels past the right edge at 1280, so nothing is left.
    QVERIFY(cast.VisiblePart(QRect(1300, 0, 100, 100)).isEmpty());
}

void CastGeometryTest::NoFrameYet()
{
    // A default QSize is invalid (-1 by -1). The part must come out empty although the square lies
    // on the monitor.
    const CastGeometry cast{QRect(0, 0, 1280, 800), QSize()};
    QVERIFY(cast.VisiblePart(QRect(10, 10, 100, 100)).isEmpty());
}

QTEST_APPLESS_MAIN(CastGeometryTest)
#include "tst_CastGeometry.moc"
