/*
 * Closes each of the two windows and checks what is left afterwards: the timer, the visible
 * windows, the logged close handlers and the application's terminated state. The windows and the
 * log are globals shared by the tests, so a new fixture is built before each test and dropped
 * after it. The last test also runs the event loop, to see that it ends by itself.
 */
#include "support/AppFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

class ClosingTest : public QObject
{
    Q_OBJECT

  private slots:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup() { m_app.reset(); }

    void closingThePanelReleasesTheTimerThenEnds();
    void nothingMovesTheOverlayOnceThePanelIsClosed();
    void closingTheOverlayEndsWithoutThePanelsHandler();
    void waitingEventsAreDispatchedBeforeTheLoopEnds();

  private:
    std::unique_ptr<AppFixture> m_app;
};

void ClosingTest::closingThePanelReleasesTheTimerThenEnds()
{
    // Starts as true so that the check below also fails if the timer's destroyed signal is not
    // emitted during the close.
    bool terminatedWhenReleased = true;
    connect(Form1->Timer1, &QObject::destroyed, this,
            [&] { terminatedWhenReleased = Application->Terminated(); });
    QVERIFY(Form2->close());
    QCOMPARE(HandlerLog().count("Form2.FormClose"), 1);
    QVERIFY(!HandlerLog().contains("Form1.FormClose"));
    QVERIFY(!terminatedWhenReleased);
    QCOMPARE(Form1->Timer1, nullptr);
    QVERIFY(Application->Terminated());
    QVERIFY(Form2->isHidden());
    QVERIFY(Form1->isVisible());
}

void ClosingTest::nothingMovesTheOverlayOnceThePanelIsClosed()
{
    // An arrow held while the panel closes, then released: nothing may reach the timer.
    Form2->SpeedButton1MouseDown(Form2->SpeedButton1, TMouseButton::mbLeft, {}, 1, 1);
    Form2->close();
    // Read after the close, so the step made by the first press is not counted as a later
    // movement.
    const QPoint corner(Form1->Left(), Form1->Top());
    Form2->SpeedButton1MouseUp(Form2->SpeedButton1, TMouseButton::mbLeft, {}, 1, 1);
    Form2->SpeedButton4MouseDown(Form2->SpeedButton4, TMouseButton::mbLeft, {}, 1, 1);
    Form2->RadioGroup1Click(Form2->RadioGroup1);
    QTest::qWait(50);
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), corner);
    QCOMPARE(Form1->Timer1, nullptr);
}

void ClosingTest::closingTheOverlayEndsWithoutThePanelsHandler()
{
    // The overlay stays on the screen until the application object goes.
    QVERIFY(!Form1->close());
    QCOMPARE(HandlerLog().count("Form1.FormClose"), 1);
    QVERIFY(!HandlerLog().contains("Form2.FormClose"));
    QVERIFY(Application->Terminated());
    // The timer survives here because the panel's close handler, which releases it in the first
    // test, has not run.
    QVERIFY(Form1->Timer1 != nullptr);
    QVERIFY(Form1->isVisible());
}

void ClosingTest::waitingEventsAreDispatchedBeforeTheLoopEnds()
{
    bool dispatched = false;
    QMetaObject::invokeMethod(
        this, [&] { dispatched = true; }, Qt::QueuedConnection);
    // The request to end comes before the loop starts and behind the queued call. Result 0 means
    // the loop ended by itself; the five-second guard would return 1.
    Form2->close();
    QTimer::singleShot(5000, qApp, [] { QApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(dispatched);
}

QTEST_MAIN(ClosingTest)
#include "tst_Closing.moc"
