#include "indidriver/ServerFrameListener.h"

#include "devices/IndiCamera.h"
#include "devices/IndiConnection.h"

#include <fcntl.h>
#include <indidevapi.h>
#include <unistd.h>

namespace indidriver
{

namespace
{
constexpr std::chrono::milliseconds kPoll{500};
constexpr std::chrono::seconds kRetry{3};

devices::CameraFrame Fault(std::string message)
{
    devices::CameraFrame frame;
    frame.outcome = devices::CameraFrame::Outcome::Failed;
    frame.message = std::move(message);
    return frame;
}
} // namespace

ServerFrameListener::ServerFrameListener(FrameHandler handler) : handler_(std::move(handler))
{
    if (pipe(wakePipe_) == 0)
    {
        fcntl(wakePipe_[0], F_SETFL, O_NONBLOCK);
        fcntl(wakePipe_[1], F_SETFL, O_NONBLOCK);
        callback_ = IEAddCallback(wakePipe_[0], &ServerFrameListener::OnWake, this);
    }
}

ServerFrameListener::~ServerFrameListener()
{
    stop();
    if (callback_ >= 0)
        IERmCallback(callback_);
    for (int fd : wakePipe_)
        if (fd >= 0)
            close(fd);
}

void ServerFrameListener::start(const devices::ServerAddress &address, const std::string &camera)
{
    stop();
    stopping_ = false;
    thread_ = std::thread(&ServerFrameListener::listen, this, address, camera);
}

void ServerFrameListener::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (connection_)
            connection_->stop();
    }
    stopped_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    newest_.reset();
    fault_.reset();
}

void ServerFrameListener::listen(devices::ServerAddress address, std::string camera)
{
    while (!stopping_)
    {
        listenOnce(address, camera);
        pauseBeforeRetry();
    }
}

void ServerFrameListener::listenOnce(const devices::ServerAddress &address,
                                     const std::string &camera)
{
    devices::IndiConnection connection(address);
    if (const devices::DeviceStatus problem = connection.open())
    {
        post(Fault(problem->message + "; set FOCUS_SERVER to this INDI server's address"));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        connection_ = &connection;
    }
    // A camera the server does not have is said at once, with those it has; tried again
    // later, as its driver may yet start.
    if (const devices::DeviceStatus problem = connection.waitForOffer(camera))
    {
        if (!problem->stopped())
            post(Fault(problem->message + "; set ACTIVE_DEVICES to one of those"));
        std::lock_guard lock(mutex_);
        connection_ = nullptr;
        return;
    }
    // Frames only: the camera is someone else's to connect and expose.
    connection.client().receiveBlobsFrom(camera);
    devices::IndiCamera frames(connection, camera);
    for (;;)
    {
        devices::CameraFrame frame = frames.nextFrame(kPoll);
        if (frame.outcome == devices::CameraFrame::Outcome::Stopped || stopping_)
            break;
        if (frame.outcome == devices::CameraFrame::Outcome::Failed && frame.message.empty())
            continue; // nothing sent yet
        const bool fault = frame.outcome == devices::CameraFrame::Outcome::Failed;
        post(std::move(frame));
        if (fault)
            break;
    }
    std::lock_guard lock(mutex_);
    connection_ = nullptr;
}

void ServerFrameListener::pauseBeforeRetry()
{
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, kRetry, [this] { return stopping_.load(); });
}

void ServerFrameListener::post(devices::CameraFrame frame)
{
    {
        std::lock_guard lock(mutex_);
        if (frame.outcome == devices::CameraFrame::Outcome::Failed)
            fault_ = std::move(frame);
        else
            newest_ = std::move(frame);
    }
    const char wake = 1;
    // A full pipe already holds a wake-up: nothing is lost.
    [[maybe_unused]] const ssize_t written = write(wakePipe_[1], &wake, 1);
}

void ServerFrameListener::OnWake(int fd, void *self)
{
    char drained[64];
    while (read(fd, drained, sizeof drained) > 0)
    {
    }
    static_cast<ServerFrameListener *>(self)->deliver();
}

void ServerFrameListener::deliver()
{
    std::optional<devices::CameraFrame> fault;
    std::optional<devices::CameraFrame> frame;
    {
        std::lock_guard lock(mutex_);
        fault.swap(fault_);
        frame.swap(newest_);
    }
    if (fault)
        handler_(*fault);
    if (frame)
        handler_(*frame);
}

} // namespace indidriver
