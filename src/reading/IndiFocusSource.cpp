#include "reading/IndiFocusSource.h"

#include "autofocus/FocuserAdvice.h"
#include "reading/BacklashMemory.h"
#include "reading/FocusReadingWindow.h"
#include "reading/IndiReadingWorker.h"
#include "reading/IndiSourcePanel.h"

#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace reading
{

namespace
{
// A camera's reading is current for its exposure, the download and a margin; another
// program's frames come when they come.
constexpr int kListeningStaleMs = 60'000;
// The loop's readings stay shown while it moves the focuser and after it ends: nothing
// newer comes until the user reads again.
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

IndiFocusSource::IndiFocusSource(FocusReadingWindow *window)
    : m_window(window), m_panel(new IndiSourcePanel(window)), m_worker(new IndiReadingWorker)
{
    qRegisterMetaType<reading::IndiReadingRequest>();
    qRegisterMetaType<reading::IndiAutofocusRequest>();
    qRegisterMetaType<reading::CameraReading>();
    qRegisterMetaType<autofocus::AutofocusProgress>();
    qRegisterMetaType<autofocus::AutofocusResult>();
    window->AddSourcePanel(m_panel->SourceChoice(), m_panel);
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("INDI devices"));
    m_thread.start();

    connect(m_panel, &IndiSourcePanel::SourceChosen, this,
            [this](bool camera)
            {
                m_window->SetStaleAfterMs(camera ? kListeningStaleMs
                                                 : FocusReadingWindow::StaleAfterMs);
                m_window->SetScreenRead(!camera);
                KeepWindowOnScreen();
                m_spikeAngle.reset();
                emit SourceChanged(camera);
            });
    connect(m_panel, &IndiSourcePanel::ConnectRequested, this, &IndiFocusSource::Connect);
    connect(m_panel, &IndiSourcePanel::ReadingRequested, this, &IndiFocusSource::StartReading);
    connect(m_panel, &IndiSourcePanel::AutofocusRequested, this, &IndiFocusSource::StartAutofocus);
    connect(m_panel, &IndiSourcePanel::StopRequested, this, &IndiFocusSource::Halt);
    connect(m_panel, &IndiSourcePanel::FocuserChosen, this, &IndiFocusSource::ShowBacklashNote);

    connect(m_worker, &IndiReadingWorker::ServerOpened, m_panel, &IndiSourcePanel::ShowDevices,
            Qt::QueuedConnection);
    connect(
        m_worker, &IndiReadingWorker::Problem, m_panel,
        [this](const QString &message) { m_panel->ShowStatus(message, true); },
        Qt::QueuedConnection);
    connect(m_worker, &IndiReadingWorker::FrameRead, this, &IndiFocusSource::FrameRead,
            Qt::QueuedConnection);
    connect(m_worker, &IndiReadingWorker::AutofocusStep, m_panel, &IndiSourcePanel::ShowStep,
            Qt::QueuedConnection);
    connect(m_worker, &IndiReadingWorker::AutofocusEnded, this, &IndiFocusSource::AutofocusEnded,
            Qt::QueuedConnection);
    connect(m_worker, &IndiReadingWorker::JobEnded, this, &IndiFocusSource::JobEnded,
            Qt::QueuedConnection);
}

IndiFocusSource::~IndiFocusSource()
{
    m_worker->Halt();
    disconnect(m_worker, nullptr, this, nullptr);
    disconnect(m_worker, nullptr, m_panel, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

// The panel shown or hidden changes the window's width; its right edge stays on the screen.
void IndiFocusSource::KeepWindowOnScreen()
{
    const QRect before = m_window->frameGeometry();
    m_window->adjustSize();
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect after = m_window->frameGeometry();
    const int right = std::min(before.right(), available.right());
    const int left = std::max(available.left(), right - after.width() + 1);
    m_window->move(left, before.top());
}

bool IndiFocusSource::CameraChosen() const
{
    return m_panel->CameraChosen();
}

void IndiFocusSource::Halt()
{
    m_worker->Halt();
}

void IndiFocusSource::Connect(const QString &server)
{
    m_panel->ShowActivity(IndiSourcePanel::Activity::Connecting);
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, server] { worker->OpenServer(server); },
        Qt::QueuedConnection);
}

void IndiFocusSource::StartReading(const IndiReadingRequest &request)
{
    m_window->SetStaleAfterMs(StaleAfterMs(request.exposureSeconds));
    m_panel->ShowActivity(IndiSourcePanel::Activity::Reading);
    m_panel->ShowStatus(
        request.exposureSeconds
            ? tr("Exposing %1...").arg(request.devices.camera)
            : tr("Listening to %1: waiting for a frame...").arg(request.devices.camera));
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request] { worker->ReadFrames(request); },
        Qt::QueuedConnection);
}

// Reading frames ends first: the loop takes the camera and the focuser to itself.
void IndiFocusSource::StartAutofocus(IndiAutofocusRequest request)
{
    m_worker->Halt();
    if (m_line)
        request.expectedStepsPerPixel = m_line->stepsPerPixel();
    // The loop carries on the sign of the frames read so far, which the slope is along.
    request.spikeAngle = m_line ? std::optional(m_lineAngle) : m_spikeAngle.reference();
    // Measured on an earlier run, the backlash need not be measured again.
    if (!request.backlashSteps)
        if (const auto remembered = BacklashMemory::Recall(request.devices.focuser))
            request.backlashSteps = remembered->toldSteps();
    m_loopFocuser = request.devices.focuser;
    m_window->SetStaleAfterMs(kLoopNeverStale);
    emit AutofocusStarted();
    m_panel->ShowActivity(IndiSourcePanel::Activity::Focusing);
    m_focusing = true;
    m_panel->ShowStatus(tr("Focusing automatically: the first exposure..."));
    ++m_jobsQueued;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, request] { worker->RunAutofocus(request); },
        Qt::QueuedConnection);
}

void IndiFocusSource::FrameRead(const CameraReading &received)
{
    // A frame still on its way when the screen was chosen again is not the screen's.
    if (!CameraChosen())
        return;
    CameraReading reading = received;
    if (const std::optional<std::string> afresh = m_spikeAngle.follow(reading.live.reading))
        qInfo("sparvel-mask-guide: the sign starts afresh: %s", afresh->c_str());
    // Readings the loop takes at a new position are not averaged with those before the move.
    if (m_focusing && reading.position != m_lastPosition)
        emit FocuserMoved();
    m_lastPosition = reading.position;
    m_panel->ShowFrame(reading);
    ShowAdvice(reading.live.reading);
    emit ReadingReady(reading.live);
}

void IndiFocusSource::AutofocusEnded(const autofocus::AutofocusResult &result)
{
    m_focusing = false;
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

void IndiFocusSource::ShowAdvice(const focus::FocusReading &reading)
{
    if (!m_line)
        return;
    QString text =
        tr("%1 focuser steps per pixel of e.").arg(std::abs(m_line->stepsPerPixel()), 0, 'f', 0);
    if (reading.ok())
    {
        // Along the normal the slope was measured on: half a turn on, e points the other way.
        const bool turned =
            std::cos((reading.phiCentral - m_lineAngle) * std::numbers::pi / 180.0) < 0.0;
        const autofocus::FocuserAdvice advice =
            autofocus::AdviceFor(turned ? -reading.focusError : reading.focusError,
                                 reading.focusErrorSigma, *m_line, m_window->Tolerance());
        text += QStringLiteral(" ") + AdviceInWords(advice);
    }
    m_panel->ShowAdvice(text);
}

void IndiFocusSource::ShowBacklashNote(const QString &focuser)
{
    const std::optional<RememberedBacklash> remembered = BacklashMemory::Recall(focuser);
    m_panel->ShowBacklashNote(remembered ? tr("Measured before: %1 ± %2 steps (auto uses %3).")
                                               .arg(remembered->steps)
                                               .arg(remembered->sigmaSteps)
                                               .arg(remembered->toldSteps())
                                         : QString());
}

void IndiFocusSource::JobEnded()
{
    if (--m_jobsQueued == 0)
        m_panel->ShowActivity(IndiSourcePanel::Activity::Idle);
}

} // namespace reading
