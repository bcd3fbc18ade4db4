#pragma once

#include <functional>
#include <thread>

namespace focuscli
{

// Ctrl-C (SIGINT) and SIGTERM while devices are in use: the handler only writes a byte to a
// pipe; a thread of its own reads it and runs `onStop`, where stopping the devices is safe.
// The previous handlers come back when this goes away. One at a time.
class StopSignal
{
  public:
    explicit StopSignal(std::function<void()> onStop);
    ~StopSignal();
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

    bool received() const;

  private:
    void watch();

    std::function<void()> onStop_;
    int pipe_[2] = {-1, -1};
    std::thread watcher_;
};

} // namespace focuscli
