#include "reading/IgnoreMask.h"
#include "reading/ReadingSquare.h"

#include <QTest>

using reading::IgnoreMask;
using reading::ReadingSquare;

class WhatIsRead : public QObject
{
    Q_OBJECT

  private slots:
    void squareSide_data();
    void squareSide();
    void squareStaysCentredOnTheOverlay();
    void maskMarksExactlyTheOwnPixelsInsideTheSquare();
    void maskIsEmptyWhenNothingOwnIsOver();
};

void WhatIsRead::squareSide_data()
{
    QTest::addColumn<QRect>("overlay");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("side");
    // Default guide on a 1080-line screen: circle 201 high, radius 100.
    QTest::newRow("default guide") << QRect(474, 54, 972, 972) << 100 << 250;
    QTest::newRow("small guide: at least 128") << QRect(474, 54, 972, 972) << 10 << 128;
    QTest::newRow("huge guide: at most the overlay") << QRect(0, 0, 300, 300) << 400 << 300;
    QTest::newRow("overlay smaller than 128") << QRect(0, 0, 100, 100) << 30 << 100;
    QTest::newRow("device pixels at 2x") << QRect(948, 108, 1944, 1944) << 200 << 500;
}

void WhatIsRead::squareSide()
{
    QFETCH(QRect, overlay);
    QFETCH(int, radius);
    QFETCH(int, side);
    const QRect square = ReadingSquare(overlay, radius);
    QCOMPARE(square.width(), side);
    QCOMPARE(square.height(), side);
    QVERIFY(overlay.contains(square));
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
