#include "devices/IndiLogFilter.h"

#include "devices/ProtocolDetail.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// A sanitizer's report must reach the standard error even when the process dies mid-line.
#if defined(__unix__) && !defined(__SANITIZE_ADDRESS__)
#include <unistd.h>
#define SPARVEL_CAN_FILTER_STDERR 1
#endif

namespace devices
{

namespace
{

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsLibindiError(const std::string &line)
{
    return line.find("Dispatch command error(") != std::string::npos ||
           StartsWith(line, "INDI: Could not find property");
}

// "<setNumberVector device=..." -> "</setNumberVector>"; empty for a line that is not an
// opening tag or closes itself.
std::string ClosingTagOf(const std::string &line)
{
    if (line.size() < 2 || line[0] != '<' || line[1] == '/' || line[1] == '?')
        return {};
    const std::size_t end = line.find_first_of(" \t>/", 1);
    const std::string name = line.substr(1, end == std::string::npos ? end : end - 1);
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (name.empty() ||
        (last != std::string::npos && line[last] == '>' && last > 0 && line[last - 1] == '/'))
        return {};
    // A message on one line closes on that line.
    if (line.find("</" + name + ">") != std::string::npos)
        return {};
    return "</" + name + ">";
}

} // namespace

bool IndiLogFilter::pass(const std::string &line)
{
    switch (state_)
    {
    case State::InsideMessage:
        if (line.rfind(closingTag_, 0) == 0 || ++dropped_ > kLongestMessage)
            state_ = State::Outside;
        return false;
    case State::AfterError:
        if (!line.empty() && line[0] == '<')
        {
            closingTag_ = ClosingTagOf(line);
            dropped_ = 0;
            state_ = closingTag_.empty() ? State::Outside : State::InsideMessage;
            return false;
        }
        state_ = State::Outside;
        [[fallthrough]];
    case State::Outside:
        if (!IsLibindiError(line))
            return true;
        state_ = State::AfterError;
        return false;
    }
    return true;
}

#ifdef SPARVEL_CAN_FILTER_STDERR
namespace
{

int filteredFd = -1; // where the filter writes: the standard error as it was
std::thread *reader = nullptr;

void WriteAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

void PassOn(int from, int to)
{
    IndiLogFilter filter;
    std::string line;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
        {
            if (buffer[i] != '\n')
            {
                line.push_back(buffer[i]);
                continue;
            }
            if (filter.pass(line))
                WriteAll(to, line + "\n");
            line.clear();
        }
    }
    if (!line.empty() && filter.pass(line))
        WriteAll(to, line);
    close(from);
}

// The pipe's last writer goes: the reader drains what is left and ends.
void StopFiltering()
{
    std::fflush(stderr);
    dup2(filteredFd, STDERR_FILENO);
    if (reader != nullptr && reader->joinable())
        reader->join();
}

} // namespace
#endif

void FilterLibindiLog()
{
#ifdef SPARVEL_CAN_FILTER_STDERR
    if (ProtocolDetailShown())
        return;
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       int lines[2];
                       std::fflush(stderr);
                       filteredFd = dup(STDERR_FILENO);
                       if (filteredFd < 0 || pipe(lines) != 0)
                           return;
                       dup2(lines[1], STDERR_FILENO);
                       close(lines[1]);
                       reader = new std::thread(PassOn, lines[0], filteredFd);
                       std::atexit(StopFiltering);
                   });
#endif
}

bool LibindiLogFilterable()
{
#ifdef SPARVEL_CAN_FILTER_STDERR
    return true;
#else
    return false;
#endif
}

} // namespace devices
