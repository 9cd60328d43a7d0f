// Parsing tasks: start, progress, logs, result, records, control, validation.

#include <charconv>

#include "server/http_json.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"
#include "server/task_request_reader.h"
#include "tasks/record_checks.h"
#include "tasks/task_errors.h"

#include "recognize/validation.h"

namespace kovela::server {

namespace {

// Reads the position from which log entries are wanted; without the parameter it is 0. "12" gives
// 12, while "-1", an empty value and a number too large for size_t are rejected.
std::size_t sinceParam(const httplib::Request& req) {
    if (!req.has_param("since")) return 0;
    std::string s = req.get_param_value("since");
    std::size_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // ptr check is what rejects "12a".
    if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size())
        throw RequestError("参数 since 必须是非负整数");
    return v;
}

}  // namespace

void registerTaskRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/drawing/start", [&ctx](const httplib::Request&, const ojson& body) {
        TaskRequest request = readTaskRequest(body);
        std::string id = request.taskId;
        ctx.tasks->start(std::move(request));
        ojson j = success();
        j["task_id"] = id;
        return j;
    });

    get(svr, R"(/api/task/progress/([^/]+))", [&ctx](const httplib::Request& req) {
        return ctx.tasks->require(req.matches[1])->progressJson();
    });

    get(svr, R"(/api/task/log/([^/]+))", [&ctx](const httplib::Request& req) {
        auto task = ctx.tasks->require(req.matches[1]);
        return task->logsJson(sinceParam(req));
    });

    get(svr, R"(/api/task/result/([^/]+))", [&ctx](const httplib::Request& req) {
        return ctx.tasks->require(req.matches[1])->resultJson(ctx.version);
    });

    get(svr, R"(/api/results/([^/]+))", [&ctx](const httplib::Request& req) {
        auto task = ctx.tasks->require(req.matches[1]);
        ojson arr = ojson::array();
        for (const auto& r : task->records()) arr.push_back(toJson(r));
        ojson j;
        j["records"] = std::move(arr);
        return j;
    });

    post(svr, "/api/task/pause", [&ctx](const httplib::Request&, const ojson& body) {
        ctx.tasks->require(fields::requireString(body, "task_id"))->pause();
        return success();
    });
    post(svr, "/api/task/continue", [&ctx](const httplib::Request&, const ojson& body) {
        ctx.tasks->require(fields::requireString(body, "task_id"))->resume();
        return success();
    });
    post(svr, "/api/task/stop", [&ctx](const httplib::Request&, const ojson& body) {
        ctx.tasks->require(fields::requireString(body, "task_id"))->stop();
        return success();
    });

    post(svr, "/api/task/validate", [&ctx](const httplib::Request&, const ojson& body) {
        std::string id = fields::requireString(body, "task_id");
        std::shared_ptr<Task> task;
        try {
            task = ctx.tasks->require(id);
        } catch (const NotFoundError& e) {
            ojson j;
            j["success"] = false;
            j["error"] = e.what();
            return j;
        }
        CheckedRecords checked =
            checkRecords(task->records(), [](Record& r) { recognize::validateRecord(r); });
        ojson arr = ojson::array();
        for (const auto& r : checked.records) arr.push_back(toJson(r));
        ojson j = success();
        j["records"] = std::move(arr);
        j["warnings"] = checked.warnings;
        return j;
    });
}

}  // namespace kovela::server
