#include "reading/ClearPlacement.h"

#include <QTest>

using reading::PlaceClear;

namespace
{
QString Describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

// Where the reading mode puts the panel and the reading window: never over what is read.
class ClearPlacementTest : public QObject
{
    Q_OBJECT

  private slots:
    void placesClearOfWhatIsRead_data();
    void placesClearOfWhatIsRead();
    void tooSmallAScreenCoversAsLittleAsItCan();
};

void ClearPlacementTest::placesClearOfWhatIsRead_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("square");  // always read
    QTest::addColumn<QRect>("largest"); // read when the spikes need it
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("roomForLargest");
    // The squares of the default guide, frames of the panel's and the reading window's size.
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QRect(704, 284, 512, 512)
                               << QRect(560, 140, 800, 800) << QSize(420, 560) << true;
    QTest::newRow("with a panel bar on top")
        << QRect(0, 30, 1920, 1050) << QRect(704, 284, 512, 512) << QRect(560, 140, 800, 800)
        << QSize(420, 560) << true;
    QTest::newRow("3840x2160") << QRect(0, 0, 3840, 2160) << QRect(1664, 824, 512, 512)
                               << QRect(1520, 680, 800, 800) << QSize(420, 560) << true;
    // The overlay is 691 high: no room beside the largest square, but beside the first one.
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QRect(427, 128, 512, 512)
                              << QRect(338, 39, 691, 691) << QSize(400, 560) << false;
}

void ClearPlacementTest::placesClearOfWhatIsRead()
{
    QFETCH(QRect, available);
    QFETCH(QRect, square);
    QFETCH(QRect, largest);
    QFETCH(QSize, window);
    QFETCH(bool, roomForLargest);
    const QSize panel(359, 214);
    const QRect panelAt(PlaceClear(panel, available, square, largest, {}), panel);
    const QRect windowAt(PlaceClear(window, available, square, largest, {panelAt}), window);
    for (const QRect &placed : {panelAt, windowAt})
    {
        QVERIFY2(!placed.intersects(square), qPrintable(Describe(placed)));
        QVERIFY2(!roomForLargest || !placed.intersects(largest), qPrintable(Describe(placed)));
        QVERIFY(available.contains(placed));
    }
    QVERIFY2(!panelAt.intersects(windowAt), qPrintable(Describe(panelAt) + Describe(windowAt)));
}

void ClearPlacementTest::tooSmallAScreenCoversAsLittleAsItCan()
{
    // No place is clear: the one that covers least of the square, a corner 8 px in.
    const QRect available(0, 0, 800, 600);
    const QRect square(100, 50, 600, 500);
    const QSize size(300, 200);
    const QRect placed(PlaceClear(size, available, square, square, {}), size);
    const QRect covered = placed.intersected(square);
    QVERIFY(available.contains(placed));
    QCOMPARE(covered.width() * covered.height(), (308 - 100) * (208 - 50));
}

QTEST_APPLESS_MAIN(ClearPlacementTest)
#include "tst_ClearPlacement.moc"
