#include "EventStorm.h"
#include "GuideInvariants.h"
#include "HeldBackNudgeTicks.h"
#include "PanelInput.h"
#include "QuietMaskWarnings.h"
#include "StormTally.h"
#include "support/AppFixture.h"

#include <QTest>
#include <deque>

namespace
{
// Replay a failure with the seed and, to get there sooner, the event count it names.
std::uint64_t SeedFromEnvironment()
{
    bool ok = false;
    const qulonglong seed = qEnvironmentVariable("SPARVEL_STORM_SEED").toULongLong(&ok);
    return ok ? seed : 20261216;
}

int EventsFromEnvironment()
{
    bool ok = false;
    const int events = qEnvironmentVariableIntValue("SPARVEL_STORM_EVENTS", &ok);
    return ok && events > 0 ? events : 100000;
}

// Every so many events the picture, the window shape and the screen are compared with a full
// redraw, which costs as much as some tens of ordinary events; the rest after every event.
constexpr int PictureCadence = 50;

QString FailureReport(std::uint64_t seed, int index, const QString &fault,
                      const std::deque<QString> &recent)
{
    const QStringList lines(recent.begin(), recent.end());
    return QStringLiteral("seed %1, event %2: %3\nlast events:\n  %4\n"
                          "replay: SPARVEL_STORM_SEED=%1 SPARVEL_STORM_EVENTS=%5")
        .arg(seed)
        .arg(index)
        .arg(fault, lines.join(QStringLiteral("\n  ")))
        .arg(index + 1);
}
} // namespace

class EventStormTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void invariantsHoldThroughTheStorm();
    void nothingMovesOnceThePanelHasClosed();

  private:
    // Runs the storm; on the first broken invariant fails with the seed, the event index,
    // the events just before it and what is wrong.
    void RunStorm(std::uint64_t seed, int events, GuideInvariants &invariants);
    QString Summary(std::uint64_t seed, int events, const EventStorm &storm,
                    const StormTally &tally, const GuideInvariants &invariants) const;

    std::unique_ptr<QuietMaskWarnings> m_quiet;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<HeldBackNudgeTicks> m_ticks;
    PanelInput m_input;
};

void EventStormTest::init()
{
    m_quiet = std::make_unique<QuietMaskWarnings>();
    m_app = std::make_unique<AppFixture>();
    QTRY_VERIFY(!m_app->draws.empty());
    m_ticks = std::make_unique<HeldBackNudgeTicks>();
}

void EventStormTest::cleanup()
{
    m_input.ReleaseEverything(QPoint(5, 5));
    m_ticks.reset();
    m_app.reset();
    m_quiet.reset();
}

void EventStormTest::RunStorm(std::uint64_t seed, int events, GuideInvariants &invariants)
{
    EventStorm storm(seed, m_input);
    StormTally tally;
    std::deque<QString> recent;
    for (int i = 0; i < events; ++i)
    {
        recent.push_back(QStringLiteral("%1: %2").arg(i).arg(storm.Next()));
        if (recent.size() > 12)
            recent.pop_front();
        tally.AfterEvent();
        QString fault = invariants.State(m_input.Held());
        if (fault.isEmpty() && (i % PictureCadence == 0 || i == events - 1))
            fault = invariants.PictureAndShape();
        if (!fault.isEmpty())
            QFAIL(qPrintable(FailureReport(seed, i, fault, recent)));
    }
    qInfo("%s", qPrintable(Summary(seed, events, storm, tally, invariants)));
}

QString EventStormTest::Summary(std::uint64_t seed, int events, const EventStorm &storm,
                                const StormTally &tally, const GuideInvariants &invariants) const
{
    QStringList kinds;
    for (const auto &[kind, count] : storm.Kinds())
        kinds << QStringLiteral("%1 %2").arg(count).arg(kind);
    return QStringLiteral("seed %1: %2 events (%3); %4 coarse reports, %5 redraws, %6 colour "
                          "changes, %7 events left the overlay on a bound, %8 real ticks held back")
        .arg(seed)
        .arg(events)
        .arg(kinds.join(QStringLiteral(", ")))
        .arg(invariants.CoarseReports())
        .arg(m_app->draws.size())
        .arg(tally.ColourChanges())
        .arg(tally.AtABound())
        .arg(m_ticks->Dropped());
}

void EventStormTest::invariantsHoldThroughTheStorm()
{
    GuideInvariants invariants(*m_app);
    RunStorm(SeedFromEnvironment(), EventsFromEnvironment(), invariants);
}

// Closing the panel ends the program; until the loop ends, whatever still arrives must
// neither move the overlay nor break anything.
void EventStormTest::nothingMovesOnceThePanelHasClosed()
{
    GuideInvariants invariants(*m_app);
    RunStorm(SeedFromEnvironment() + 1, 2000, invariants);
    QVERIFY(Form2->close());
    const QPoint corner(Form1->Left(), Form1->Top());
    RunStorm(SeedFromEnvironment() + 2, 2000, invariants);
    QCOMPARE(QPoint(Form1->Left(), Form1->Top()), corner);
}

QTEST_MAIN(EventStormTest)
#include "tst_EventStorm.moc"
