#pragma once
// The engine's connection front: accepts on the listening socket and reads
// every request whole (request line, headers, body) on one event loop, with
// one deadline for the whole request, before any handler thread sees it. So
// idle, trickling or half-sent connections cost a file descriptor and nothing
// else, and cannot hold the threads the health check and the client's polls
// need. Bodies the client never sends (chunked, compressed) and bodies over
// the limit are refused from their headers, before a byte of them is read.
//
// A complete request is handed to `serve` (the HTTP library's router) on a
// worker: cheap requests (`isQuick`) on a small pool of their own, so slow
// handlers (a large drawing's preview) cannot delay them either.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace kovela::server {

struct FrontLimits {
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::size_t maxHeaderBytes = 64 * 1024;
    std::chrono::milliseconds requestTime{10000};  // first byte to last byte of one request
    std::chrono::milliseconds idleTime{5000};      // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeStall{10000};   // a reply the peer stops reading
    std::size_t maxConnections = 4096;             // beyond it the longest-idle connection is closed
    std::size_t workers = 32;
    std::size_t quickWorkers = 4;
};

class HttpFront {
public:
    // Serves one request from `stream`; answers false when the connection is done.
    using Serve = std::function<bool(httplib::Stream& stream, bool closeAfter, bool& closed)>;
    using IsQuick = std::function<bool(std::string_view method, std::string_view target)>;

    HttpFront(FrontLimits limits, Serve serve, IsQuick isQuick);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // A listening socket on 127.0.0.1:port (0 = any free port); answers the
    // port bound or -1.
    int bind(int port);
    // Serves until stop(); answers false when there was nothing to serve on.
    bool run();
    void stop();

private:
    struct Loop;
    FrontLimits m_limits;
    Serve m_serve;
    IsQuick m_isQuick;
    int m_listenFd = -1;
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<Loop> m_loop;
};

}  // namespace kovela::server
