// POST /api/hotfolder/start and /stop: the engine watches a folder on its own.
// GET /api/hotfolder/status tells whether it does and what happened lately.

#include "hotfolder/hot_folder.h"
#include "server/http_json.h"
#include "server/routes.h"

namespace kovela::server {

void registerHotFolderRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/hotfolder/start", [&ctx](const httplib::Request&, const ojson& body) {
        HotFolderConfig config;
        try {
            config = hotFolderConfigFromJson(body);
        } catch (const HotFolderError& e) {
            return refusal(e.what());
        }
        ctx.hotFolder->start(config);
        ojson j = success();
        return j;
    });
    post(svr, "/api/hotfolder/stop", [&ctx](const httplib::Request&, const ojson&) {
        ctx.hotFolder->stop();
        ojson j = success();
        return j;
    });
    get(svr, "/api/hotfolder/status", [&ctx](const httplib::Request&) {
        HotFolder::Status s = ctx.hotFolder->status();
        ojson j;
        j["watching"] = s.watching;
        j["folder"] = s.folder;
        j["succeeded"] = s.succeeded;
        j["failed"] = s.failed;
        j["problem"] = s.problem;
        j["log"] = s.recentLog;
        return j;
    });
}

}  // namespace kovela::server
