#include "guide/Nudge.h"
#include "guide/OverlayPlacement.h"
#include "support/GuidePrinters.h"

#include <QTest>

using guide::NudgeBounds;
using guide::Point;

class PlacementTest : public QObject
{
    Q_OBJECT

  private slots:
    void overlayLayout_data();
    void overlayLayout();
    void controlPanelCorner_data();
    void controlPanelCorner();
    void holdingAnArrowStopsAtTheBound_data();
    void holdingAnArrowStopsAtTheBound();
    void stepAtABound();
    void unknownDirectionsStayPut();
    void speedTable();
};

void PlacementTest::overlayLayout_data()
{
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<int>("side");
    QTest::addColumn<Point>("created");
    QTest::addColumn<Point>("firstShown");
    QTest::addColumn<NudgeBounds>("bounds");
    QTest::newRow("1920x1080") << 1920 << 1080 << 972 << Point{474, 54} << Point{474, 54}
                               << NudgeBounds{-432, 540, -486, 1434};
    // An even screen and an odd side: centring on first show lands a pixel higher and further
    // left, while the bounds stay derived from the creation position.
    QTest::newRow("1366x768") << 1366 << 768 << 691 << Point{338, 39} << Point{337, 38}
                              << NudgeBounds{-306, 384, -345, 1021};
}

void PlacementTest::overlayLayout()
{
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(int, side);
    QFETCH(Point, created);
    QFETCH(Point, firstShown);
    QFETCH(NudgeBounds, bounds);
    const guide::OverlayLayout layout = guide::OverlayLayoutFor(sw, sh);
    QCOMPARE(layout.side, side);
    QCOMPARE((Point{layout.left, layout.top}), created);
    QCOMPARE(guide::ScreenCentred(sw, sh, side, side), firstShown);
    QCOMPARE(layout.bounds, bounds);
}

void PlacementTest::controlPanelCorner_data()
{
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<Point>("corner");
    QTest::newRow("1920x1080") << 1920 << 1080 << Point{960, 360};
    QTest::newRow("1366x768") << 1366 << 768 << Point{683, 204};
    QTest::newRow("odd 1365x767") << 1365 << 767 << Point{682, 203};
    // Nothing pulls the panel back onto a short screen.
    QTest::newRow("320x240") << 320 << 240 << Point{160, -60};
}

void PlacementTest::controlPanelCorner()
{
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(Point, corner);
    QCOMPARE(guide::ControlPanelCorner(sw, sh, 180), corner);
}

void PlacementTest::holdingAnArrowStopsAtTheBound_data()
{
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("steps");
    QTest::addColumn<Point>("end");
    QTest::newRow("1920 up") << 1920 << 1080 << int(guide::NudgeUp) << 486 << Point{474, -432};
    QTest::newRow("1920 down") << 1920 << 1080 << int(guide::NudgeDown) << 486 << Point{474, 540};
    QTest::newRow("1920 left") << 1920 << 1080 << int(guide::NudgeLeft) << 960 << Point{-486, 54};
    QTest::newRow("1920 right") << 1920 << 1080 << int(guide::NudgeRight) << 960 << Point{1434, 54};
    QTest::newRow("1366 up") << 1366 << 768 << int(guide::NudgeUp) << 344 << Point{337, -306};
    QTest::newRow("1366 down") << 1366 << 768 << int(guide::NudgeDown) << 346 << Point{337, 384};
}

// Counts the steps from the first-shown position until the overlay refuses to move.
void PlacementTest::holdingAnArrowStopsAtTheBound()
{
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(int, direction);
    QFETCH(int, steps);
    QFETCH(Point, end);
    const guide::OverlayLayout layout = guide::OverlayLayoutFor(sw, sh);
    Point corner = guide::ScreenCentred(sw, sh, layout.side, layout.side);
    int moved = 0;
    for (;;)
    {
        const Point next = guide::NudgeStep(direction, corner, layout.bounds);
        if (next == corner)
            break;
        QVERIFY(std::abs(next.x - corner.x) + std::abs(next.y - corner.y) == 1);
        corner = next;
        ++moved;
    }
    QCOMPARE(moved, steps);
    QCOMPARE(corner, end);
}

void PlacementTest::stepAtABound()
{
    const NudgeBounds bounds{-10, 10, -20, 20};
    QCOMPARE(guide::NudgeStep(guide::NudgeUp, {0, -10}, bounds), (Point{0, -10}));
    QCOMPARE(guide::NudgeStep(guide::NudgeDown, {0, -10}, bounds), (Point{0, -9}));
    QCOMPARE(guide::NudgeStep(guide::NudgeRight, {20, 0}, bounds), (Point{20, 0}));
    QCOMPARE(guide::NudgeStep(guide::NudgeLeft, {20, 0}, bounds), (Point{19, 0}));
}

void PlacementTest::unknownDirectionsStayPut()
{
    const NudgeBounds bounds{-10, 10, -20, 20};
    for (int code : {0, 5, -1, 1000})
        QCOMPARE(guide::NudgeStep(code, {3, 4}, bounds), (Point{3, 4}));
}

void PlacementTest::speedTable()
{
    QCOMPARE(guide::NudgeIntervalForSpeed(0), 50);
    QCOMPARE(guide::NudgeIntervalForSpeed(1), 20);
    QCOMPARE(guide::NudgeIntervalForSpeed(2), 1);
    QCOMPARE(guide::NudgeIntervalForSpeed(-1), 0);
    QCOMPARE(guide::NudgeIntervalForSpeed(3), 0);
}

QTEST_APPLESS_MAIN(PlacementTest)
#include "tst_Placement.moc"
