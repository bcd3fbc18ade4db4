#pragma once

#include "capture/ScreenCapture.h"
#include "focus/SignContinuity.h"
#include "guide/GuideState.h"
#include "live/GuideWindows.h"
#include "reading/LiveReading.h"
#include "reading/ReadingHistory.h"
#include "reading/ReadingLog.h"
#include "reading/ReadingSettings.h"

#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace reading
{
class ReadingSession;
}

namespace live
{

class FocusCues;
class FocusReadingWindow;
class CameraFocusSource;
class FolderFocusSource;

// The live focus reading beside the guide: reads the screen under the overlay ten times a
// second while the "Focus Reading" window is open, shows and logs each reading, and turns
// the guide onto the spike. Closing the window stops the reading; the guide and the panel go
// on as before.
class LiveFocusReading : public QObject
{
    Q_OBJECT

  public:
    // capture null: the reading window says why (whyNoCapture) and reads nothing. `guide` and
    // the windows outlive the reading.
    LiveFocusReading(guide::GuideState &guide, GuideWindows windows,
                     std::unique_ptr<capture::ScreenCapture> capture, const QString &whyNoCapture,
                     const QString &logPath);
    ~LiveFocusReading() override;

    FocusReadingWindow *Window() const { return m_window.get(); }
    // Each reading also goes to `publish` (the reading server), as its record's JSON
    // (record/RecordJson.h).
    void PublishTo(std::function<void(const QJsonObject &)> publish);
    // And the picture of a camera's frame around the star (PNG); empty: none is current.
    void PublishPicturesTo(std::function<void(const QByteArray &)> publish);
    // And each camera frame's field map, when the user reads fields: its JSON object, as
    // sparvel-focus --field gives it, and its picture (PNG).
    void PublishFieldsTo(std::function<void(const QJsonObject &, const QByteArray &)> publish);
    bool Reading() const { return m_session != nullptr; }

    // What to read now: the square under the guide with the program's own pixels over it,
    // all in screen device pixels; nothing while the overlay is not on the screen.
    std::optional<reading::ReadingTarget> TargetUnderGuide() const;

  private:
    void Received(const reading::LiveReading &received);
    // Into the history, the cues, the server and the log; the window shows it when `show`.
    void Record(const reading::LiveReading &result, bool show);
    // The source has ended (why: for the user; empty when they stopped it).
    void SourceStopped(const QString &why);
    void WentSilent(double seconds);
    // Whether the guide the screen is read under is on the screen; its going is said once.
    void NoteGuideShown(bool shown);
    // What the readings are in now: a camera's pixels, the screen's, or the screen's turned
    // into the camera's by the view zoom.
    void InCurrentUnit(reading::LiveReading &result) const;
    void FollowSpikeAngle(reading::LiveReading &result);
    void TurnGuide(double phiCentral);
    void SetLog(const QString &path);
    void Stop();
    void PlaceWindows();
    void AddCameraSource();
    // The screen under the guide is the source (not a camera, nor a folder).
    bool ScreenChosen() const;
    int CircleRadius(double factor) const;

    guide::GuideState &m_guide;
    GuideWindows m_guideWindows;
    // Before the window, which edits it, and the sources, which read it.
    reading::ReadingSettings m_settings;
    std::unique_ptr<FocusReadingWindow> m_window;
    std::unique_ptr<reading::ReadingSession> m_session;
    FocusCues *m_cues = nullptr;
    std::unique_ptr<CameraFocusSource> m_camera; // where a device backend is built
    std::unique_ptr<FolderFocusSource> m_folder; // with it
    focus::SignContinuity m_spikeAngle;
    reading::ReadingHistory m_history;
    reading::ReadingLog m_log;
    bool m_logWorking = true;
    bool m_guideShown = false;
    // Publishes the reading's picture, or that there is none; whether one is current now.
    bool PublishPicture(const reading::LiveReading &result);

    std::function<void(const QJsonObject &)> m_publish;
    std::function<void(const QByteArray &)> m_publishPicture;
    std::function<void(const QJsonObject &, const QByteArray &)> m_publishField;
    bool m_pictureServed = false;
};

} // namespace live
