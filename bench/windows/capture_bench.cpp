// Capture plus reading on Windows, in a process of its own without the windows: grabs a square
// of the screen COUNT times, ten a second, through the program's Windows capture (DXGI where it
// works, else GDI; SPARVEL_CAPTURE picks one), reads each grab with the measuring core, and
// prints the path, the readings, the median times of a grab and of a reading, and the CPU share
// of one core the whole took.
//   sparvel-capture-bench.exe X Y SIZE [COUNT]
#include "capture/WindowsScreenCapture.h"
#include "focus/FocusReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <windows.h>

namespace
{
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// User plus kernel time of this process, in seconds.
double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME &t)
    {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        std::fputs("usage: sparvel-capture-bench.exe X Y SIZE [COUNT]\n", stderr);
        return 2;
    }
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const QRect square(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                       std::atoi(argv[3]));
    const int count = argc > 4 ? std::atoi(argv[4]) : 100;

    capture::WindowsScreenCapture screen;
    if (!screen.Usable())
    {
        std::printf("no capture: %s\n", qUtf8Printable(screen.Problem()));
        return 1;
    }
    std::vector<double> grabMs, readMs, errors;
    QString method, problem;
    const double cpuStart = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i)
    {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i));
        const Clock::time_point t0 = Clock::now();
        capture::CapturedFrame frame = screen.Grab(square);
        const Clock::time_point t1 = Clock::now();
        method = frame.method;
        if (!frame.ok)
        {
            problem = frame.problem;
            continue;
        }
        grabMs.push_back(Milliseconds(t1 - t0));
        focus::ReadOptions options;
        options.starHint = focus::ImagePoint{square.width() / 2.0, square.height() / 2.0};
        const focus::FocusReading reading = focus::ReadFocus(frame.image, options);
        readMs.push_back(Milliseconds(Clock::now() - t1));
        if (reading.ok())
            errors.push_back(reading.focusError);
    }
    const double wall = Milliseconds(Clock::now() - start) / 1000.0;
    const double cpu = ProcessCpuSeconds() - cpuStart;
    std::printf("path: %s\n", qUtf8Printable(method));
    if (!problem.isEmpty())
        std::printf("last problem: %s\n", qUtf8Printable(problem));
    std::printf("grabs: %zu of %d, readings with a number: %zu, median focus error %.3f px\n",
                grabMs.size(), count, errors.size(), Median(errors));
    std::printf("median grab %.2f ms, median reading %.2f ms\n", Median(grabMs), Median(readMs));
    std::printf("CPU %.1f %% of one core at ten grabs and readings a second (%.2f s over %.1f s)\n",
                100.0 * cpu / wall, cpu, wall);
    return 0;
}
