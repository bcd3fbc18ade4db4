#pragma once

#include "autofocus/AutofocusLoop.h"
#include "focus/SignContinuity.h"
#include "live/CameraRequests.h"
#include "reading/ReadingSettings.h"

#include <QObject>
#include <QThread>
#include <optional>

namespace live
{

class FocusReadingWindow;
class CameraReadingWorker;
class CameraSourcePanel;

// A camera on an INDI or Alpaca server as the reading window's second source: the panel in the
// window, the device work on a thread of its own, each frame's reading handed on like the screen's,
// and once the loop has measured the focuser, which way and how far to move it.
class CameraFocusSource : public QObject
{
    Q_OBJECT

  public:
    // The focuser advice judges by `settings`' tolerance.
    CameraFocusSource(FocusReadingWindow *window, const reading::ReadingSettings &settings);
    // Halts whatever the devices are doing and waits for the thread; nothing arrives after.
    ~CameraFocusSource() override;

    bool CameraChosen() const;
    CameraSourcePanel *Panel() const { return m_panel; }
    // Ends the reading or the loop in progress; the focuser halts at once.
    void Halt();

  signals:
    void ReadingReady(const reading::LiveReading &result);
    void SourceChanged(bool camera);
    // The sign started afresh: what was read before is on another branch, or of another star.
    void SignAfresh();
    // The loop moved the focuser: what was read before is of another position.
    void FocuserMoved();
    // The loop starts: what was read before belongs to no position it knows of.
    void AutofocusStarted();
    // No more frames come: the reading or the loop ended (why: the failure, or what ended).
    void ReadingEnded(const QString &why);
    // A frame read as a field, when the user asked for fields.
    void FieldReady(const live::CameraField &field);

  private:
    void Connect(devices::DeviceBackend backend, const QString &server);
    void StartReading(const CameraReadingRequest &request);
    void StartAutofocus(CameraAutofocusRequest request);
    void FrameRead(const CameraReading &reading);
    void AutofocusEnded(const autofocus::AutofocusResult &result);
    void JobEnded();
    void ShowAdvice(const focus::FocusReading &reading);
    void ShowBacklashNote(const QString &focuser);

    FocusReadingWindow *m_window;
    const reading::ReadingSettings &m_settings;
    CameraSourcePanel *m_panel;
    QThread m_thread;
    CameraReadingWorker *m_worker;
    int m_jobsQueued = 0;
    bool m_focusing = false;
    bool m_framesComing = false; // a reading or the loop was started and has not ended
    QString m_endedBy;           // the failure that ended it, or what did
    std::optional<int> m_lastPosition;
    // Learnt by the last run of the loop, with the central spike's angle its slope is along.
    std::optional<autofocus::FittedFocusLine> m_line;
    double m_lineAngle = 0.0;
    QString m_lineFocuser; // the backlash key of the focuser the line is of
    // One sign for the camera's frames, the loop's included.
    focus::SignContinuity m_spikeAngle;
    QString m_loopFocuser; // the focuser the loop in progress drives, by its backlash key
};

} // namespace live
