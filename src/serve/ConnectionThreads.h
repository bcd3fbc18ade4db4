#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>

namespace serve
{

// How many connections are open, shared by the server and its connection threads, which may
// outlive the queue that started them.
struct ConnectionCount
{
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t open = 0;
    bool stopping = false;

    // Waits up to `grace` for every connection to end; whether they all did.
    bool waitUntilClosed(std::chrono::milliseconds grace);
    void stop();
};

// A thread for each connection, up to a cap. Idle and slow clients each hold only their own
// thread (until their timeout), so they cannot keep others from being answered as a fixed
// pool would; at the cap, new connections wait in the listen queue until one ends.
class ConnectionThreads : public httplib::TaskQueue
{
  public:
    ConnectionThreads(std::shared_ptr<ConnectionCount> count, std::size_t cap);

    void enqueue(std::function<void()> connection) override;
    // Does not wait for the connections: the server that owns them decides how long to.
    void shutdown() override {}

  private:
    std::shared_ptr<ConnectionCount> count_;
    std::size_t cap_;
};

} // namespace serve
