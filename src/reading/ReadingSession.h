#pragma once

#include "capture/ScreenCapture.h"
#include "reading/LiveReading.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace reading
{

class ReadingWorker;

// Reads the screen under the guide on a thread of its own, a frame every interval. The
// caller's thread only works out what to read, which is cheap, and never waits for a reading.
// A reading still running when the next frame is due makes that frame wait until it is done:
// nothing queues beyond that one frame.
// A reading whose target has changed by the time it is done (the guide moved or was resized
// meanwhile) is dropped rather than shown as if it were of the new place.
class ReadingSession : public QObject
{
    Q_OBJECT

  public:
    // targetSource says what to read now, or nothing when there is nothing to read.
    ReadingSession(std::unique_ptr<capture::ScreenCapture> capture,
                   std::function<std::optional<ReadingTarget>()> targetSource, int intervalMs = 100,
                   QObject *parent = nullptr);
    // Stops the timer and waits for a reading in progress; none is reported after this.
    ~ReadingSession() override;

    int SkippedFrames() const { return m_skipped; }
    int DroppedReadings() const { return m_dropped; }

  signals:
    void ReadingReady(const reading::LiveReading &result);

  private:
    void FrameDue();
    void WorkerFinished(const reading::LiveReading &result);

    std::function<std::optional<ReadingTarget>()> m_targetSource;
    QThread m_thread;
    ReadingWorker *m_worker = nullptr;
    QTimer m_timer;
    bool m_busy = false;
    bool m_catchUp = false;
    int m_lastRequest = 0;
    int m_skipped = 0;
    int m_dropped = 0;
};

} // namespace reading
