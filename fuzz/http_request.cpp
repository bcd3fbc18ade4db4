// The reading server's request handling: each input is sent, as it is, over one connection
// to a real ReadingServer on 127.0.0.1 (cpp-httplib's parser, the routes, the Host check, the
// stream), and the answer read until the server ends it.

#include "FuzzInput.h"
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#include "serve/ServeAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Beyond this the server hangs. libFuzzer's own -timeout (scripts/fuzz gives 10 s) reports it
// first; this bound only keeps a run without one from waiting forever.
constexpr int kAnswerMs = 60'000;

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody uses now, from the kernel.
int FreeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    fuzzinput::Require(bind(probe, reinterpret_cast<sockaddr *>(&address), length) == 0,
                       "a loopback port is free");
    getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

struct RunningServer
{
    serve::ReadingBoard board;
    std::unique_ptr<serve::ReadingServer> server;
    int port = 0;
};

RunningServer &Server()
{
    static RunningServer *running = []
    {
        auto *made = new RunningServer;
        made->board.publish(QJsonObject{{"focus_error_px", 0.25}, {"sigma_px", 0.03}});
        made->port = FreeLoopbackPort();
        serve::ServeAddress address;
        address.hosts = {"127.0.0.1"};
        address.port = made->port;
        address.loopbackOnly = true;
        made->server = std::make_unique<serve::ReadingServer>(address, made->board);
        fuzzinput::Require(!made->server->start(), "the server listens on loopback");
        return made;
    }();
    return *running;
}

// Connects, also when libFuzzer's timer interrupts the call: the connection then goes on being
// made, and is waited for.
bool Connect(int connection, int port)
{
    const sockaddr_in address = Loopback(port);
    if (connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    if (errno != EINTR && errno != EINPROGRESS)
        return false;
    pollfd ready{connection, POLLOUT, 0};
    while (poll(&ready, 1, kAnswerMs) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(connection, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 && (ready.revents & POLLOUT);
}

bool SendAll(int connection, const std::uint8_t *data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false; // the server may end a connection it finds bad before it is all sent
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads until the server closes the connection, or, for a stream, until its first event.
void ReadAnswer(int connection)
{
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        fuzzinput::Require(left.count() > 0, "the server answers a whole request in time");
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, int(left.count())) <= 0)
            continue; // interrupted (libFuzzer's timer), or the bound just passed

        char buffer[4096];
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        answer.append(buffer, static_cast<std::size_t>(got));
        const std::size_t stream = answer.find("text/event-stream");
        if (stream != std::string::npos &&
            answer.find("\n\n", answer.find("data: ", stream)) != std::string::npos)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::StartQt();
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    RunningServer &running = Server();
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    // Closed with a reset, so that tens of thousands of connections leave no port waiting
    // (TIME_WAIT) and the loopback's ports last the run.
    const linger reset{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    fuzzinput::Require(Connect(connection, running.port), "the server takes a connection");
    if (SendAll(connection, data, size))
        shutdown(connection, SHUT_WR); // the whole input: the server sees its end
    ReadAnswer(connection);
    close(connection);
    // A stream left waiting wakes, finds its client gone and ends.
    running.board.publish(QJsonObject{{"focus_error_px", 0.25}, {"sigma_px", 0.03}});
    return 0;
}
