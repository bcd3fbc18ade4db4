#pragma once

#include "autofocus/AutofocusLoop.h"
#include "reading/IndiRequests.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace devices
{
class IndiConnection;
class IndiFocuser;
} // namespace devices

Q_DECLARE_METATYPE(autofocus::AutofocusProgress)
Q_DECLARE_METATYPE(autofocus::AutofocusResult)

namespace reading
{

// Lives on a thread of its own and makes every call to the INDI server there: they block,
// each with its timeout. One job at a time: opening the server, reading frames until
// halted, or the closed loop. Halt() is the one call from the window's thread.
class IndiReadingWorker : public QObject
{
    Q_OBJECT

  public:
    IndiReadingWorker();
    ~IndiReadingWorker() override;

    // Any thread: the job in progress ends at once; a focuser moving for the loop is halted.
    void Halt();

  public slots:
    void OpenServer(const QString &server);
    void ReadFrames(const reading::IndiReadingRequest &request);
    void RunAutofocus(const reading::IndiAutofocusRequest &request);

  signals:
    void ServerOpened(const QString &server, const QStringList &cameras,
                      const QStringList &focusers);
    void Problem(const QString &message);
    void FrameRead(const reading::CameraReading &reading);
    void AutofocusStep(const autofocus::AutofocusProgress &progress);
    void AutofocusEnded(const autofocus::AutofocusResult &result);
    void JobEnded();

  private:
    bool StartJob(const QString &server);
    bool UseServer(const QString &server);
    void EmitFrame(const focus::FocusReading &reading, int frame, std::optional<int> position);

    std::mutex m_mutex; // guards the two pointers below against Halt() from another thread
    std::unique_ptr<devices::IndiConnection> m_connection;
    devices::IndiFocuser *m_movingFocuser = nullptr;
    std::atomic<bool> m_halt{false};
};

// What a user reads for a camera frame without a reading, by its reason.
QString CameraStatusInWords(const focus::FocusReading &reading);

} // namespace reading
