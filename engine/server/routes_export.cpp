// POST /api/export: a finished (or stopped) task's records into a file the user named.

#include "common/atomic_file.h"
#include "common/stale_temp_files.h"
#include "export/export_options.h"
#include "export/write_export.h"
#include "server/http_json.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/routes.h"
#include "tasks/task_errors.h"

namespace kovela::server {

void registerExportRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/export", [&ctx](const httplib::Request&, const ojson& body) {
        std::string id = fields::requireString(body, "task_id");
        std::string format = fields::requireString(body, "format");
        std::string path = fields::requireString(body, "path");
        ojson options = ojson::object();
        if (auto it = body.find("options"); it != body.end() && !it->is_null()) {
            if (!it->is_object()) throw RequestError("字段 \"options\" 类型错误：应为对象");
            options = *it;
        }

        if (format != "excel" && format != "csv" && format != "json" && format != "sqlite" &&
            format != "split_excel" && format != "excel_template")
            return refusal("不支持的导出格式：" + format);
        if (path.empty()) return refusal("未指定导出路径");

        std::shared_ptr<Task> task;
        try {
            task = ctx.tasks->require(id);
        } catch (const NotFoundError& e) {
            return refusal(e.what());
        }
        if (task->isLive()) return refusal("任务尚未结束，请等待解析完成后再导出");

        try {
            ExportOptions opts = exportOptionsFromJson(options);
            if (format == "split_excel" && opts.splitField.empty()) return refusal("请指定拆分字段");
            std::vector<std::string> written = writeExport(format, path, task->records(), opts);
            // An earlier export killed mid-write left its temporary file here, in the user's folder.
            sweepStaleTempFiles(pathFromUtf8(path).parent_path(), false, kForeignTempQuiet);
            ojson j = success();
            j["path"] = written.empty() ? path : written.front();
            if (written.size() > 1) j["paths"] = written;
            return j;
        } catch (const ExportError& e) {
            return refusal(e.what());
        }
    });
}

}  // namespace kovela::server
