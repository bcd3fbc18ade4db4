#pragma once

#include "devices/CameraFrame.h"
#include "devices/ServerAddress.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace devices
{
class IndiConnection;
}

namespace indidriver
{

// A camera's frames taken as a client of the INDI server, for servers that hand a snooping
// driver its frames in shared memory, which libindi's driver side cannot open (INDI 1.9).
// A thread listens, decoding each frame as every INDI camera's is; the newest frame is handed
// to the driver's event loop, so that a slow reading skips frames instead of queueing them.
// A lost server is tried again every few seconds until stop().
class ServerFrameListener
{
  public:
    // Runs on the driver's event loop, for each frame and each fault (a `Failed` frame).
    using FrameHandler = std::function<void(const devices::CameraFrame &)>;

    explicit ServerFrameListener(FrameHandler handler);
    ~ServerFrameListener();
    ServerFrameListener(const ServerFrameListener &) = delete;
    ServerFrameListener &operator=(const ServerFrameListener &) = delete;

    void start(const devices::ServerAddress &address, const std::string &camera);
    // Returns when the thread has ended.
    void stop();
    bool running() const { return thread_.joinable(); }

  private:
    void listen(devices::ServerAddress address, std::string camera);
    void listenOnce(const devices::ServerAddress &address, const std::string &camera);
    void post(devices::CameraFrame frame);
    void pauseBeforeRetry();
    static void OnWake(int fd, void *self);
    void deliver();

    FrameHandler handler_;
    int wakePipe_[2] = {-1, -1};
    int callback_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::optional<devices::CameraFrame> newest_;
    std::optional<devices::CameraFrame> fault_;
    devices::IndiConnection *connection_ = nullptr; // while listening, for stop()
};

} // namespace indidriver
