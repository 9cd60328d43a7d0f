/*
 * Lets a client list the task manager's snapshots and resume or discard one by its task_id. The
 * handlers keep no state and catch nothing, so a missing field or an error from the manager leaves
 * them as an exception.
 */
#include "server/http_json.h"
#include "server/request_fields.h"
#include "server/routes.h"

namespace kovela::server {

void registerSnapshotRoutes(httplib::Server& svr, ServerContext& ctx) {
    get(svr, "/api/snapshots", [&ctx](const httplib::Request&) { return ctx.tasks->listSnapshots(); });

    post(svr, "/api/snapshots/resume", [&ctx](const httplib::Request&, const ojson& body) {
        ctx.tasks->resumeSnapshot(fields::requireString(body, "task_id"));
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
