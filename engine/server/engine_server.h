#pragma once
// The engine's HTTP service on 127.0.0.1: the routes of every call group, the
// guards every request passes (Host, Origin, body size and encoding, read
// time), and one fixed answer
// for anything unexpected.

#include <filesystem>
#include <memory>

#include "server/memory_janitor.h"
#include "server/server_context.h"

namespace httplib {
class Server;
}

namespace kovela::server {

class HttpFront;

class EngineServer {
public:
    // dataDir holds templates, snapshots and caches; it is created when missing.
    explicit EngineServer(const std::filesystem::path& dataDir);
    ~EngineServer();
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    // Binds 127.0.0.1 on `port` (0 = any free port) and returns the port bound.
    // Throws std::runtime_error when the port cannot be bound.
    int bind(int port);
    // Serves until stop(); returns false when serving could not start.
    bool listen();
    void stop();
    int port() const { return m_ctx.port; }
    ServerContext& context() { return m_ctx; }

private:
    void installGuards();

    ServerContext m_ctx;
    MemoryJanitor m_janitor;
    std::unique_ptr<httplib::Server> m_http;  // the router
    std::unique_ptr<HttpFront> m_front;       // connections, reading, threads
};

}  // namespace kovela::server
