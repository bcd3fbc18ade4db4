// Starts a program on the X display and times how long until a given screen pixel takes a
// given colour (its first paint). Then, after the program has settled, reads its peak memory
// and the CPU time it uses over a while, and asks it to close. Prints one line of key=value.
#include "ChildProcess.h"
#include "ProbeOptions.h"
#include "ScreenPixel.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace

int main(int argc, char **argv)
{
    ProbeOptions options;
    if (!options.Parse(argc, argv))
        return 2;
    ScreenPixel screen;
    if (!screen.Connected())
    {
        std::fprintf(stderr, "first_paint_probe: no X display\n");
        return 2;
    }
    if (screen.At(options.x, options.y) == options.colour)
    {
        std::fprintf(stderr, "first_paint_probe: the pixel has that colour already\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    ChildProcess child(options.command);
    while (screen.At(options.x, options.y) != options.colour)
    {
        if (!child.Running() || MillisecondsSince(start) > options.timeoutMilliseconds)
        {
            std::fprintf(stderr, "first_paint_probe: no first paint\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double firstPaint = MillisecondsSince(start);

    Sleep(options.settleMilliseconds);
    const double cpuBefore = child.CpuMilliseconds();
    const Clock::time_point holdStart = Clock::now();
    Sleep(options.holdMilliseconds);
    const double cpu = child.CpuMilliseconds() - cpuBefore;
    const double held = MillisecondsSince(holdStart);
    const long peak = child.PeakResidentKilobytes();

    const bool asked = screen.AskToClose(child.Pid()) > 0;
    const bool polite = asked && child.WaitForExit(5000);
    child.Kill();
    std::printf("first_paint_ms=%.2f peak_rss_kb=%ld cpu_ms=%.0f held_ms=%.0f closed=%s\n",
                firstPaint, peak, cpu, held, polite ? "politely" : "killed");
    return 0;
}
