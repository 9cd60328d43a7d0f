// POST /api/diagnostic: the diagnostic package, written into the engine's data folder.

#include "common/atomic_file.h"
#include "diagnostics/diagnostic_bundle.h"
#include "server/http_json.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

void registerDiagnosticRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/diagnostic", [&ctx](const httplib::Request&, const ojson& body) {
        // Combines what the request names with what the engine knows. The client's log folder is
        // optional and stays an empty string when it is not given.
        DiagnosticSources sources;
        sources.clientLogsDir = fields::optString(body, "client_logs_dir");
        sources.dataDir = ctx.dataDir;
        sources.version = ctx.version;
        // A borrowed pointer: the context keeps ownership, and sources ends with this handler.
        sources.tasks = ctx.tasks.get();
        // Without a log, engineLog keeps its default value.
        if (ctx.log) sources.engineLog = ctx.log->file();
        try {
            std::string path = pathToUtf8(writeDiagnosticBundle(sources));
            ojson j = success();
            j["path"] = path;
            return j;
        } catch (const DiagnosticError& e) {
            return refusal(e.what());
        }
    });
}

}  // namespace kovela::server
