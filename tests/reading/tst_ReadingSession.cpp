#include "reading/ReadingSession.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using reading::LiveReading;
using reading::ReadingSession;
using reading::ReadingTarget;

namespace
{
// Stands in for the screen: counts grabs, can fail, can take its time or wait to be let go.
struct FakeCapture : capture::ScreenCapture
{
    struct Shared
    {
        std::atomic<int> grabs{0};
        std::atomic<int> running{0};
        std::atomic<int> mostAtOnce{0};
        std::atomic<bool> fail{false};
        std::atomic<int> delayMs{0};
        std::atomic<bool> gated{false};
        QSemaphore entered;
        QSemaphore release;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    capture::CapturedFrame Grab(const QRect &rect) override
    {
        const int now = ++shared->running;
        shared->mostAtOnce = std::max(shared->mostAtOnce.load(), now);
        ++shared->grabs;
        if (shared->gated)
        {
            shared->entered.release();
            shared->release.acquire();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(shared->delayMs.load()));
        capture::CapturedFrame frame;
        if (shared->fail)
            frame.problem = QStringLiteral("the screen went away");
        else
        {
            frame.ok = true;
            frame.area = rect;
            frame.image = focus::FocusImage(rect.width(), rect.height(), 10.0f);
        }
        --shared->running;
        return frame;
    }
};

// Keeps the event loop running while waiting for a grab to start.
bool WaitForGrab(FakeCapture::Shared &shared)
{
    for (int waited = 0; waited < 5000; waited += 5)
    {
        if (shared.entered.tryAcquire())
            return true;
        QTest::qWait(5);
    }
    return false;
}

ReadingTarget TargetAt(int x)
{
    return {QRect(x, 100, 128, 128), QRegion(x, 100, 4, 4), QPointF(x + 64, 164)};
}
} // namespace

// The worker thread as the reading window sees it, over a fake screen.
class ReadingSessionTest : public QObject
{
    Q_OBJECT

  private slots:
    void readsAtTheIntervalAndReportsWhatWasRead();
    void slowReadingsSkipFramesInsteadOfQueueing();
    void failingCaptureIsReportedAndReadingGoesOn();
    void readingOfAPlaceTheGuideHasLeftIsDropped();
    void endingWhileAReadingRunsReportsNothingAfterwards();
};

void ReadingSessionTest::readsAtTheIntervalAndReportsWhatWasRead()
{
    auto capture = std::make_unique<FakeCapture>();
    auto shared = capture->shared;
    ReadingSession session(
        std::move(capture), [] { return TargetAt(300); }, 20);
    QSignalSpy ready(&session, &ReadingSession::ReadingReady);
    QTRY_VERIFY_WITH_TIMEOUT(ready.size() >= 5, 5000);
    const auto result = ready.first().first().value<LiveReading>();
    QVERIFY(result.captured);
    QCOMPARE(result.target, TargetAt(300));
    QVERIFY(result.capturedAtMs > 0);
    // A uniform grey frame holds no star: a status, never a number.
    QVERIFY(!result.reading.ok());
}

void ReadingSessionTest::slowReadingsSkipFramesInsteadOfQueueing()
{
    auto capture = std::make_unique<FakeCapture>();
    auto shared = capture->shared;
    shared->delayMs = 120;
    int targetsAsked = 0;
    {
        ReadingSession session(
            std::move(capture),
            [&]
            {
                ++targetsAsked;
                return TargetAt(300);
            },
            10);
        QSignalSpy ready(&session, &ReadingSession::ReadingReady);
        QTRY_VERIFY_WITH_TIMEOUT(ready.size() >= 3, 5000);
        QVERIFY(session.SkippedFrames() > 0);
    }
    // One grab at a time, and no backlog of grabs run once the session ends.
    QCOMPARE(shared->mostAtOnce.load(), 1);
    QVERIFY(shared->grabs <= 5);
}

void ReadingSessionTest::failingCaptureIsReportedAndReadingGoesOn()
{
    auto capture = std::make_unique<FakeCapture>();
    auto shared = capture->shared;
    shared->fail = true;
    ReadingSession session(
        std::move(capture), [] { return TargetAt(300); }, 10);
    QSignalSpy ready(&session, &ReadingSession::ReadingReady);
    QTRY_VERIFY_WITH_TIMEOUT(ready.size() >= 2, 5000);
    const auto failed = ready.last().first().value<LiveReading>();
    QVERIFY(!failed.captured);
    QCOMPARE(failed.captureProblem, QStringLiteral("the screen went away"));
    QVERIFY(!failed.reading.ok());

    shared->fail = false;
    ready.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() && ready.last().first().value<LiveReading>().captured,
                             5000);
}

void ReadingSessionTest::readingOfAPlaceTheGuideHasLeftIsDropped()
{
    auto capture = std::make_unique<FakeCapture>();
    auto shared = capture->shared;
    shared->gated = true;
    int guideAt = 300;
    ReadingSession session(
        std::move(capture), [&] { return TargetAt(guideAt); }, 10);
    // However the test ends, the grab held back is let go before the session waits for it.
    const auto openGate = qScopeGuard(
        [&]
        {
            shared->gated = false;
            shared->release.release(10);
        });
    QSignalSpy ready(&session, &ReadingSession::ReadingReady);

    // The overlay moves while the first grab is under way.
    QVERIFY(WaitForGrab(*shared));
    guideAt = 310;
    shared->release.release();
    QTRY_COMPARE_WITH_TIMEOUT(session.DroppedReadings(), 1, 5000);

    // The next reading is of the new place, and is shown.
    QVERIFY(WaitForGrab(*shared));
    shared->release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 5000);
    for (const QList<QVariant> &signal : ready)
        QCOMPARE(signal.first().value<LiveReading>().target, TargetAt(310));
}

void ReadingSessionTest::endingWhileAReadingRunsReportsNothingAfterwards()
{
    auto capture = std::make_unique<FakeCapture>();
    auto shared = capture->shared;
    shared->delayMs = 80;
    int received = 0;
    {
        auto session = std::make_unique<ReadingSession>(
            std::move(capture), [] { return TargetAt(300); }, 10);
        connect(session.get(), &ReadingSession::ReadingReady, this, [&] { ++received; });
        QTRY_VERIFY_WITH_TIMEOUT(shared->running == 1, 5000);
        session.reset(); // waits for the grab under way
    }
    const int before = received;
    const int grabs = shared->grabs;
    QTest::qWait(200);
    QCOMPARE(received, before);
    QCOMPARE(shared->grabs.load(), grabs);
    QCOMPARE(shared->running.load(), 0);
}

QTEST_GUILESS_MAIN(ReadingSessionTest)
#include "tst_ReadingSession.moc"
