/*
 * Runs the camera jobs that block: opening a server, reading frames until halted, and the
 * autofocus loop. A job first clears the halt flag, then gets a session for its server, kept from
 * the job before if it still fits, and then prepares the chosen devices. Results leave as signals,
 * and a job ends with JobEnded whether it succeeded or not. Halt() comes in from another thread,
 * so the session and the moving focuser are replaced or cleared under the mutex that Halt() takes.
 */
#include "live/CameraReadingWorker.h"

#include "devices/FrameStream.h"
#include "live/FrameKeepingCamera.h"
#include "record/ReadingRecord.h"

#include <QDateTime>

namespace live
{

namespace
{

QList<PickableDevice> ToQt(const std::vector<devices::OfferedDevice> &offered)
{
    QList<PickableDevice> list;
    for (const devices::OfferedDevice &device : offered)
        list.append({QString::fromStdString(device.id), QString::fromStdString(device.label)});
    return list;
}

} // namespace

// The reading is first classed by the record code, and the words follow from that class alone.
// Reasons with the same remedy for the user share one text.
QString CameraStatusInWords(const focus::FocusReading &reading)
{
    using record::Reason;
    const record::ReadingRecord read = record::RecordOfReading(record::Source::Camera, reading);
    switch (read.reason)
    {
    case Reason::None:
        return QObject::tr("Reading the star in the camera's frames.");
    case Reason::SpikeCovered:
        return QObject::tr("Something in the camera's frame covers a spike (another star's light, "
                           "a satellite's trail): move the star a little.");
    case Reason::LopsidedUnderLine:
    case Reason::FaintUnderLine:
    case Reason::SpikesTooFaint:
        return QObject::tr("The spikes are too faint to read: expose longer or raise the gain.");
    case Reason::NotMaskPattern:
    case Reason::SpikesDoNotCross:
    case Reason::ScalesDisagree:
        return QObject::tr("A star in the frame, but not the mask's three spikes: is the mask on?");
    case Reason::PatternsNotToldApart:
    case Reason::SubPatternUnread:
        return QObject::tr("Three patterns around the star (a mask with a grating in each "
                           "third), not all readable: %1")
            .arg(QString::fromStdString(reading.message));
    // Reasons without words of their own go on to the text after the switch, where the reader's
    // message tells them apart.
    default:
        break;
    }
    return QObject::tr("No star in the camera's frame: %1")
        .arg(QString::fromStdString(reading.message));
}

CameraReadingWorker::CameraReadingWorker() = default;

CameraReadingWorker::~CameraReadingWorker() = default;

void CameraReadingWorker::Halt()
{
    // Set before the lock is taken, so the frame loop and the autofocus loop can see it even while
    // Halt() waits for the mutex.
    m_halt = true;
    std::lock_guard lock(m_mutex);
    // Set only while the autofocus loop runs, so halting a plain reading leaves the focuser alone.
    if (m_movingFocuser)
        m_movingFocuser->abort();
    if (m_session)
        m_session->stop();
}

void CameraReadingWorker::CloseSession()
{
    // Without the lock, Halt() could call stop() on a session that is being destroyed here.
    std::lock_guard lock(m_mutex);
    m_session.reset();
}

// Tells the window why a step failed; a stop asked for is no failure. True when it succeeded.
bool CameraReadingWorker::Report(const devices::DeviceStatus &status)
{
    // A status that holds something is an error, an empty one is success. A stop returns false as
    // well, so the caller gives up its job but no message is shown.
    if (status && !status->stopped())
        emit Problem(QString::fromStdString(status->message));
    return !status;
}

// A session with the server named, reused while it is the same server and still there.
bool CameraReadingWorker::UseServer(devices::DeviceBackend backend, const QString &server)
{
    const int port = devices::DefaultPort(backend);
    const std::optional<devices::ServerAddress> address =
        devices::ParseServerAddress(server.trimmed().toStdString(), port);
    if (!address)
    {
        emit Problem(tr("The server is HOST or HOST:PORT, such as localhost:%1; not '%2'.")
                         .arg(port)
                         .arg(server));
        return false;
    }
    // The parsed addresses are compared, not the typed text, so spaces around the same server do
    // not cost a new connection.
    if (m_session && m_backend == backend && m_session->address().text() == address->text() &&
        m_session->stillOpen())
        return true;
    // Made before the old session is touched: a backend this build lacks leaves the old one in
    // place.
    auto session = devices::MakeDeviceSession(backend, *address);
    if (!session)
    {
        emit Problem(tr("This build cannot reach %1 servers.")
                         .arg(QString::fromStdString(devices::BackendName(backend))));
        return false;
    }
    {
        // The lock covers the swap alone. Were it held during open(), Halt() would have to wait
        // for the connection attempt before it could stop it.
        std::lock_guard lock(m_mutex);
        m_session = std::move(session);
        m_backend = backend;
    }
    if (!Report(m_session->open()))
    {
        // A session that failed to open is dropped, so the next job makes a new one.
        CloseSession();
        return false;
    }
    return true;
}

// A halt asked for before this job began belongs to the job before.
bool CameraReadingWorker::StartJob(const DeviceChoice &devices)
{
    m_halt = false;
    if (!UseServer(devices.backend, devices.server))
        return false;
    // A reused session may be one that Halt() stopped in an earlier job, so it is resumed before
    // anything is asked of it.
    m_session->resume();
    return true;
}

bool CameraReadingWorker::StartJobOn(const DeviceChoice &devices)
{
    // The order matters: m_session may be null if StartJob fails. Callers use the camera and
    // focuser only after this returns true.
    return StartJob(devices) &&
           Report(m_session->prepare(devices.camera.toStdString(), devices.focuser.toStdString()));
}

void CameraReadingWorker::OpenServer(devices::DeviceBackend backend, const QString &server)
{
    // The empty camera and focuser ids do no harm, as StartJob looks only at the backend and the
    // server.
    if (StartJob({backend, server, {}, {}}))
    {
        const devices::DeviceResult<devices::DeviceList> offered = m_session->offered();
        if (offered.ok())
            emit ServerOpened({QString::fromStdString(m_session->address().text()),
                               ToQt(offered.value().cameras), ToQt(offered.value().focusers)});
        else
            Report(offered.error());
    }
    emit JobEnded();
}

void CameraReadingWorker::EmitFrame(const focus::FocusReading &reading, int frame,
                                    std::optional<int> position,
                                    std::shared_ptr<const reading::StarCrop> crop)
{
    CameraReading camera;
    camera.frame = frame;
    camera.position = position;
    // The time the reading is handed on, after exposure, download and reading, not the start of
    // the exposure.
    camera.live.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    camera.live.captured = true;
    camera.live.unit = reading::ErrorUnit::CameraPixels;
    camera.live.reading = reading;
    camera.live.statusWords = CameraStatusInWords(reading);
    camera.live.origin = record::Source::Camera;
    // Frame and position are held twice, in the outer struct and in the live reading, and must
    // stay equal.
    camera.live.frame = frame;
    camera.live.position = position;
    camera.live.crop = std::move(crop);
    emit FrameRead(camera);
}

// As on the command line, a focuser chosen that cannot be used stops the reading with the
// reason: the user picked it to see its position beside each reading, and "(none)" reads
// without it.
void CameraReadingWorker::ReadFrames(const CameraReadingRequest &request)
{
    if (!StartJobOn(request.devices))
    {
        emit JobEnded();
        return;
    }
    devices::FrameCamera &camera = *m_session->camera();
    autofocus::Focuser *focuser = m_session->focuser();
    devices::FrameStream frames(camera, request.exposureSeconds);
    // A frame that arrives but cannot be decoded still takes a number.
    for (int frame = 1; !m_halt; ++frame)
    {
        const devices::CameraFrame received = frames.next();
        // The flag is tested again because next() can block for a whole exposure; a frame that
        // comes in as the halt is asked for is dropped unread.
        if (received.outcome == devices::CameraFrame::Outcome::Stopped || m_halt)
            break;
        if (received.outcome == devices::CameraFrame::Outcome::Failed)
        {
            emit Problem(QString::fromStdString(received.message));
            break;
        }
        const focus::FocusReading reading = devices::ReadCameraFrame(received).reading;
        const std::optional<int> position = focuser ? focuser->position() : std::nullopt;
        // Undecoded frames are still handed on, so that the user sees their status, but they have
        // no image to crop or to read as a field.
        const bool decoded = received.outcome == devices::CameraFrame::Outcome::Frame;
        EmitFrame(reading, frame, position,
                  decoded ? reading::CropAroundStar(received.image, reading) : nullptr);
        if (request.readFields && decoded)
            EmitField(received.image, frame, position);
    }
    emit JobEnded();
}

void CameraReadingWorker::EmitField(const focus::FocusImage &image, int frame,
                                    std::optional<int> position)
{
    CameraField field;
    field.frame = frame;
    field.position = position;
    field.width = image.width;
    field.height = image.height;
    field.stars = field::ReadField(image);
    field.map = field::FitFieldMap(field.stars.stars, image.width, image.height);
    emit FieldRead(field);
}

void CameraReadingWorker::RunAutofocus(const CameraAutofocusRequest &request)
{
    // Checked before the server is contacted, and it also backs the dereference of the session's
    // focuser below.
    if (request.devices.focuser.isEmpty())
    {
        emit Problem(tr("Focusing automatically needs a focuser."));
        emit JobEnded();
        return;
    }
    if (!StartJobOn(request.devices))
    {
        emit JobEnded();
        return;
    }
    autofocus::AutofocusOptions options = request.loop;
    // The loop watches the worker's own flag, so Halt() reaches it without a call into the loop.
    options.stop = &m_halt;
    autofocus::Focuser &focuser = *m_session->focuser();
    // Progress reports carry a reading but no image; this wrapper supplies the star's crop to go
    // with each.
    FrameKeepingCamera camera(*m_session->camera());
    autofocus::AutofocusLoop loop(camera, focuser, options);
    loop.onProgress(
        [this, &camera](const autofocus::AutofocusProgress &progress)
        {
            // The frame goes out before the step, so receivers have the reading when the step
            // arrives.
            EmitFrame(progress.reading, progress.exposure, progress.position, camera.LastCrop());
            emit AutofocusStep(progress);
        });
    {
        std::lock_guard lock(m_mutex);
        m_movingFocuser = &focuser;
    }
    const autofocus::AutofocusResult result = loop.run();
    {
        // Cleared as soon as the loop returns, so a later Halt() does not abort a focuser that no
        // loop is driving.
        std::lock_guard lock(m_mutex);
        m_movingFocuser = nullptr;
    }
    emit AutofocusEnded(result);
    emit JobEnded();
}

} // namespace live
