#include "reading/IndiReadingWorker.h"

#include "devices/FrameStream.h"
#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"
#include "devices/IndiFocuser.h"
#include "devices/OfferedDevices.h"

#include <QDateTime>

namespace reading
{

namespace
{

constexpr int kIndiPort = 7624;

QStringList ToQt(const std::vector<std::string> &names)
{
    QStringList list;
    for (const std::string &name : names)
        list << QString::fromStdString(name);
    return list;
}

bool ServerLost(devices::IndiConnection &connection)
{
    return connection.client().holds([](const devices::ClientState &state)
                                     { return state.serverLost; });
}

} // namespace

QString CameraStatusInWords(const focus::FocusReading &reading)
{
    switch (reading.status)
    {
    case focus::ReadingStatus::Ok:
        return QObject::tr("Reading the star in the camera's frames.");
    case focus::ReadingStatus::NoStar:
        return QObject::tr("No star in the camera's frame: %1")
            .arg(QString::fromStdString(reading.message));
    case focus::ReadingStatus::NoPattern:
        return QObject::tr("A star in the frame, but not the mask's three spikes: is the mask on?");
    case focus::ReadingStatus::TooFaint:
        return QObject::tr("The spikes are too faint to read: expose longer or raise the gain.");
    }
    return {};
}

IndiReadingWorker::IndiReadingWorker() = default;

IndiReadingWorker::~IndiReadingWorker() = default;

void IndiReadingWorker::Halt()
{
    m_halt = true;
    std::lock_guard lock(m_mutex);
    if (m_movingFocuser)
        m_movingFocuser->abort(); // ends every wait on the connection too
    else if (m_connection)
        m_connection->stop();
}

// A connection to the server named, reused while it is the same server and still there.
bool IndiReadingWorker::UseServer(const QString &server)
{
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(server.trimmed().toStdString(), kIndiPort);
    if (!address)
    {
        emit Problem(
            tr("The server is HOST or HOST:PORT, such as localhost:7624; not '%1'.").arg(server));
        return false;
    }
    if (m_connection && m_connection->address().text() == address->text() &&
        !ServerLost(*m_connection))
        return true;
    auto connection = std::make_unique<devices::IndiConnection>(*address);
    {
        std::lock_guard lock(m_mutex);
        m_connection = std::move(connection);
    }
    if (const std::string failure = m_connection->open(); !failure.empty())
    {
        emit Problem(QString::fromStdString(failure));
        std::lock_guard lock(m_mutex);
        m_connection.reset();
        return false;
    }
    return true;
}

// A halt asked for before this job began belongs to the job before.
bool IndiReadingWorker::StartJob(const QString &server)
{
    m_halt = false;
    if (!UseServer(server))
        return false;
    m_connection->resume();
    return true;
}

void IndiReadingWorker::OpenServer(const QString &server)
{
    if (StartJob(server))
    {
        const devices::OfferedDevices offered = devices::WaitForOfferedDevices(*m_connection);
        emit ServerOpened(QString::fromStdString(m_connection->address().text()),
                          ToQt(offered.cameras), ToQt(offered.focusers));
    }
    emit JobEnded();
}

void IndiReadingWorker::EmitFrame(const focus::FocusReading &reading, int frame,
                                  std::optional<int> position)
{
    CameraReading camera;
    camera.frame = frame;
    camera.position = position;
    camera.live.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    camera.live.captured = true;
    camera.live.reading = reading;
    camera.live.statusWords = CameraStatusInWords(reading);
    emit FrameRead(camera);
}

void IndiReadingWorker::ReadFrames(const IndiReadingRequest &request)
{
    if (!StartJob(request.devices.server))
    {
        emit JobEnded();
        return;
    }
    devices::IndiCamera camera(*m_connection, request.devices.camera.toStdString());
    std::unique_ptr<devices::IndiFocuser> focuser;
    if (!request.devices.focuser.isEmpty())
    {
        focuser = std::make_unique<devices::IndiFocuser>(*m_connection,
                                                         request.devices.focuser.toStdString());
        if (const std::string failure = focuser->prepare(); !failure.empty())
            focuser.reset(); // the position is only shown; the frames are read without it
    }
    std::string failure = camera.prepare();
    devices::FrameStream frames(camera, request.exposureSeconds);
    for (int frame = 1; failure.empty() && !m_halt; ++frame)
    {
        const devices::CameraFrame received = frames.next();
        if (received.outcome == devices::CameraFrame::Outcome::Stopped || m_halt)
            break;
        if (received.outcome == devices::CameraFrame::Outcome::Failed)
            failure = received.message;
        else
            EmitFrame(devices::ReadCameraFrame(received).reading, frame,
                      focuser ? focuser->position() : std::nullopt);
    }
    if (!failure.empty() && failure != "stopped")
        emit Problem(QString::fromStdString(failure));
    emit JobEnded();
}

void IndiReadingWorker::RunAutofocus(const IndiAutofocusRequest &request)
{
    if (!StartJob(request.devices.server))
    {
        emit JobEnded();
        return;
    }
    devices::IndiCamera camera(*m_connection, request.devices.camera.toStdString());
    devices::IndiFocuser focuser(*m_connection, request.devices.focuser.toStdString());
    std::string failure = focuser.prepare();
    if (failure.empty())
        failure = camera.prepare();
    if (!failure.empty())
    {
        emit Problem(QString::fromStdString(failure));
        emit JobEnded();
        return;
    }
    autofocus::AutofocusOptions options;
    options.exposureSeconds = request.exposureSeconds;
    options.rangeSteps = request.rangeSteps;
    options.backlashSteps = request.backlashSteps;
    options.tolerancePx = request.tolerancePx;
    options.expectedStepsPerPixel = request.expectedStepsPerPixel;
    options.spikeAngle = request.spikeAngle;
    options.stop = &m_halt;
    autofocus::AutofocusLoop loop(camera, focuser, options);
    loop.onProgress(
        [this](const autofocus::AutofocusProgress &progress)
        {
            EmitFrame(progress.reading, progress.exposure, progress.position);
            emit AutofocusStep(progress);
        });
    {
        std::lock_guard lock(m_mutex);
        m_movingFocuser = &focuser;
    }
    const autofocus::AutofocusResult result = loop.run();
    {
        std::lock_guard lock(m_mutex);
        m_movingFocuser = nullptr;
    }
    emit AutofocusEnded(result);
    emit JobEnded();
}

} // namespace reading
