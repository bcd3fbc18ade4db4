#include "serve/ReadingServer.h"

#include "serve/ConnectionThreads.h"

#include <QFile>
#include <string_view>

namespace serve
{

namespace
{

// Enough for 300 idle and 40 slow clients beside the real ones; each costs a thread.
constexpr std::size_t kConnectionCap = 512;
// A client that sends nothing, or stops halfway through a request, is dropped after this.
constexpr int kIdleSeconds = 5;
constexpr int kReadWriteSeconds = 5;
// Requests are GETs: no body is wanted. The request line and each header line are bounded
// by the library (8 KiB).
constexpr std::size_t kBodyCap = 1024;
// A stream with nothing new says so this often, which also finds clients that went away.
constexpr std::chrono::seconds kStreamKeepAlive{15};
constexpr std::chrono::milliseconds kStopGrace{2000};

const char *const kPageSecurity =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
    "connect-src 'self'; img-src data: 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

std::string LoadPage()
{
    QFile page(":/serve/index.html");
    if (!page.open(QIODevice::ReadOnly))
        return "<!doctype html><title>Sparvel Focus</title><p>The page is missing from this "
               "build; the readings are at <a href=\"/api/v1/reading\">/api/v1/reading</a>.";
    return page.readAll().toStdString();
}

// The library's default shares the port with any other process that asks (SO_REUSEPORT),
// which would let a second program take half the clients. Only a quick restart is allowed.
void ListenAlone(socket_t sock)
{
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char *>(&yes), sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

// The page carries the latest reading and field map, so that it shows them at once, before
// its stream or its first poll is answered (a phone on a weak network). Inside a <script>
// element only "<" can end it early.
constexpr std::string_view kLatestMark = "<script id=\"latest\" type=\"application/json\">null";
constexpr std::string_view kLatestFieldMark =
    "<script id=\"latest-field\" type=\"application/json\">null";

std::string WithData(std::string page, std::string_view mark, const std::string &json)
{
    const std::size_t at = page.find(mark);
    if (at == std::string::npos)
        return page;
    std::string data;
    data.reserve(json.size());
    for (const char c : json)
        data += c == '<' ? std::string("\\u003c") : std::string(1, c);
    page.replace(at + mark.size() - 4, 4, data);
    return page;
}

std::string Event(const PostedReading &reading)
{
    return "data: " + reading.json + "\n\n";
}

void NoStore(httplib::Response &response)
{
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
}

void Refuse(httplib::Response &response, int status, const char *reason)
{
    response.status = status;
    NoStore(response);
    response.set_content(std::string(reason) + "\n", "text/plain; charset=utf-8");
}

// Where one stream has got to.
struct StreamPosition
{
    bool started = false;
    std::uint64_t sent = 0;
};

httplib::ContentProviderWithoutLength StreamFrom(const ReadingBoard &board)
{
    return [&board, position = std::make_shared<StreamPosition>()](std::size_t,
                                                                   httplib::DataSink &sink)
    {
        std::string chunk;
        if (!position->started)
        {
            // The latest reading at once, so that a page shows something without waiting.
            const PostedReading latest = board.latest();
            chunk = "retry: 2000\n" + Event(latest);
            position->started = true;
            position->sent = latest.sequence;
        }
        else if (const auto next = board.waitAfter(position->sent, kStreamKeepAlive))
        {
            chunk = Event(*next);
            position->sent = next->sequence;
        }
        else if (board.closed())
        {
            sink.done();
            return true;
        }
        else
            chunk = ": waiting for a frame\n\n";
        return sink.write(chunk.data(), chunk.size());
    };
}

} // namespace

ReadingServer::ReadingServer(const ServeAddress &address, ReadingBoard &board)
    : address_(address), board_(board), page_(LoadPage()),
      connections_(std::make_shared<ConnectionCount>())
{
}

ReadingServer::~ReadingServer()
{
    stop();
}

void ReadingServer::configure(httplib::Server &server) const
{
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_read_timeout(kReadWriteSeconds, 0);
    server.set_write_timeout(kReadWriteSeconds, 0);
    server.set_payload_max_length(kBodyCap);
    server.set_socket_options(ListenAlone);
    server.new_task_queue = [count = connections_]
    {
        return new ConnectionThreads(count, kConnectionCap);
    };

    const bool checkHost = address_.loopbackOnly;
    server.set_pre_routing_handler(
        [checkHost](const httplib::Request &request, httplib::Response &response)
        {
            if (request.method != "GET" && request.method != "HEAD")
            {
                response.set_header("Allow", "GET, HEAD");
                Refuse(response, 405, "Only GET and HEAD: this server is read-only.");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (checkHost && request.has_header("Host") &&
                !IsLoopbackHost(request.get_header_value("Host")))
            {
                Refuse(response, 403, "This server answers only to a loopback host name.");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_error_handler(
        [](const httplib::Request &, httplib::Response &response)
        {
            if (response.body.empty())
                Refuse(response, response.status,
                       response.status == 404 ? "Not found." : "Bad request.");
        });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr)
        { Refuse(response, 500, "Internal error."); });

    server.Get("/",
               [this](const httplib::Request &, httplib::Response &response)
               {
                   NoStore(response);
                   response.set_header("Content-Security-Policy", kPageSecurity);
                   response.set_header("Referrer-Policy", "no-referrer");
                   std::string page = WithData(page_, kLatestMark, board_.latest().json);
                   if (fields_)
                       page = WithData(std::move(page), kLatestFieldMark, fields_->latest());
                   response.set_content(page, "text/html; charset=utf-8");
               });
    server.Get("/api/v1/reading",
               [this](const httplib::Request &, httplib::Response &response)
               {
                   NoStore(response);
                   response.set_content(board_.latest().json + "\n", "application/json");
               });
    server.Get("/api/v1/frame.png",
               [this](const httplib::Request &, httplib::Response &response)
               {
                   const std::shared_ptr<const std::string> picture = board_.picture();
                   if (!picture)
                   {
                       Refuse(response, 404,
                              "No frame to show: the readings are not of a camera's frames, or "
                              "none is current.");
                       return;
                   }
                   NoStore(response);
                   response.set_content(*picture, "image/png");
               });
    server.Get("/api/v1/field",
               [this](const httplib::Request &, httplib::Response &response)
               {
                   if (!fields_)
                   {
                       Refuse(response, 404,
                              "No field map: the source does not read fields "
                              "(sparvel-focus --field, or the window's Field).");
                       return;
                   }
                   NoStore(response);
                   response.set_content(fields_->latest() + "\n", "application/json");
               });
    server.Get("/api/v1/field.png",
               [this](const httplib::Request &, httplib::Response &response)
               {
                   const std::shared_ptr<const std::string> picture =
                       fields_ ? fields_->picture() : nullptr;
                   if (!picture)
                   {
                       Refuse(response, 404, "No field map to show yet.");
                       return;
                   }
                   NoStore(response);
                   response.set_content(*picture, "image/png");
               });
    server.Get("/api/v1/readings",
               [this](const httplib::Request &request, httplib::Response &response)
               {
                   // A stream has no byte ranges: the library would label the events
                   // multipart/byteranges (206), which no client can read as a stream.
                   if (request.has_header("Range"))
                   {
                       Refuse(response, 416, "The stream has no ranges: ask without Range.");
                       return;
                   }
                   NoStore(response);
                   response.set_header("X-Accel-Buffering", "no");
                   response.set_chunked_content_provider("text/event-stream", StreamFrom(board_));
               });
}

result::Status<ServeError> ReadingServer::start()
{
    for (std::size_t i = 0; i < address_.hosts.size(); ++i)
    {
        const std::string &host = address_.hosts[i];
        auto server = std::make_unique<httplib::Server>();
        configure(*server);
        if (!server->bind_to_port(host, address_.port))
        {
            // Loopback over IPv6 alone may be missing; IPv4's is enough.
            if (i > 0 && address_.loopbackOnly && !servers_.empty())
                continue;
            stop();
            return ServeError{ServeFault::CannotListen,
                              "cannot listen on " + ServeAddress{{host}, address_.port}.text() +
                                  ": the port is taken or the address is not this machine's"};
        }
        httplib::Server *raw = server.get();
        servers_.push_back(std::move(server));
        listeners_.emplace_back([raw] { raw->listen_after_bind(); });
    }
    // stop() closes only a server that has begun listening.
    for (const auto &server : servers_)
        for (int wait = 0; wait < 200 && !server->is_running(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::nullopt;
}

void ReadingServer::stop()
{
    board_.close();
    connections_->stop();
    for (const auto &server : servers_)
        server->stop();
    for (std::thread &listener : listeners_)
        listener.join();
    listeners_.clear();
    if (!connections_->waitUntilClosed(kStopGrace))
    {
        // A connection thread still uses its server: leave both to the process's end.
        for (auto &server : servers_)
            server.release();
    }
    servers_.clear();
}

} // namespace serve
