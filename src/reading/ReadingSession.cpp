#include "reading/ReadingSession.h"

#include "reading/ReadingWorker.h"

namespace reading
{

ReadingSession::ReadingSession(std::unique_ptr<capture::ScreenCapture> capture,
                               std::function<std::optional<ReadingTarget>()> targetSource,
                               int intervalMs, QObject *parent)
    : QObject(parent), m_targetSource(std::move(targetSource))
{
    qRegisterMetaType<reading::ReadingTarget>();
    qRegisterMetaType<reading::LiveReading>();
    m_worker = new ReadingWorker(std::move(capture));
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &ReadingWorker::Finished, this, &ReadingSession::WorkerFinished,
            Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("focus reading"));
    m_thread.start();

    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ReadingSession::FrameDue);
    m_timer.start();
}

ReadingSession::~ReadingSession()
{
    m_timer.stop();
    disconnect(m_worker, nullptr, this, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void ReadingSession::FrameDue()
{
    if (m_busy)
    {
        ++m_skipped;
        m_catchUp = true;
        return;
    }
    const std::optional<ReadingTarget> target = m_targetSource();
    if (!target)
        return;
    m_busy = true;
    const int id = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, t = *target] { worker->Read(id, t); },
        Qt::QueuedConnection);
}

void ReadingSession::WorkerFinished(const LiveReading &result)
{
    if (result.requestId != m_lastRequest)
        return;
    m_busy = false;
    // A frame fell due while this one was read: read it now rather than at the next tick,
    // which under load would add up to a whole interval to the delay. Still one at a time,
    // and never more often than the interval.
    if (m_catchUp)
    {
        m_catchUp = false;
        QMetaObject::invokeMethod(this, &ReadingSession::FrameDue, Qt::QueuedConnection);
    }
    const std::optional<ReadingTarget> now = m_targetSource();
    if (!now || now->square != result.target.square)
    {
        ++m_dropped;
        return;
    }
    emit ReadingReady(result);
}

} // namespace reading
