#pragma once

#include "focus/SignContinuity.h"
#include "live/FolderReadingWorker.h"
#include "night/NightSeries.h"

#include <QObject>
#include <QThread>
#include <memory>
#include <vector>

namespace live
{

class CameraSourcePanel;
class FocusReadingWindow;
class FolderSourcePanel;
class NightWindow;

// A folder as the reading window's source: every frame a capture program saves there is read
// on a thread of its own and handed on like a camera's frame (shown, plotted, logged and
// served), and the frames whose headers give the focuser's position teach the night's filter
// offsets and drift, shown in the "Night" window.
class FolderFocusSource : public QObject
{
    Q_OBJECT

  public:
    // "Folder" is offered among the sources of `choice`.
    FolderFocusSource(FocusReadingWindow *window, CameraSourcePanel *choice);
    ~FolderFocusSource() override;

    bool Chosen() const { return m_chosen; }
    FolderSourcePanel *Panel() const { return m_panel; }
    NightWindow *Night() const { return m_night.get(); }

  signals:
    void ReadingReady(const reading::LiveReading &result);
    void SourceChanged();
    // The sign started afresh: what was read before is on another branch, or of another star.
    void SignAfresh();
    // No more frames come: the user stopped watching the folder.
    void WatchEnded();

  private:
    void Choose(bool chosen);
    void Watch(const QString &folder);
    void StopWatching();
    void FrameRead(const FolderFrame &frame);
    void ShowNight();

    FocusReadingWindow *m_window;
    FolderSourcePanel *m_panel;
    std::unique_ptr<NightWindow> m_night;
    QThread m_thread;
    FolderReadingWorker *m_worker;
    bool m_chosen = false;
    bool m_watching = false;
    focus::SignContinuity m_spikeAngle;
    std::vector<night::NightFrame> m_frames;
    int m_framesRead = 0;
};

} // namespace live
