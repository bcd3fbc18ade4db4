/*
 * Checks that both windows and the nudge bounds are placed relative to the primary display when
 * that display is not at the desktop's corner. The display's origin is measured once, before the
 * tests, and added to each expected position. Every test then gets its own fixture.
 */
#include "forms/Screen.h"
#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

// Two displays side by side, the primary one to the right of the other and lower: everything
// goes on the primary display, so every position is the one-display figure plus its origin.
class PrimaryDisplayTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup() { m_app.reset(); }

    void windowsGoOnThePrimaryDisplay();
    void nudgeBoundsFollowThePrimaryDisplay_data();
    void nudgeBoundsFollowThePrimaryDisplay();

  private:
    std::unique_ptr<AppFixture> m_app;
    QPoint m_origin;
};

// The offscreen platform makes the display whose name sorts first the primary one.
void PrimaryDisplayTest::initTestCase()
{
    m_app = std::make_unique<AppFixture>();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // With any other arrangement the tests would prove nothing, and a failure here keeps them from
    // running.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QVERIFY2(primary.topLeft() != QPoint(0, 0), "the screen configuration should put the "
                                                "primary display away from the desktop's corner");
    // The expected figures below hold for this display size.
    QCOMPARE(primary.size(), QSize(1920, 1080));
    m_origin = primary.topLeft();
    // Qt Test does not call cleanup for this function, and assigning a new fixture in init would
    // build it while the old one was still alive.
    m_app.reset();
}

void PrimaryDisplayTest::init()
{
    m_app = std::make_unique<AppFixture>();
    Form1->Timer1->SetInterval(3600 * 1000);
}

void PrimaryDisplayTest::windowsGoOnThePrimaryDisplay()
{
    QCOMPARE(QPoint(CreatedAt.x, CreatedAt.y), m_origin + QPoint(474, 54));
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), m_origin + QPoint(474, 54));
    QCOMPARE(QPoint(Form2->Left(), Form2->Top()), m_origin + QPoint(960, 360));
    QCOMPARE(Form1->screen(), QGuiApplication::primaryScreen());
}

void PrimaryDisplayTest::nudgeBoundsFollowThePrimaryDisplay_data()
{
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QPoint>("stopsAt");
    // From the start at (474, 54) the overlay can go 960 pixels left or right and 486 up or down.
    // Negative figures lie beyond the display's edge: with an origin at x = 1280, left stops at
    // 794.
    QTest::newRow("up") << "SpeedButton1" << QPoint(474, -432);
    QTest::newRow("down") << "SpeedButton2" << QPoint(474, 540);
    QTest::newRow("left") << "SpeedButton3" << QPoint(-486, 54);
    QTest::newRow("right") << "SpeedButton4" << QPoint(1434, 54);
}

void PrimaryDisplayTest::nudgeBoundsFollowThePrimaryDisplay()
{
    QFETCH(QString, arrow);
    QFETCH(QPoint, stopsAt);
    auto *button = Form2->findChild<TSpeedButton *>(arrow);
    QTest::mousePress(Form2->windowHandle(), Qt::LeftButton, {}, CentreInPanel(button));
    // More ticks than the longest way, 960 pixels, needs; the surplus shows that the overlay stays
    // at its bound.
    for (int tick = 0; tick < 2000; ++tick)
        Form1->Timer1Timer(Form1->Timer1);
    QTest::mouseRelease(Form2->windowHandle(), Qt::LeftButton, {}, CentreInPanel(button));
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), m_origin + stopsAt);
}

QTEST_MAIN(PrimaryDisplayTest)
#include "tst_PrimaryDisplay.moc"
