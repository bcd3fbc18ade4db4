#pragma once

#include "serve/FieldBoard.h"
#include "serve/ReadingBoard.h"
#include "serve/ServeAddress.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

namespace serve
{

struct ConnectionCount;

// Serves the board's readings over HTTP, read-only: GET / the page, GET /api/v1/reading the
// latest reading, GET /api/v1/readings a stream of them (Server-Sent Events), GET
// /api/v1/frame.png the latest camera frame around the star, drawn on; with a field board,
// GET /api/v1/field the latest field map and /api/v1/field.png its picture. Nothing else:
// other paths 404, other methods 405, and no file from the disk.
class ReadingServer
{
  public:
    ReadingServer(const ServeAddress &address, ReadingBoard &board);
    ~ReadingServer();
    ReadingServer(const ReadingServer &) = delete;
    ReadingServer &operator=(const ReadingServer &) = delete;

    // The field maps too, from `fields`, which outlives the server; before start().
    void serveFields(const FieldBoard &fields) { fields_ = &fields; }

    // Binds every address and starts answering; empty, or why it cannot.
    result::Status<ServeError> start();
    // Closes the streams and the listening sockets. A client still holding a connection
    // after a short grace is left to the process's end rather than waited for.
    void stop();

  private:
    void configure(httplib::Server &server) const;

    ServeAddress address_;
    ReadingBoard &board_;
    const FieldBoard *fields_ = nullptr;
    std::string page_;
    std::shared_ptr<ConnectionCount> connections_;
    std::vector<std::unique_ptr<httplib::Server>> servers_;
    std::vector<std::thread> listeners_;
};

} // namespace serve
