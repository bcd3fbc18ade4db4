#include "focuscli/StopSignal.h"

#ifdef _WIN32
// Windows runs console control handlers on a thread of their own: the stop runs there.
#include <atomic>
#include <windows.h>

namespace focuscli
{

namespace
{

std::atomic<bool> signalled{false};
std::atomic<StopSignal *> current{nullptr};
std::function<void()> *handlerAction = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    signalled = true;
    if (current.load() && handlerAction && *handlerAction)
        (*handlerAction)();
    return TRUE;
}

} // namespace

StopSignal::StopSignal(std::function<void()> onStop) : onStop_(std::move(onStop))
{
    signalled = false;
    handlerAction = &onStop_;
    current = this;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignal::~StopSignal()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    current = nullptr;
    handlerAction = nullptr;
}

bool StopSignal::received() const
{
    return signalled;
}

void StopSignal::watch() {}

} // namespace focuscli

#else
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace focuscli
{

namespace
{

std::atomic<int> writeEnd{-1};
std::atomic<bool> signalled{false};
constexpr char kSignalByte = 's';
constexpr char kQuitByte = 'q';

struct sigaction previousInterrupt;
struct sigaction previousTerminate;

extern "C" void OnStopSignal(int)
{
    signalled = true;
    const int fd = writeEnd.load();
    if (fd >= 0)
    {
        const char byte = kSignalByte;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
}

} // namespace

StopSignal::StopSignal(std::function<void()> onStop) : onStop_(std::move(onStop))
{
    signalled = false;
    if (pipe(pipe_) != 0)
        return;
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    fcntl(pipe_[0], F_SETFD, FD_CLOEXEC);
    fcntl(pipe_[1], F_SETFD, FD_CLOEXEC);
    writeEnd = pipe_[1];
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

StopSignal::~StopSignal()
{
    if (pipe_[0] < 0)
        return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    const char byte = kQuitByte;
    [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
    watcher_.join();
    writeEnd = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

bool StopSignal::received() const
{
    return signalled;
}

void StopSignal::watch()
{
    char byte = 0;
    while (read(pipe_[0], &byte, 1) == 1 || errno == EINTR)
    {
        if (byte == kQuitByte)
            return;
        if (byte == kSignalByte && onStop_)
            onStop_();
        byte = 0;
    }
}

} // namespace focuscli

#endif
