#include "server/engine_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "common/plain_text.h"
#include "common/stale_temp_files.h"
#include "platform/allocator_tuning.h"
#include "server/engine_services.h"
#include "server/http_front.h"
#include "server/http_json.h"
#include "server/routes.h"

#ifndef KOVELA_ENGINE_VERSION
#error "KOVELA_ENGINE_VERSION comes from the project's version (engine/server/CMakeLists.txt)"
#endif

namespace kovela::server {

namespace {

// Enough for the client's previews and exports at once. Requests reach a
// thread only when they are complete, so idle connections hold none.
constexpr std::size_t kServerThreads = 32;
// The health check and the task polls have threads of their own: a slow
// handler in every other thread must not make the client think the engine died.
constexpr std::size_t kQuickThreads = 4;

// How long the engine's work must rest before freed memory is handed back.
constexpr std::chrono::seconds kTrimAfterQuiet{2};

bool isPollPath(std::string_view path) {
    return path.rfind("/api/task/progress/", 0) == 0 || path.rfind("/api/task/log/", 0) == 0 || path == "/api/health";
}

// The client's polls come every half second and allocate next to nothing;
// any other request may have (a page rendered, an export written).
bool isPoll(const httplib::Request& req) { return req.method == "GET" && isPollPath(req.path); }

// The HTTP library's router, fed by the connection front one whole request at a time.
class Router : public httplib::Server {
public:
    bool serve(httplib::Stream& stream, bool closeAfter, bool& closed) {
        return process_request(stream, closeAfter, closed, nullptr);
    }
};

}  // namespace

EngineServer::EngineServer(const std::filesystem::path& dataDir)
    : m_janitor(kTrimAfterQuiet, platform::returnFreedMemory), m_http(std::make_unique<Router>()) {
    std::filesystem::create_directories(dataDir);
    // What engines killed mid-write left in the data folder; on a thread of
    // its own, as a large result cache takes a while to walk.
    std::thread([dir = dataDir] { sweepStaleTempFiles(dir, true); }).detach();
    m_ctx.dataDir = dataDir;
    m_ctx.version = KOVELA_ENGINE_VERSION;
    wireServices(m_ctx);

    m_http->set_payload_max_length(kMaxBodyBytes);
    m_http->set_keep_alive_timeout(5);
    FrontLimits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    limits.workers = kServerThreads;
    limits.quickWorkers = kQuickThreads;
    auto* router = static_cast<Router*>(m_http.get());
    m_front = std::make_unique<HttpFront>(
        limits,
        [router](httplib::Stream& stream, bool closeAfter, bool& closed) {
            return router->serve(stream, closeAfter, closed);
        },
        [](std::string_view method, std::string_view target) {
            return method == "GET" && isPollPath(target.substr(0, target.find('?')));
        });
    installGuards();

    registerHealthRoutes(*m_http, m_ctx);
    registerTaskRoutes(*m_http, m_ctx);
    registerSnapshotRoutes(*m_http, m_ctx);
    registerExportRoutes(*m_http, m_ctx);
    registerDiagnosticRoutes(*m_http, m_ctx);
    registerDrawingRoutes(*m_http, m_ctx);
    registerTemplateRoutes(*m_http, m_ctx);
    registerSampleRoutes(*m_http, m_ctx);
    registerPreviewRoutes(*m_http, m_ctx);
    registerHotFolderRoutes(*m_http, m_ctx);
    registerLedgerRoutes(*m_http, m_ctx);
    registerContextMenuRoutes(*m_http, m_ctx);
    registerAiRoutes(*m_http, m_ctx);
}

EngineServer::~EngineServer() {
    stop();
    // Tasks stop between files before the server's state goes away; their
    // snapshots stay for a later resume.
    m_ctx.tasks.reset();
}

void EngineServer::installGuards() {
    m_http->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A web page in a browser can reach 127.0.0.1 too; browsers always send
        // Origin on such requests, the client never does.
        if (req.has_header("Origin")) {
            sendDetail(res, 403, "拒绝来自网页的跨源请求");
            return httplib::Server::HandlerResponse::Handled;
        }
        // DNS rebinding: a foreign name resolving to 127.0.0.1 arrives with its own Host.
        std::string host = asciiLower(req.get_header_value("Host"));
        std::string port = std::to_string(m_ctx.port.load());
        if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
            sendDetail(res, 403, "拒绝的 Host：只接受 127.0.0.1 或 localhost 上本机端口的请求");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Statuses the library sets by itself (no route, body too large, bad
    // request line) still answer with a "detail".
    m_http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                      httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
            case 404: sendDetail(res, 404, "未知接口：" + req.method + " " + req.path); break;
            case 413: sendDetail(res, 413, "请求体过大：上限 8 MB"); break;
            case 400: sendDetail(res, 400, "请求格式错误"); break;
            case 500: sendDetail(res, 500, kInternalError); break;
            default: sendDetail(res, res.status, "请求失败"); break;
        }
        return httplib::Server::HandlerResponse::Handled;
    }));

    m_http->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        if (isPoll(req)) return;
        platform::keepThreadMemoryReturnable();
        m_janitor.noteWork();
    });

    m_http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        sendDetail(res, 500, kInternalError);
    });
}

int EngineServer::bind(int port) {
    int bound = m_front->bind(port);
    if (bound <= 0) throw std::runtime_error("无法在 127.0.0.1 上监听端口 " + std::to_string(port));
    m_ctx.port = bound;
    return bound;
}

bool EngineServer::listen() { return m_front->run(); }

void EngineServer::stop() { m_front->stop(); }

}  // namespace kovela::server
