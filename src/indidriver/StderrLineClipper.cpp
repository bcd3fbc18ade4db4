#include "indidriver/StderrLineClipper.h"

#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace indidriver
{

namespace
{

constexpr std::size_t kLongestLine = 900; // the server's 1 kB, less its own prefix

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

void PassOnClipped(int from, int to)
{
    std::string line;
    bool clipped = false;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
        {
            const char c = buffer[i];
            if (c == '\n')
            {
                WriteAll(to, line + (clipped ? " [...]\n" : "\n"));
                line.clear();
                clipped = false;
            }
            else if (line.size() < kLongestLine)
                line.push_back(c);
            else
                clipped = true;
        }
    }
}

} // namespace

void ClipStderrLines()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       int lines[2];
                       const int server = dup(STDERR_FILENO);
                       if (server < 0 || pipe(lines) != 0)
                           return;
                       dup2(lines[1], STDERR_FILENO);
                       close(lines[1]);
                       std::thread(PassOnClipped, lines[0], server).detach();
                   });
}

} // namespace indidriver
