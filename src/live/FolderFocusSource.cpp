/*
 * Turns the frames saved into a watched folder into live readings and into the night's fit. The
 * worker reads files on its own thread and hands each frame back by a queued signal, while the
 * widgets and the night's series stay on this object's thread. Two flags gate what comes back: a
 * frame counts only while the folder is the chosen source and a watch is on. An accepted frame
 * first passes the spike angle's continuity, is then shown and perhaps added to the series, and
 * goes out last as ReadingReady.
 */
#include "live/FolderFocusSource.h"

#include "live/CameraSourcePanel.h"
#include "live/FocusReadingWindow.h"
#include "live/FolderSourcePanel.h"
#include "live/NightWindow.h"

namespace live
{

namespace
{
// Frames come when the capture program saves them, minutes apart on a long exposure.
constexpr int kFolderStaleMs = 30 * 60'000;
} // namespace

FolderFocusSource::FolderFocusSource(FocusReadingWindow *window, CameraSourcePanel *choice)
    : m_window(window), m_panel(new FolderSourcePanel(window)),
      m_night(std::make_unique<NightWindow>()), m_worker(new FolderReadingWorker)
{
    // A queued signal copies its argument across threads, so the frame's type has to be known to
    // Qt before the first one is sent.
    qRegisterMetaType<live::FolderFrame>();
    window->AddSourceControls(m_panel);
    choice->OfferFolder();
    // The worker is made without a parent, since Qt does not move an object that has one; the
    // destructor therefore deletes it by hand.
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("watched folder"));
    m_thread.start();

    connect(choice, &CameraSourcePanel::FolderChosen, this, &FolderFocusSource::Choose);
    connect(m_panel, &FolderSourcePanel::WatchRequested, this, &FolderFocusSource::Watch);
    connect(m_panel, &FolderSourcePanel::StopRequested, this,
            [this]
            {
                // Read before StopWatching clears it, so that WatchEnded goes out only if a watch
                // was on.
                const bool watching = m_watching;
                StopWatching();
                if (watching)
                    emit WatchEnded();
            });
    connect(m_panel, &FolderSourcePanel::NightRequested, this, &FolderFocusSource::ShowNight);
    connect(m_worker, &FolderReadingWorker::FrameRead, this, &FolderFocusSource::FrameRead,
            Qt::QueuedConnection);
    connect(
        m_worker, &FolderReadingWorker::Watching, m_panel,
        [this](const QString &folder)
        { m_panel->ShowStatus(tr("Watching %1 and the folders below it.").arg(folder)); },
        Qt::QueuedConnection);
    connect(
        m_worker, &FolderReadingWorker::Problem, this,
        [this](const QString &message)
        {
            m_panel->ShowStatus(message, true);
            if (m_watching && message.startsWith(QStringLiteral("not watching")))
                return; // one subfolder left out; the watch goes on
            // Cleared here rather than through StopWatching, which would put "Not watching." over
            // the problem just shown.
            m_watching = false;
            m_panel->ShowWatching(false);
        },
        Qt::QueuedConnection);
}

FolderFocusSource::~FolderFocusSource()
{
    // The panel is disconnected separately because it, not this object, is the receiver of the
    // Watching connection.
    disconnect(m_worker, nullptr, this, nullptr);
    disconnect(m_worker, nullptr, m_panel, nullptr);
    // The watcher's objects are the worker thread's: they go with it.
    QMetaObject::invokeMethod(m_worker, &FolderReadingWorker::StopWatching,
                              Qt::BlockingQueuedConnection);
    // Only after the blocking call above, which needs the thread's event loop still running to
    // return. The worker is deleted once the thread has finished, when none of its code can be
    // running.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void FolderFocusSource::Choose(bool chosen)
{
    m_chosen = chosen;
    m_panel->setVisible(chosen);
    if (!chosen)
    {
        // No WatchEnded here: leaving the folder for another source is not reported as the user
        // stopping the watch.
        StopWatching();
        if (m_night->isVisible())
            m_night->hide();
        return;
    }
    m_window->SetScreenRead(false);
    m_window->SetStaleAfterMs(kFolderStaleMs);
    m_window->ShowWaiting(tr("No frame from the folder yet."));
    m_window->FitOnScreen();
    m_spikeAngle.reset();
    emit SourceChanged();
}

void FolderFocusSource::Watch(const QString &folder)
{
    if (folder.isEmpty())
    {
        m_panel->ShowStatus(tr("Choose the folder your capture program saves into."), true);
        return;
    }
    // A running watch ends first, and the series and its count start from nothing, so the fit does
    // not mix two watches.
    StopWatching();
    m_frames.clear();
    m_framesRead = 0;
    m_night->Show(night::FitNight({}));
    m_panel->ShowNightSummary(QString());
    m_panel->ShowLastFrame(QString());
    // Set before the worker has answered; if the watcher cannot start, the worker's Problem signal
    // sets it back.
    m_watching = true;
    m_panel->ShowWatching(true);
    m_panel->ShowStatus(tr("Starting to watch %1...").arg(folder));
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, folder] { worker->Watch(folder); }, Qt::QueuedConnection);
}

void FolderFocusSource::StopWatching()
{
    // With no watch on, the status line is left alone, so a problem shown there stays readable.
    if (!m_watching)
        return;
    m_watching = false;
    m_panel->ShowWatching(false);
    m_panel->ShowStatus(tr("Not watching."));
    // Queued behind whatever the worker is doing: a frame being read is finished first, and its
    // signal can still arrive after this returns.
    QMetaObject::invokeMethod(m_worker, &FolderReadingWorker::StopWatching, Qt::QueuedConnection);
}

void FolderFocusSource::FrameRead(const FolderFrame &received)
{
    // A frame read just before the watch ended, or another source was chosen, is not shown.
    if (!m_chosen || !m_watching)
        return;
    // A copy, because follow may change the reading; what is fitted and emitted below is the
    // changed one.
    FolderFrame frame = received;
    if (const std::optional<std::string> afresh = m_spikeAngle.follow(frame.live.reading))
    {
        qInfo("sparvel-mask-guide: the sign starts afresh: %s", afresh->c_str());
        emit SignAfresh();
    }
    // Counts unreadable frames too. Of 10 frames, with 2 unreadable and 1 without a focuser
    // position, at most 7 join the series, yet the fit is shown with 10 as its frames.
    ++m_framesRead;
    m_panel->ShowLastFrame(tr("Last: %1").arg(frame.live.statusWords));
    const focus::FocusReading &r = frame.live.reading;
    if (frame.live.captured && r.ok() && frame.header.focuserPosition)
        m_frames.push_back({frame.path.toStdString(), frame.header.filter.value_or(""),
                            *frame.header.focuserPosition, frame.header.focuserTemperature,
                            r.focusError, r.focusErrorSigma});
    // Fitted again from the whole series at each frame, so an offset or drift shown earlier may
    // change.
    night::NightFit fit = night::FitNight(m_frames);
    fit.frames = m_framesRead;
    m_night->Show(fit);
    m_panel->ShowNightSummary(
        fit.reason.empty()
            ? tr("Night: %1 frames, %2 filters; px per step %3, drift %4 steps/°C.")
                  .arg(fit.framesUsed)
                  .arg(fit.filters.size())
                  .arg(LearnedInWords(fit.pxPerStep, 4))
                  .arg(fit.stepsPerDegree.estimate ? LearnedInWords(fit.stepsPerDegree, 1)
                                                   : tr("not known yet"))
            : tr("Night: %1").arg(QString::fromStdString(fit.reason)));
    emit ReadingReady(frame.live);
}

void FolderFocusSource::ShowNight()
{
    // Showing alone would leave a window that is already open behind the others.
    m_night->show();
    m_night->raise();
    m_night->activateWindow();
}

} // namespace live
