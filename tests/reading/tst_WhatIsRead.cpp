#include "reading/IgnoreMask.h"
#include "reading/ReadReach.h"
#include "reading/ReadingSquare.h"

#include <QTest>

using reading::IgnoreMask;
using reading::LargestReadingSquare;
using reading::ReadingSquare;
using reading::ReadReach;

Q_DECLARE_METATYPE(QList<int>)

class WhatIsRead : public QObject
{
    Q_OBJECT

  private slots:
    void squareSide_data();
    void squareSide();
    void squareStaysCentredOnTheOverlay();
    void reachGrowsOnlyForAStarWhoseSpikesDidNotFit_data();
    void reachGrowsOnlyForAStarWhoseSpikesDidNotFit();
    void reachRestsAfterGrowingFailed();
    void maskMarksExactlyTheOwnPixelsInsideTheSquare();
    void maskIsEmptyWhenNothingOwnIsOver();
};

void WhatIsRead::squareSide_data()
{
    QTest::addColumn<QRect>("overlay");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("largest");
    // Default guide on a 1080-line screen: circle 201 high, radius 100. Its own square would
    // be 250, too little for the spikes of a view zoomed to 300 %.
    QTest::newRow("default guide") << QRect(474, 54, 972, 972) << 100 << 512 << 800;
    QTest::newRow("small guide: at least 512") << QRect(474, 54, 972, 972) << 10 << 512 << 800;
    QTest::newRow("large guide reaches further") << QRect(0, 0, 1500, 1500) << 360 << 900 << 900;
    QTest::newRow("huge guide: at most the overlay") << QRect(0, 0, 300, 300) << 400 << 300 << 300;
    QTest::newRow("device pixels at 2x") << QRect(948, 108, 1944, 1944) << 200 << 512 << 800;
}

void WhatIsRead::squareSide()
{
    QFETCH(QRect, overlay);
    QFETCH(int, radius);
    QFETCH(int, side);
    QFETCH(int, largest);
    const QRect square = ReadingSquare(overlay, radius);
    QCOMPARE(square.width(), side);
    QCOMPARE(square.height(), side);
    QVERIFY(overlay.contains(square));
    const QRect most = LargestReadingSquare(overlay, radius);
    QCOMPARE(most.width(), largest);
    QCOMPARE(most.height(), largest);
    QVERIFY(overlay.contains(most));
    QCOMPARE(most.center(), square.center());
}

void WhatIsRead::reachGrowsOnlyForAStarWhoseSpikesDidNotFit_data()
{
    QTest::addColumn<QRect>("largest");
    QTest::addColumn<QList<int>>("sides");
    QTest::newRow("grows by half up to the largest")
        << QRect(80, 80, 800, 800) << QList{512, 768, 800};
    QTest::newRow("at most three squares a frame")
        << QRect(-520, -520, 2000, 2000) << QList{512, 768, 1152};
    QTest::newRow("nothing to grow into") << QRect() << QList{512};
    QTest::newRow("largest is the base") << QRect(224, 224, 512, 512) << QList{512};
}

void WhatIsRead::reachGrowsOnlyForAStarWhoseSpikesDidNotFit()
{
    QFETCH(QRect, largest);
    QFETCH(QList<int>, sides);
    const QRect base(224, 224, 512, 512);
    ReadReach reach;
    const std::vector<QRect> squares = reach.SquaresToTry(base, largest);
    QList<int> got;
    for (const QRect &square : squares)
    {
        got << square.width();
        QCOMPARE(square.height(), square.width());
        if (!largest.isEmpty())
            QVERIFY(largest.contains(square));
        QVERIFY(qAbs(square.center().x() - base.center().x()) <= 1);
    }
    QCOMPARE(got, sides);

    // The size that gave a reading is where the next frame starts.
    if (squares.size() > 1)
    {
        reach.Note(base, squares[1], true);
        QCOMPARE(reach.SquaresToTry(base, largest).front().width(), sides[1]);
        // The guide moved: back to its own square.
        const QRect moved = base.translated(5, 0);
        QCOMPARE(reach.SquaresToTry(moved, largest.translated(5, 0)).front(), moved);
    }
}

void WhatIsRead::reachRestsAfterGrowingFailed()
{
    const QRect base(224, 224, 512, 512);
    const QRect largest(80, 80, 800, 800);
    ReadReach reach;
    // A frame without a star stops at the first square: no rest, the next frame may grow.
    reach.Note(base, base, false);
    QCOMPARE(reach.SquaresToTry(base, largest).size(), std::size_t(3));
    QVERIFY(reach.CanGrow(base, largest));
    // Grown to the largest and still nothing: only the kept size for a few frames.
    reach.Note(base, largest, false);
    QVERIFY(!reach.CanGrow(base, largest));
    for (int frame = 0; frame < ReadReach::RestAfterFailure; ++frame)
    {
        QCOMPARE(reach.SquaresToTry(base, largest).size(), std::size_t(1));
        reach.Note(base, base, false);
    }
    QCOMPARE(reach.SquaresToTry(base, largest).size(), std::size_t(3));
}

void WhatIsRead::squareStaysCentredOnTheOverlay()
{
    // The centre of an even square lies between pixels, exactly where the overlay's does.
    for (const QRect &overlay : {QRect(474, 54, 972, 972), QRect(475, 55, 971, 971)})
    {
        const QRect square = ReadingSquare(overlay, 101);
        QVERIFY(qAbs((square.left() + square.width() / 2.0) -
                     (overlay.left() + overlay.width() / 2.0)) <= 0.5);
        QVERIFY(qAbs((square.top() + square.height() / 2.0) -
                     (overlay.top() + overlay.height() / 2.0)) <= 0.5);
    }
    // Moving the overlay moves the square by as much.
    QCOMPARE(ReadingSquare(QRect(480, 60, 972, 972), 100),
             ReadingSquare(QRect(474, 54, 972, 972), 100).translated(6, 6));
}

void WhatIsRead::maskMarksExactlyTheOwnPixelsInsideTheSquare()
{
    const QRect area(100, 200, 20, 10);
    QRegion own(QRect(95, 203, 10, 2)); // crosses the left edge
    own += QRect(119, 209, 5, 5);       // only the bottom-right corner pixel is inside
    own += QRect(300, 300, 5, 5);       // outside entirely
    const std::vector<std::uint8_t> mask = IgnoreMask(area, own);
    QCOMPARE(mask.size(), std::size_t(200));
    int marked = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
        {
            const bool expected = own.contains(QPoint(area.left() + x, area.top() + y));
            QCOMPARE(mask[static_cast<std::size_t>(y) * area.width() + x] != 0, expected);
            marked += expected;
        }
    QCOMPARE(marked, 5 * 2 + 1);
}

void WhatIsRead::maskIsEmptyWhenNothingOwnIsOver()
{
    QVERIFY(IgnoreMask(QRect(0, 0, 10, 10), QRegion()).empty());
    QVERIFY(IgnoreMask(QRect(0, 0, 10, 10), QRegion(20, 20, 5, 5)).empty());
}

QTEST_APPLESS_MAIN(WhatIsRead)
#include "tst_WhatIsRead.moc"
