// The reading server under load, over loopback: the time from a reading being published to
// its arrival at each of ten streaming clients, the CPU the process spends meanwhile, and
// how long a normal request takes while 300 idle and 40 slow connections are open.
// Linux only (raw sockets, getrusage). Prints "name value unit" lines.
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"

#include <QCoreApplication>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int kStreams = 10, kReadings = 200, kIdle = 300, kSlow = 40;

int Connect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string &text)
{
    (void)!write(fd, text.data(), text.size());
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads a stream, noting when each sequence number arrives.
void Follow(int fd, std::vector<Clock::time_point> &arrived, std::atomic<bool> &stop)
{
    std::string buffer;
    char chunk[4096];
    while (!stop)
    {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return;
        buffer.append(chunk, std::size_t(n));
        for (std::size_t at; (at = buffer.find("\"sequence\":")) != std::string::npos;)
        {
            const long sequence = std::strtol(buffer.c_str() + at + 11, nullptr, 10);
            if (sequence > 0 && sequence <= kReadings)
                arrived[std::size_t(sequence)] = Clock::now();
            buffer.erase(0, at + 11);
        }
    }
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::size_t(p * double(values.size() - 1))];
}

double NormalRequestMs(int port)
{
    const auto start = Clock::now();
    const int fd = Connect(port);
    Send(fd, "GET /api/v1/reading HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    char reply[2048];
    const ssize_t n = read(fd, reply, sizeof reply);
    close(fd);
    if (n <= 0 || std::strncmp(reply, "HTTP/1.1 200", 12) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int port = argc > 1 ? std::atoi(argv[1]) : 38555;
    serve::ReadingBoard board;
    serve::ReadingServer server(*serve::ParseServeAddress(std::to_string(port)), board);
    if (const auto failure = server.start())
    {
        std::fprintf(stderr, "%s\n", failure->message.c_str());
        return 1;
    }
    std::atomic<bool> stop{false};
    std::vector<std::vector<Clock::time_point>> arrived(
        kStreams, std::vector<Clock::time_point>(kReadings + 1));
    std::vector<std::thread> followers;
    std::vector<int> streams;
    for (int i = 0; i < kStreams; ++i)
    {
        streams.push_back(Connect(port));
        Send(streams.back(), "GET /api/v1/readings HTTP/1.1\r\nHost: localhost\r\n\r\n");
        followers.emplace_back(Follow, streams.back(), std::ref(arrived[std::size_t(i)]),
                               std::ref(stop));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Ten readings a second, as the live reading gives them.
    std::vector<Clock::time_point> published(kReadings + 1);
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    for (int k = 1; k <= kReadings; ++k)
    {
        QJsonObject reading{
            {"status", "ok"}, {"focus_error_px", 0.1 * k}, {"focus_error_sigma_px", 0.02}};
        published[std::size_t(k)] = Clock::now();
        board.publish(reading);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::vector<double> latencies;
    int missing = 0;
    for (const auto &stream : arrived)
        for (int k = 1; k <= kReadings; ++k)
            if (stream[std::size_t(k)] == Clock::time_point{})
                ++missing;
            else
                latencies.push_back(std::chrono::duration<double, std::milli>(
                                        stream[std::size_t(k)] - published[std::size_t(k)])
                                        .count());
    std::printf("stream_latency_p50 %.3f ms\n", Percentile(latencies, 0.5));
    std::printf("stream_latency_p99 %.3f ms\n", Percentile(latencies, 0.99));
    std::printf("stream_latency_max %.3f ms\n", Percentile(latencies, 1.0));
    std::printf("stream_readings_missing %d of %d\n", missing, kStreams * kReadings);
    std::printf("cpu_with_10_streams %.2f %% of a core (server and clients)\n", 100 * cpu / wall);

    // 300 idle and 40 slow connections, then normal requests.
    std::vector<int> held;
    for (int i = 0; i < kIdle + kSlow; ++i)
    {
        held.push_back(Connect(port));
        if (i >= kIdle)
            Send(held.back(), "GET /api/v1/reading HTTP/1.1\r\nHost: local");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> normal;
    for (int k = 0; k < 10; ++k)
        normal.push_back(NormalRequestMs(port));
    std::printf("normal_request_under_340_held_max %.1f ms\n", Percentile(normal, 1.0));
    std::printf("normal_request_under_340_held_p50 %.1f ms\n", Percentile(normal, 0.5));
    const double idleCpuBefore = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("cpu_with_340_held %.1f %% of a core\n", 100 * (CpuSeconds() - idleCpuBefore) / 3);
    for (int fd : held)
        close(fd);
    stop = true;
    for (int fd : streams)
        shutdown(fd, SHUT_RDWR);
    for (std::thread &follower : followers)
        follower.join();
    server.stop();
    return 0;
}
