/*
 * Answers GET /api/health with a fixed "ok", the engine version and a memory reading taken anew
 * for each request, so a client can see that the engine responds and how much memory is available.
 */
#include "platform/memory_info.h"
#include "server/http_json.h"
#include "server/routes.h"

namespace kovela::server {

void registerHealthRoutes(httplib::Server& svr, ServerContext& ctx) {
    get(svr, "/api/health", [&ctx](const httplib::Request&) {
        auto mem = platform::readMemoryInfo();
        ojson m;
        m["swap_enabled"] = mem.swapEnabled;
        m["total_mb"] = mem.totalMb;
        m["available_mb"] = mem.availableMb;
        ojson j;
        j["status"] = "ok";
        j["version"] = ctx.version;
        j["memory"] = std::move(m);
        return j;
    });
}

}  // namespace kovela::server
