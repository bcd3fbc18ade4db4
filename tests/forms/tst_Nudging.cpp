/*
 * Presses the panel's arrow buttons and checks how the overlay moves: one pixel at once, then one
 * more for each timer tick until the button is released or a bound is reached. Press and ReleaseAt
 * send the two halves of a click separately, so a test can look at the state while the button is
 * held. Most movement tests call the timer's handler directly, with the period set to an hour, so
 * their step counts don't depend on real time. The tests of rhythm set a short period and wait for
 * it.
 */
#include "forms/Screen.h"
#include "support/AppFixture.h"
#include "support/Pictures.h"

#include <QTest>
#include <QWindow>

namespace
{

void Press(const QWidget *control, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(Form2->windowHandle(), button, {}, CentreInPanel(control));
}

// Takes a point rather than a control, since a release may also fall where there is no control.
void ReleaseAt(QPoint where, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(Form2->windowHandle(), button, {}, where);
}

QPoint OverlayCorner()
{
    return {Form1->Left(), Form1->Top()};
}

// Runs the timer's ticks by hand, as the loop would, until the overlay stops moving.
int TicksUntilStopped()
{
    int moved = 0;
    for (QPoint before = OverlayCorner();; before = OverlayCorner())
    {
        Form1->Timer1Timer(Form1->Timer1);
        if (OverlayCorner() == before)
            return moved;
        ++moved;
    }
}
} // namespace

class NudgingTest : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        m_app = std::make_unique<AppFixture>();
        // No timed step may slip in between a press and the check of its immediate step;
        // tests that want ticks choose their own period.
        Form1->Timer1->SetInterval(3600 * 1000);
    }
    void cleanup() { m_app.reset(); }

    void eachArrowMovesItsWay_data();
    void eachArrowMovesItsWay();
    void holdingUpStopsAtTheBound();
    void shortClickMovesOnePixel();
    void pressAtABoundDoesNothing();
    void doublePressMakesTwoImmediateSteps();
    void anyReleaseOfTheNudgingButtonStops_data();
    void anyReleaseOfTheNudgingButtonStops();
    void speedChoiceSetsThePeriod();
    void firstPressKeepsTheRunningRhythm();
    void pressAfterAReleaseStartsAFreshPeriod();
    void speedChangeWhileStoppedAppliesAtTheNextPress();
    void timedStepsMoveTheOverlay();
    void nothingWakesTheProgramBeforeTheFirstPress();

  private:
    std::unique_ptr<AppFixture> m_app;
};

// The codes do not follow the buttons' numbers: up is 1, left 2, right 3 and down 4.
void NudgingTest::eachArrowMovesItsWay_data()
{
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<int>("code");
    QTest::addColumn<QPoint>("step");
    QTest::newRow("up") << "SpeedButton1" << 1 << QPoint(0, -1);
    QTest::newRow("down") << "SpeedButton2" << 4 << QPoint(0, 1);
    QTest::newRow("left") << "SpeedButton3" << 2 << QPoint(-1, 0);
    QTest::newRow("right") << "SpeedButton4" << 3 << QPoint(1, 0);
}

void NudgingTest::eachArrowMovesItsWay()
{
    QFETCH(QString, arrow);
    QFETCH(int, code);
    QFETCH(QPoint, step);
    auto *button = Form2->findChild<TSpeedButton *>(arrow);
    const QPoint start = OverlayCorner();
    Press(button);
    QCOMPARE(Form1->Guide().NudgeDirection(), code);
    QCOMPARE(OverlayCorner(), start + step);
    // The position the form reports through Left and Top must also be that of the real window.
    QCOMPARE(Form1->pos(), start + step);
    Form1->Timer1Timer(Form1->Timer1);
    QCOMPARE(OverlayCorner(), start + 2 * step);
    ReleaseAt(CentreInPanel(button));
    QVERIFY(!Form1->Timer1->Enabled());
    // The direction outlasts the release; a nudge has ended when the timer is disabled, not when
    // the code is 0.
    QCOMPARE(Form1->Guide().NudgeDirection(), code);
}

void NudgingTest::holdingUpStopsAtTheBound()
{
    Press(Form2->SpeedButton1);
    // The press has made one step before any tick. On a screen 1080 high the top goes from 54 to
    // -432, which is 486 steps: 1 by the press and 485 by ticks.
    const int steps = 1 + TicksUntilStopped();
    QCOMPARE(Form1->Top(), Form1->NudgeLimits.minTop);
    if (Screen->Height() == 1080)
        QCOMPARE(steps, 486);
    if (Screen->Height() == 768)
        QCOMPARE(steps, 344);
    ReleaseAt(CentreInPanel(Form2->SpeedButton1));
    // Starting from the upper bound, the down arrow crosses the whole range to the lower one.
    Press(Form2->SpeedButton2);
    TicksUntilStopped();
    QCOMPARE(Form1->Top(), Form1->NudgeLimits.maxTop);
}

void NudgingTest::shortClickMovesOnePixel()
{
    const QPoint start = OverlayCorner();
    QTest::mouseClick(Form2->windowHandle(), Qt::LeftButton, {},
                      CentreInPanel(Form2->SpeedButton4));
    // Lets pending events run, to show that nothing queued by the click moves the overlay further.
    AppFixture::ProcessEvents();
    QCOMPARE(OverlayCorner(), start + QPoint(1, 0));
    QVERIFY(!Form1->Timer1->Enabled());
}

// The bound holds for the immediate step of a press as well as for the timed ones.
void NudgingTest::pressAtABoundDoesNothing()
{
    Press(Form2->SpeedButton3);
    TicksUntilStopped();
    ReleaseAt(CentreInPanel(Form2->SpeedButton3));
    QCOMPARE(Form1->Left(), Form1->NudgeLimits.minLeft);
    Press(Form2->SpeedButton3);
    QCOMPARE(Form1->Left(), Form1->NudgeLimits.minLeft);
    ReleaseAt(CentreInPanel(Form2->SpeedButton3));
    // The opposite arrow moves at once.
    Press(Form2->SpeedButton4);
    QCOMPARE(Form1->Left(), Form1->NudgeLimits.minLeft + 1);
    ReleaseAt(CentreInPanel(Form2->SpeedButton4));
}

// A double click arrives as two presses with their releases, and the second press must step like
// the first: 2 pixels down in total.
void NudgingTest::doublePressMakesTwoImmediateSteps()
{
    const QPoint start = OverlayCorner();
    QTest::mouseDClick(Form2->windowHandle(), Qt::LeftButton, {},
                       CentreInPanel(Form2->SpeedButton2));
    QCOMPARE(OverlayCorner(), start + QPoint(0, 2));
    QVERIFY(!Form1->Timer1->Enabled());
}

void NudgingTest::anyReleaseOfTheNudgingButtonStops_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// Released away from the arrows, on the panel's background, the nudge still ends.
void NudgingTest::anyReleaseOfTheNudgingButtonStops()
{
    QFETCH(Qt::MouseButton, button);
    const QPoint start = OverlayCorner();
    Press(Form2->SpeedButton1, button);
    QCOMPARE(OverlayCorner(), start + QPoint(0, -1));
    QVERIFY(Form1->Timer1->Enabled());
    // The panel is 351 by 180, so this point lies near its lower left corner.
    ReleaseAt(QPoint(5, 170), button);
    QVERIFY(!Form1->Timer1->Enabled());
}

void NudgingTest::speedChoiceSetsThePeriod()
{
    const QList<QAbstractButton *> items = Form2->RadioGroup1->findChildren<QAbstractButton *>();
    QCOMPARE(items.size(), 3);
    const int periods[] = {50, 20, 1};
    // The panel starts on item 1, so beginning with 2 makes each click in this order a real
    // change. Items 0, 1 and 2 stand for 50, 20 and 1 milliseconds.
    for (int i : {2, 0, 1, 2})
    {
        QTest::mouseClick(items[i], Qt::LeftButton);
        QCOMPARE(Form2->RadioGroup1->ItemIndex(), i);
        QCOMPARE(Form1->Timer1->Interval(), periods[i]);
    }
}

// The timer is already enabled at start-up. Of the 300 milliseconds about 150 are gone at the
// press, so about 150 remain; a restart would show nearly 300, and the limit of 250 separates the
// two.
void NudgingTest::firstPressKeepsTheRunningRhythm()
{
    Form1->Timer1->SetInterval(300);
    QTest::qWait(150);
    Press(Form2->SpeedButton1);
    // Enabling a running timer changes nothing: the next tick comes at the old rhythm.
    QVERIFY(Form1->Timer1->IsRunning());
    QVERIFY2(Form1->Timer1->RemainingTime() < 250,
             qPrintable(QString::number(Form1->Timer1->RemainingTime())));
}

// Here the release has stopped the timer, so the wait uses up none of the period and the press
// begins a full 300 milliseconds.
void NudgingTest::pressAfterAReleaseStartsAFreshPeriod()
{
    Form1->Timer1->SetInterval(300);
    Press(Form2->SpeedButton1);
    ReleaseAt(CentreInPanel(Form2->SpeedButton1));
    QVERIFY(!Form1->Timer1->IsRunning());
    QTest::qWait(150);
    Press(Form2->SpeedButton1);
    QVERIFY(Form1->Timer1->IsRunning());
    QVERIFY2(Form1->Timer1->RemainingTime() > 250,
             qPrintable(QString::number(Form1->Timer1->RemainingTime())));
}

void NudgingTest::speedChangeWhileStoppedAppliesAtTheNextPress()
{
    Press(Form2->SpeedButton1);
    ReleaseAt(CentreInPanel(Form2->SpeedButton1));
    // Choosing a speed stores the new period but must not set the stopped timer going.
    QTest::mouseClick(Form2->RadioGroup1->findChildren<QAbstractButton *>().at(0), Qt::LeftButton);
    QCOMPARE(Form1->Timer1->Interval(), 50);
    QVERIFY(!Form1->Timer1->IsRunning());
    Press(Form2->SpeedButton1);
    QVERIFY(Form1->Timer1->IsRunning());
    QVERIFY(Form1->Timer1->RemainingTime() > 40);
}

void NudgingTest::timedStepsMoveTheOverlay()
{
    Form1->Timer1->SetInterval(20);
    const int start = Form1->Top();
    Press(Form2->SpeedButton1);
    // Four pixels are the immediate step and at least three ticks.
    QTRY_VERIFY(Form1->Top() <= start - 4);
    ReleaseAt(CentreInPanel(Form2->SpeedButton1));
    const int stopped = Form1->Top();
    // Five periods long, enough for a timer still running to give itself away.
    QTest::qWait(100);
    QCOMPARE(Form1->Top(), stopped);
}

// The timer keeps its rhythm on paper until a press gives it something to move.
void NudgingTest::nothingWakesTheProgramBeforeTheFirstPress()
{
    int ticks = 0;
    // Wraps the handler to count its calls. The capture copies the old handler before the
    // assignment replaces it; otherwise the wrapper would call itself.
    Form1->Timer1->OnTimer = [&ticks, tick = Form1->Timer1->OnTimer](TObject *sender)
    {
        ++ticks;
        tick(sender);
    };
    Form1->Timer1->SetInterval(20);
    // Running and armed are separate states: the timer counts as running from the start, but no
    // tick is delivered until it is armed.
    QVERIFY(Form1->Timer1->IsRunning());
    QVERIFY(!Form1->Timer1->IsArmed());
    // Ten periods pass without a tick.
    QTest::qWait(200);
    QCOMPARE(ticks, 0);
    const int start = Form1->Top();
    Press(Form2->SpeedButton1);
    QVERIFY(Form1->Timer1->IsArmed());
    QTRY_VERIFY(ticks >= 3);
    // One pixel for the press and one for each tick: after 3 ticks the top is at start - 4.
    QCOMPARE(Form1->Top(), start - 1 - ticks);
    // The wrapper refers to the local counter, so the ticks have to end before this function
    // returns.
    ReleaseAt(CentreInPanel(Form2->SpeedButton1));
    QVERIFY(!Form1->Timer1->IsArmed());
}

QTEST_MAIN(NudgingTest)
#include "tst_Nudging.moc"
