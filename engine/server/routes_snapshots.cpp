#include "server/http_json.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

void registerSnapshotRoutes(httplib::Server& svr, ServerContext& ctx) {
    get(svr, "/api/snapshots", [&ctx](const httplib::Request&) { return ctx.tasks->listSnapshots(); });

    post(svr, "/api/snapshots/resume", [&ctx](const httplib::Request&, const ojson& body) {
        std::string id = fields::requireString(body, "task_id");
        // The file that ended an aborted task: "skip" it, "retry" it, or by
        // default retry it only when it changed since.
        std::string failedFile = fields::optString(body, "failed_file");
        AbortingFileChoice choice = AbortingFileChoice::Auto;
        if (failedFile == "skip") choice = AbortingFileChoice::Skip;
        else if (failedFile == "retry") choice = AbortingFileChoice::Retry;
        else if (!failedFile.empty())
            throw RequestError("字段 \"failed_file\" 应为 skip 或 retry：" + failedFile);
        ctx.tasks->resumeSnapshot(id, choice);
        ojson j = success();
        return j;
    });

    post(svr, "/api/snapshots/discard", [&ctx](const httplib::Request&, const ojson& body) {
        ctx.tasks->discardSnapshot(fields::requireString(body, "task_id"));
        ojson j = success();
        return j;
    });
}

}  // namespace kovela::server
