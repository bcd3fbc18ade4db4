#include "live/CameraFocusSource.h"

#include "autofocus/FocuserAdvice.h"
#include "live/BacklashMemory.h"
#include "live/CameraReadingWorker.h"
#include "live/CameraSourcePanel.h"
#include "live/FocusReadingWindow.h"

#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace live
{

namespace
{
// A camera's reading is current for its exposure, the download and a margin; another
// program's frames come when they come.
constexpr int kListeningStaleMs = 60'000;
// The loop's readings stay shown while it moves the focuser; its end is said when it comes.
constexpr int kLoopNeverStale = std::numeric_limits<int>::max();
int StaleAfterMs(std::optional<double> exposureSeconds)
{
    return exposureSeconds ? static_cast<int>(*exposureSeconds * 2000) + 5000 : kListeningStaleMs;
}

QString AdviceInWords(const autofocus::FocuserAdvice &advice)
{
    switch (advice.direction)
    {
    case autofocus::FocuserAdvice::Direction::Out:
        return QObject::tr("Move the focuser out by about %1 ± %2 steps.")
            .arg(advice.steps)
            .arg(advice.stepsSigma);
    case autofocus::FocuserAdvice::Direction::In:
        return QObject::tr("Move the focuser in by about %1 ± %2 steps.")
            .arg(advice.steps)
            .arg(advice.stepsSigma);
    case autofocus::FocuserAdvice::Direction::Stay:
        return QObject::tr("Leave the focuser where it is.");
    }
    return {};
}
} // namespace

CameraFocusSource::CameraFocusSource(FocusReadingWindow *window,
                                     const reading::ReadingSettings &settings)
    : m_window(window), m_settings(settings), m_panel(new CameraSourcePanel(window)),
      m_worker(new CameraReadingWorker)
{
    qRegisterMetaType<live::CameraReadingRequest>();
    qRegisterMetaType<live::CameraAutofocusRequest>();
    qRegisterMetaType<live::ServerDevices>();
    qRegisterMetaType<live::CameraReading>();
    qRegisterMetaType<live::CameraField>();
    qRegisterMetaType<autofocus::AutofocusProgress>();
    qRegisterMetaType<autofocus::AutofocusResult>();
    window->AddSourcePanel(m_panel->SourceChoice(), m_panel);
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("camera devices"));
    // The session's network objects are the worker thread's: they go with it.
    connect(&m_thread, &QThread::finished, m_worker, &CameraReadingWorker::CloseSession,
            Qt::DirectConnection);
    m_thread.start();

    connect(m_panel, &CameraSourcePanel::SourceChosen, this,
            [this](bool camera)
            {
                m_window->SetStaleAfterMs(camera ? kListeningStaleMs
                                                 : FocusReadingWindow::StaleAfterMs);
                m_window->SetScreenRead(!camera);
                m_window->FitOnScreen();
                m_spikeAngle.reset();
                emit SourceChanged(camera);
            });
    connect(m_panel, &CameraSourcePanel::ConnectRequested, this, &CameraFocusSource::Connect);
    connect(m_panel, &CameraSourcePanel::ReadingRequested, this, &CameraFocusSource::StartReading);
    connect(m_panel, &CameraSourcePanel::AutofocusRequested, this,
            &CameraFocusSource::StartAutofocus);
    connect(m_panel, &CameraSourcePanel::StopRequested, this, &CameraFocusSource::Halt);
    connect(m_panel, &CameraSourcePanel::FocuserChosen, this, &CameraFocusSource::ShowBacklashNote);

    connect(m_worker, &CameraReadingWorker::ServerOpened, m_panel, &CameraSourcePanel::ShowDevices,
            Qt::QueuedConnection);
    connect(
        m_worker, &CameraReadingWorker::Problem, m_panel,
        [this](const QString &message)
        {
            m_panel->ShowStatus(message, true);
            m_endedBy = message;
        },
        Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::FrameRead, this, &CameraFocusSource::FrameRead,
            Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::FieldRead, m_panel, &CameraSourcePanel::ShowField,
            Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::FieldRead, this, &CameraFocusSource::FieldReady,
            Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::AutofocusStep, m_panel, &CameraSourcePanel::ShowStep,
            Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::AutofocusEnded, this,
            &CameraFocusSource::AutofocusEnded, Qt::QueuedConnection);
    connect(m_worker, &CameraReadingWorker::JobEnded, this, &CameraFocusSource::JobEnded,
            Qt::QueuedConnection);
}

CameraFocusSource::~CameraFocusSource()
{
    m_worker->Halt();
    disconnect(m_worker, nullptr, this, nullptr);
    disconnect(m_worker, nullptr, m_panel, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool CameraFocusSource::CameraChosen() const
{
    return m_panel->CameraChosen();
}

void CameraFocusSource::Halt()
{
    m_worker->Halt();
}

void CameraFocusSource::Connect(devices::DeviceBackend backend, const QString &server)
{
    m_panel->ShowActivity(CameraSourcePanel::Activity::Connecting);
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, backend, server] { worker->OpenServer(backend, server); },
        Qt::QueuedConnection);
}

void CameraFocusSource::StartReading(const CameraReadingRequest &request)
{
    m_window->SetStaleAfterMs(StaleAfterMs(request.exposureSeconds));
    m_framesComing = true;
    m_endedBy.clear();
    m_panel->ShowActivity(CameraSourcePanel::Activity::Reading);
    m_panel->ShowStatus(
        request.exposureSeconds
            ? tr("Exposing %1...").arg(m_panel->CameraLabel())
            : tr("Listening to %1: waiting for a frame...").arg(m_panel->CameraLabel()));
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request] { worker->ReadFrames(request); },
        Qt::QueuedConnection);
}

// Reading frames ends first: the loop takes the camera and the focuser to itself.
void CameraFocusSource::StartAutofocus(CameraAutofocusRequest request)
{
    m_worker->Halt();
    // What the last run learnt is of its focuser only.
    if (m_lineFocuser != request.devices.FocuserKey())
        m_line.reset();
    if (m_line)
        request.loop.expectedStepsPerPixel = m_line->stepsPerPixel();
    // The loop carries on the sign of the frames read so far, which the slope is along.
    request.loop.spikeAngle = m_line ? std::optional(m_lineAngle) : m_spikeAngle.reference();
    // Measured on an earlier run, the backlash need not be measured again.
    if (!request.loop.backlashSteps)
        if (const auto remembered = BacklashMemory::Recall(request.devices.FocuserKey()))
            request.loop.backlashSteps = remembered->toldSteps();
    m_loopFocuser = request.devices.FocuserKey();
    m_window->SetStaleAfterMs(kLoopNeverStale);
    emit AutofocusStarted();
    m_panel->ShowActivity(CameraSourcePanel::Activity::Focusing);
    m_focusing = true;
    m_framesComing = true;
    m_endedBy.clear();
    m_panel->ShowStatus(tr("Focusing automatically: the first exposure..."));
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request] { worker->RunAutofocus(request); },
        Qt::QueuedConnection);
}

void CameraFocusSource::FrameRead(const CameraReading &received)
{
    // A frame still on its way when the screen was chosen again is not the screen's.
    if (!CameraChosen())
        return;
    CameraReading reading = received;
    if (const std::optional<std::string> afresh = m_spikeAngle.follow(reading.live.reading))
    {
        qInfo("sparvel-mask-guide: the sign starts afresh: %s", afresh->c_str());
        emit SignAfresh();
    }
    // Readings the loop takes at a new position are not averaged with those before the move.
    if (m_focusing && reading.position != m_lastPosition)
        emit FocuserMoved();
    m_lastPosition = reading.position;
    m_panel->ShowFrame(reading);
    ShowAdvice(reading.live.reading);
    emit ReadingReady(reading.live);
}

void CameraFocusSource::AutofocusEnded(const autofocus::AutofocusResult &result)
{
    m_focusing = false;
    if (m_endedBy.isEmpty())
        m_endedBy = result.outcome == autofocus::AutofocusResult::Outcome::Stopped
                        ? QString()
                        : tr("focusing automatically has ended; its outcome is beside.");
    m_panel->ShowOutcome(result);
    if (result.backlash)
    {
        BacklashMemory::Keep(m_loopFocuser,
                             {static_cast<int>(std::lround(result.backlash->steps)),
                              static_cast<int>(std::lround(result.backlash->sigmaSteps))});
        ShowBacklashNote(m_loopFocuser);
    }
    if (result.line && std::isfinite(result.line->stepsPerPixel()) && result.spikeAngle)
    {
        m_line = result.line;
        m_lineFocuser = m_loopFocuser;
        m_lineAngle = *result.spikeAngle;
    }
    if (result.hasReading)
    {
        focus::FocusReading last;
        last.status = focus::ReadingStatus::Ok;
        last.focusError = result.focusErrorPx;
        last.focusErrorSigma = result.sigmaPx;
        last.phiCentral = result.spikeAngle.value_or(m_lineAngle);
        ShowAdvice(last);
    }
}

void CameraFocusSource::ShowAdvice(const focus::FocusReading &reading)
{
    if (!m_line || m_panel->ChosenFocuser() != m_lineFocuser)
    {
        m_panel->ShowAdvice(QString());
        return;
    }
    QString text =
        tr("%1 focuser steps per pixel of e.").arg(std::abs(m_line->stepsPerPixel()), 0, 'f', 0);
    if (reading.ok())
    {
        // Along the normal the slope was measured on.
        const autofocus::FocuserAdvice advice = autofocus::AdviceFor(
            focus::ErrorOnBranch(reading.focusError, reading.phiCentral, m_lineAngle),
            reading.focusErrorSigma, *m_line, m_settings.Tolerance());
        text += QStringLiteral(" ") + AdviceInWords(advice);
    }
    m_panel->ShowAdvice(text);
}

void CameraFocusSource::ShowBacklashNote(const QString &focuser)
{
    const std::optional<RememberedBacklash> remembered = BacklashMemory::Recall(focuser);
    m_panel->ShowBacklashNote(remembered ? tr("Measured before: %1 ± %2 steps (auto uses %3).")
                                               .arg(remembered->steps)
                                               .arg(remembered->sigmaSteps)
                                               .arg(remembered->toldSteps())
                                         : QString());
}

// Said once nothing else is queued: a reading halted for the loop hands straight over to it.
void CameraFocusSource::JobEnded()
{
    if (--m_jobsQueued != 0)
        return;
    m_panel->ShowActivity(CameraSourcePanel::Activity::Idle);
    if (m_framesComing)
    {
        m_framesComing = false;
        emit ReadingEnded(m_endedBy);
    }
}

} // namespace live
