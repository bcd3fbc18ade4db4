/*
 * Runs each connection on its own detached thread and counts the open ones under a shared mutex,
 * so that a stopping server can wait for the count to reach zero.
 */
#include "serve/ConnectionThreads.h"

#include <system_error>
#include <thread>

namespace serve
{

bool ConnectionCount::waitUntilClosed(std::chrono::milliseconds grace)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, grace, [&] { return open == 0; });
}

void ConnectionCount::stop()
{
    std::lock_guard lock(mutex);
    stopping = true;
    changed.notify_all();
}

ConnectionThreads::ConnectionThreads(std::shared_ptr<ConnectionCount> count, std::size_t cap)
    : count_(std::move(count)), cap_(cap)
{
}

void ConnectionThreads::enqueue(std::function<void()> connection)
{
    {
        std::unique_lock lock(count_->mutex);
        // Stopping lifts the cap, so a full count cannot hold the caller here during shutdown.
        count_->changed.wait(lock, [&] { return count_->open < cap_ || count_->stopping; });
        // Counted before the thread exists, so waitUntilClosed cannot see zero while a connection
        // is about to start.
        ++count_->open;
    }
    auto run = [count = count_, connection = std::move(connection)]
    {
        connection();
        std::lock_guard lock(count->mutex);
        --count->open;
        count->changed.notify_all();
    };
    try
    {
        std::thread(run).detach();
    }
    catch (const std::system_error &)
    {
        // No thread to be had: this one serves it, bounded by the same timeouts.
        run();
    }
}

} // namespace serve
