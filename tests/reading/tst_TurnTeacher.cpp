#include "reading/TurnTeacher.h"
#include "reading/TurnWords.h"

#include <QTest>

using reading::TurnTeacher;
using Advice = TurnTeacher::Advice;
using State = TurnTeacher::State;

Q_DECLARE_METATYPE(Advice)

namespace
{
constexpr double Sigma = 0.03;
constexpr double Tolerance = 0.2;

// Readings ten a second, from t on, all at one error.
std::int64_t Feed(TurnTeacher &teacher, std::int64_t t, int count, double error, double phi)
{
    for (int i = 0; i < count; ++i, t += 100)
        teacher.Add(t, error, Sigma, phi);
    return t;
}

// A focuser on which turning inward changes the error by `inwardChange`: the user teaches it
// at `phi`, from an error of `start`.
TurnTeacher Taught(double start, double inwardChange, double phi)
{
    TurnTeacher teacher;
    std::int64_t t = Feed(teacher, 0, 5, start, phi);
    teacher.StartTeaching(t);
    t = Feed(teacher, t, 3, start, phi); // before the hand moves
    Feed(teacher, t, 5, start + inwardChange, phi);
    return teacher;
}
} // namespace

// Which way to turn the focuser, learned from one small turn inward.
class TurnTeacherTest : public QObject
{
    Q_OBJECT

  private slots:
    void learnsWhichWayIsIn_data();
    void learnsWhichWayIsIn();
    void aSingleJumpTeachesNothing();
    void forgetsWhenTheMaskTurns();
    void spikeWrappingPastHalfATurnKeepsTheLesson();
    void givesUpWhenNothingChanges();
    void needsReadingsToStart();
    void wordsForEachState();
};

void TurnTeacherTest::learnsWhichWayIsIn_data()
{
    QTest::addColumn<double>("inwardChange");
    QTest::addColumn<double>("error");
    QTest::addColumn<Advice>("advice");
    // Inward made the error grow: a positive error wants outward.
    QTest::newRow("inward raises e; e > 0") << 0.5 << 1.2 << Advice::Outward;
    QTest::newRow("inward raises e; e < 0") << 0.5 << -0.9 << Advice::Inward;
    QTest::newRow("inward lowers e; e > 0") << -0.5 << 1.2 << Advice::Inward;
    QTest::newRow("inward lowers e; e < 0") << -0.5 << -0.9 << Advice::Outward;
    QTest::newRow("within the tolerance") << 0.5 << 0.1 << Advice::Hold;
}

void TurnTeacherTest::learnsWhichWayIsIn()
{
    QFETCH(double, inwardChange);
    QFETCH(double, error);
    QFETCH(Advice, advice);
    const TurnTeacher teacher = Taught(1.5, inwardChange, 40.0);
    QCOMPARE(teacher.CurrentState(), State::Taught);
    QCOMPARE(teacher.AdviceFor(error, 41.0, Tolerance), advice);
    QCOMPARE(teacher.AdviceFor(std::nullopt, 40.0, Tolerance), Advice::None);
}

void TurnTeacherTest::aSingleJumpTeachesNothing()
{
    TurnTeacher teacher;
    std::int64_t t = Feed(teacher, 0, 5, 1.0, 10.0);
    teacher.StartTeaching(t);
    t = Feed(teacher, t, 1, 1.8, 10.0); // one reading off, then back
    t = Feed(teacher, t, 1, 1.0, 10.0);
    t = Feed(teacher, t, 2, 1.8, 10.0);
    QCOMPARE(teacher.CurrentState(), State::Watching);
    // Changes within the noise are no lesson either.
    Feed(teacher, t, 10, 1.0 + 2 * Sigma, 10.0);
    QCOMPARE(teacher.CurrentState(), State::Watching);
    QCOMPARE(teacher.AdviceFor(1.0, 10.0, Tolerance), Advice::None);
}

void TurnTeacherTest::forgetsWhenTheMaskTurns()
{
    TurnTeacher teacher = Taught(1.5, 0.5, 40.0);
    Feed(teacher, 10'000, 3, 1.0, 42.5); // within a few degrees: kept
    QCOMPARE(teacher.CurrentState(), State::Taught);
    Feed(teacher, 11'000, 1, 1.0, 44.0);
    QCOMPARE(teacher.CurrentState(), State::Untaught);
    QCOMPARE(teacher.LastEnding(), TurnTeacher::Ending::MaskTurned);
    QCOMPARE(teacher.AdviceFor(1.0, 40.0, Tolerance), Advice::None);
}

void TurnTeacherTest::spikeWrappingPastHalfATurnKeepsTheLesson()
{
    // Taught at 179.5 degrees; the spike then reads 0.5, whose normal points the other way,
    // so the same focus reads with the opposite sign and the advice must stay the same.
    const TurnTeacher teacher = Taught(1.5, 0.5, 179.5);
    QCOMPARE(teacher.AdviceFor(1.2, 179.5, Tolerance), Advice::Outward);
    QCOMPARE(teacher.AdviceFor(-1.2, 0.5, Tolerance), Advice::Outward);
    TurnTeacher moved = teacher;
    Feed(moved, 20'000, 3, -1.2, 0.5);
    QCOMPARE(moved.CurrentState(), State::Taught);
}

void TurnTeacherTest::givesUpWhenNothingChanges()
{
    TurnTeacher teacher;
    std::int64_t t = Feed(teacher, 0, 5, 1.0, 10.0);
    teacher.StartTeaching(t);
    Feed(teacher, t, 10 * 31, 1.0, 10.0);
    QCOMPARE(teacher.CurrentState(), State::Untaught);
    QCOMPARE(teacher.LastEnding(), TurnTeacher::Ending::NoChangeSeen);
}

void TurnTeacherTest::needsReadingsToStart()
{
    TurnTeacher teacher;
    teacher.Add(0, 1.0, Sigma, 10.0);
    teacher.Add(100, std::nullopt, 0.0, 0.0);
    QVERIFY(!teacher.StartTeaching(200));
    QCOMPARE(teacher.LastEnding(), TurnTeacher::Ending::NoReadings);
    // Readings of long ago do not count either.
    Feed(teacher, 1000, 5, 1.0, 10.0);
    QVERIFY(!teacher.StartTeaching(10'000));
}

void TurnTeacherTest::wordsForEachState()
{
    TurnTeacher teacher;
    QVERIFY(reading::DirectionInWords(teacher, Advice::None, std::nullopt).contains("Teach"));
    std::int64_t t = Feed(teacher, 0, 5, 1.0, 10.0);
    teacher.StartTeaching(t);
    QCOMPARE(reading::DirectionInWords(teacher, Advice::None, 1.0),
             QStringLiteral("Turn the focuser a little inward now."));
    const TurnTeacher taught = Taught(1.5, 0.5, 40.0);
    QCOMPARE(reading::DirectionInWords(taught, Advice::Outward, 1.23),
             QStringLiteral("Turn outward (+1.23 px)"));
    QCOMPARE(reading::DirectionInWords(taught, Advice::Inward, -0.5),
             QStringLiteral("Turn inward (-0.50 px)"));
    // Never a direction without a number.
    QVERIFY(!reading::DirectionInWords(taught, Advice::None, std::nullopt).contains("Turn"));
}

QTEST_APPLESS_MAIN(TurnTeacherTest)
#include "tst_TurnTeacher.moc"
