// POST /api/ai/test, /api/ai/validate and /api/ai/generate-template: calls to
// the user's chat-model service. The API key in a request is used for the call
// and nothing else: never logged, never echoed.

#include "ai/ai_tasks.h"
#include "common/utf8_text.h"
#include "server/client_presence.h"
#include "server/http_json.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"
#include "tasks/task_errors.h"

namespace kovela::server {

void registerAiRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/ai/test", [](const httplib::Request&, const ojson& body) {
        try {
            std::string reply = aiConnectionTest(aiSettingsFromJson(body));
            ojson j = success();
            j["reply"] = clipUtf8(reply, 500);
            return j;
        } catch (const AiError& e) {
            return refusal(e.what());
        }
    });
    post(svr, "/api/ai/validate", [&ctx](const httplib::Request& req, const ojson& body) {
        std::string id = fields::requireString(body, "task_id");
        try {
            AiSettings settings = aiSettingsFromJson(body);
            std::shared_ptr<Task> task;
            try {
                task = ctx.tasks->require(id);
            } catch (const NotFoundError& e) {
                return refusal(e.what());
            }
            std::vector<Record> records = task->records();
            if (records.empty()) return refusal("暂无解析结果可校验");
            ClientPresence client(req);
            ValidationReport report = aiValidateRecords(settings, records, [&client] { return client.gone(); });
            // Records left unchecked are told in "warning" (the client shows it
            // above the issues), not as an issue of their own that would count
            // among the suspicious values.
            ojson issues = ojson::array();
            for (const AiIssue& i : report.issues)
                issues.push_back({{"field", i.field}, {"value", i.value}, {"reason", i.reason}});
            ojson j = success();
            j["issues"] = std::move(issues);
            j["checked"] = report.checked;
            j["unchecked"] = report.unchecked;
            j["calls"] = report.calls;
            if (!report.warning.empty()) j["warning"] = report.warning;
            return j;
        } catch (const AiError& e) {
            return refusal(e.what());
        }
    });
    post(svr, "/api/ai/generate-template", [](const httplib::Request&, const ojson& body) {
        std::vector<std::string> lines = fields::requireStringList(body, "lines");
        try {
            ojson j;
            j["template"] = aiGenerateTitleTemplate(aiSettingsFromJson(body), lines);
            j["success"] = true;
            return j;
        } catch (const AiError& e) {
            return refusal(e.what());
        }
    });
}

}  // namespace kovela::server
