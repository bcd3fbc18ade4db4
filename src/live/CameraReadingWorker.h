#pragma once

#include "autofocus/AutofocusLoop.h"
#include "live/CameraRequests.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(autofocus::AutofocusProgress)
Q_DECLARE_METATYPE(autofocus::AutofocusResult)

namespace live
{

// Lives on a thread of its own and makes every call to the device server there: they block,
// each with its timeout. One job at a time: opening the server, reading frames until halted,
// or the closed loop. Halt() is the one call from the window's thread.
class CameraReadingWorker : public QObject
{
    Q_OBJECT

  public:
    CameraReadingWorker();
    ~CameraReadingWorker() override;

    // Any thread: the job in progress ends at once; a focuser moving for the loop is halted.
    void Halt();
    // On the worker's thread as it ends: the session's network objects belong to it.
    void CloseSession();

  public slots:
    void OpenServer(devices::DeviceBackend backend, const QString &server);
    void ReadFrames(const live::CameraReadingRequest &request);
    void RunAutofocus(const live::CameraAutofocusRequest &request);

  signals:
    void ServerOpened(const live::ServerDevices &devices);
    void Problem(const QString &message);
    void FrameRead(const live::CameraReading &reading);
    void FieldRead(const live::CameraField &field);
    void AutofocusStep(const autofocus::AutofocusProgress &progress);
    void AutofocusEnded(const autofocus::AutofocusResult &result);
    void JobEnded();

  private:
    bool StartJob(const DeviceChoice &devices);
    // The job's camera and focuser prepared too; false, with the problem told, when not.
    bool StartJobOn(const DeviceChoice &devices);
    bool UseServer(devices::DeviceBackend backend, const QString &server);
    bool Report(const devices::DeviceStatus &status);
    void EmitFrame(const focus::FocusReading &reading, int frame, std::optional<int> position,
                   std::shared_ptr<const reading::StarCrop> crop);
    void EmitField(const focus::FocusImage &image, int frame, std::optional<int> position);

    std::mutex m_mutex; // guards the two pointers below against Halt() from another thread
    std::unique_ptr<devices::DeviceSession> m_session;
    autofocus::Focuser *m_movingFocuser = nullptr;
    devices::DeviceBackend m_backend = devices::DeviceBackend::Indi;
    std::atomic<bool> m_halt{false};
};

// What a user reads for a camera frame without a reading, by its reason.
QString CameraStatusInWords(const focus::FocusReading &reading);

} // namespace live
