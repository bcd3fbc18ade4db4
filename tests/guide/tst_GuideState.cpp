#include "guide/GuideState.h"
#include "guide/Nudge.h"

#include <QTest>
#include <functional>
#include <vector>

using guide::GuideChange;
using guide::GuidePart;
using guide::GuideState;

Q_DECLARE_METATYPE(GuideChange)

namespace
{
using Write = std::function<void(GuideState &)>;

// Everything a reader of the state can see, to compare in one go.
struct Seen
{
    int sizeStep;
    int coarse;
    int fine;
    TColor centre;
    TColor large;
    TColor small;
    int speed;
    int direction;
    bool nudging;
    friend bool operator==(const Seen &, const Seen &) = default;
};

Seen SeenIn(const GuideState &state)
{
    return {state.SizeStep(),
            state.Coarse(),
            state.FineTenths(),
            state.Colour(GuidePart::CentreLine),
            state.Colour(GuidePart::LargeTicks),
            state.Colour(GuidePart::SmallTicks),
            state.NudgeSpeed(),
            state.NudgeDirection(),
            state.Nudging()};
}

// The panel's start: size 30, angle 0, medium speed, no colours before the overlay gives them.
constexpr Seen Start{30, 0, 0, 0, 0, 0, 1, guide::NudgeNone, false};

Seen With(std::function<void(Seen &)> change)
{
    Seen seen = Start;
    change(seen);
    return seen;
}
} // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Seen)

class GuideStateTest : public QObject
{
    Q_OBJECT

  private slots:
    void startsAsThePanelDoes();
    void eachWrite_data();
    void eachWrite();
    void aRepeatedWriteIsReportedAgain();
    void observersInOrderUntilTheyLeave();
    void anObserverMayLeaveWhileBeingTold();
    void putAwayNothingNudges();
};

void GuideStateTest::startsAsThePanelDoes()
{
    const GuideState state;
    QVERIFY(SeenIn(state) == Start);
    QVERIFY(!state.IsPutAway());
}

void GuideStateTest::eachWrite_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Seen>("expected");
    QTest::addColumn<GuideChange>("reported");

    QTest::newRow("size") << Write([](GuideState &s) { s.SetSizeStep(57); })
                          << With([](Seen &e) { e.sizeStep = 57; }) << GuideChange::Size;
    QTest::newRow("size above the range")
        << Write([](GuideState &s) { s.SetSizeStep(101); })
        << With([](Seen &e) { e.sizeStep = 100; }) << GuideChange::Size;
    QTest::newRow("size below the range")
        << Write([](GuideState &s) { s.SetSizeStep(-1); }) << With([](Seen &e) { e.sizeStep = 0; })
        << GuideChange::Size;
    QTest::newRow("angle") << Write([](GuideState &s) { s.SetAngle(123, -4); })
                           << With(
                                  [](Seen &e)
                                  {
                                      e.coarse = 123;
                                      e.fine = -4;
                                  })
                           << GuideChange::Angle;
    QTest::newRow("angle past both ends") << Write([](GuideState &s) { s.SetAngle(181, 10); })
                                          << With(
                                                 [](Seen &e)
                                                 {
                                                     e.coarse = 180;
                                                     e.fine = 9;
                                                 })
                                          << GuideChange::Angle;
    QTest::newRow("angle before both ends") << Write([](GuideState &s) { s.SetAngle(-1, -10); })
                                            << With(
                                                   [](Seen &e)
                                                   {
                                                       e.coarse = 0;
                                                       e.fine = -9;
                                                   })
                                            << GuideChange::Angle;
    QTest::newRow("centre line colour")
        << Write([](GuideState &s) { s.SetColour(GuidePart::CentreLine, clAqua); })
        << With([](Seen &e) { e.centre = clAqua; }) << GuideChange::Colour;
    QTest::newRow("large ticks colour")
        << Write([](GuideState &s) { s.SetColour(GuidePart::LargeTicks, clBlue); })
        << With([](Seen &e) { e.large = clBlue; }) << GuideChange::Colour;
    QTest::newRow("small ticks colour")
        << Write([](GuideState &s) { s.SetColour(GuidePart::SmallTicks, clLime); })
        << With([](Seen &e) { e.small = clLime; }) << GuideChange::Colour;
    QTest::newRow("speed") << Write([](GuideState &s) { s.SetNudgeSpeed(2); })
                           << With([](Seen &e) { e.speed = 2; }) << GuideChange::NudgeSpeed;
    // The overlay keeps its pace for a choice of none; the state must not turn it into one.
    QTest::newRow("speed choosing none")
        << Write([](GuideState &s) { s.SetNudgeSpeed(-1); }) << With([](Seen &e) { e.speed = -1; })
        << GuideChange::NudgeSpeed;
    QTest::newRow("nudge") << Write([](GuideState &s) { s.StartNudge(guide::NudgeLeft); })
                           << With(
                                  [](Seen &e)
                                  {
                                      e.direction = guide::NudgeLeft;
                                      e.nudging = true;
                                  })
                           << GuideChange::NudgeStarted;
    QTest::newRow("nudge let go keeps its way")
        << Write(
               [](GuideState &s)
               {
                   s.StartNudge(guide::NudgeDown);
                   s.StopNudge();
               })
        << With([](Seen &e) { e.direction = guide::NudgeDown; }) << GuideChange::NudgeStopped;
}

// Each write changes only its own part and is reported as what it was about.
void GuideStateTest::eachWrite()
{
    QFETCH(Write, write);
    QFETCH(Seen, expected);
    QFETCH(GuideChange, reported);
    GuideState state;
    std::vector<GuideChange> told;
    std::vector<Seen> seenWhenTold;
    state.Subscribe(
        [&](GuideChange change)
        {
            told.push_back(change);
            seenWhenTold.push_back(SeenIn(state));
        });
    write(state);
    QVERIFY(SeenIn(state) == expected);
    QVERIFY(!told.empty());
    QCOMPARE(told.back(), reported);
    // Observers see the write already made, never half of it.
    QVERIFY(seenWhenTold.back() == expected);
}

// The guide redraws for every slider report, at the end of the range too, and for a colour
// chosen again.
void GuideStateTest::aRepeatedWriteIsReportedAgain()
{
    GuideState state;
    int told = 0;
    state.Subscribe([&](GuideChange) { ++told; });
    state.SetAngle(180, 0);
    state.SetAngle(180, 0);
    state.SetAngle(500, 0);
    state.SetColour(GuidePart::CentreLine, clRed);
    state.SetColour(GuidePart::CentreLine, clRed);
    QCOMPARE(told, 5);
}

void GuideStateTest::observersInOrderUntilTheyLeave()
{
    GuideState state;
    QStringList told;
    const int first = state.Subscribe([&](GuideChange) { told << "first"; });
    state.Subscribe([&](GuideChange) { told << "second"; });
    state.SetSizeStep(10);
    state.Unsubscribe(first);
    state.SetSizeStep(11);
    // Leaving twice, or with what was never given, disturbs no one.
    state.Unsubscribe(first);
    state.Unsubscribe(12345);
    state.SetSizeStep(12);
    QCOMPARE(told, QStringList({"first", "second", "second", "second"}));
}

void GuideStateTest::anObserverMayLeaveWhileBeingTold()
{
    GuideState state;
    int first = 0;
    int toldFirst = 0;
    int toldSecond = 0;
    first = state.Subscribe(
        [&](GuideChange)
        {
            ++toldFirst;
            state.Unsubscribe(first);
        });
    state.Subscribe([&](GuideChange) { ++toldSecond; });
    state.SetSizeStep(1);
    state.SetSizeStep(2);
    QCOMPARE(toldFirst, 1);
    QCOMPARE(toldSecond, 2);
}

// The panel closing puts the guide away; an arrow pressed after that moves nothing.
void GuideStateTest::putAwayNothingNudges()
{
    GuideState state;
    std::vector<GuideChange> told;
    state.Subscribe([&](GuideChange change) { told.push_back(change); });
    state.StartNudge(guide::NudgeUp);
    state.PutAway();
    QVERIFY(state.IsPutAway());
    QVERIFY(!state.Nudging());
    state.StartNudge(guide::NudgeRight);
    QCOMPARE(state.NudgeDirection(), int(guide::NudgeUp));
    QVERIFY(!state.Nudging());
    QCOMPARE(told, (std::vector{GuideChange::NudgeStarted, GuideChange::PutAway}));
    // What it looks like can still be read and written.
    state.SetAngle(5, 5);
    QCOMPARE(state.Coarse(), 5);
}

QTEST_GUILESS_MAIN(GuideStateTest)
#include "tst_GuideState.moc"
