// POST /api/diagnostic: engine facts, task logs, the snapshot listing and the
// client's *.log files packed into one zip in the engine's data folder.

#include <ctime>

#include "common/atomic_file.h"
#include "platform/memory_info.h"
#include "server/diagnostic_bundle.h"
#include "server/http_json.h"
#include "server/routes.h"
#include "tasks/json_fields.h"

namespace kovela::server {

namespace fs = std::filesystem;

namespace {

std::string timeText(std::int64_t ms, const char* format) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}


}  // namespace

void registerDiagnosticRoutes(httplib::Server& svr, ServerContext& ctx) {
    post(svr, "/api/diagnostic", [&ctx](const httplib::Request&, const ojson& body) {
        std::string clientLogs = fields::optString(body, "client_logs_dir");
        std::vector<BundleEntry> entries;

        if (!clientLogs.empty()) {
            fs::path dir = pathFromUtf8(clientLogs);
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) return refusal("日志目录不存在：" + clientLogs);
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                // Only plain *.log files: a link could point anywhere on the machine.
                if (!it->is_regular_file() || it->is_symlink() || it->path().extension() != ".log") continue;
                entries.push_back({"client_logs/" + pathToUtf8(it->path().filename()), {}, it->path()});
            }
        }

        auto mem = platform::readMemoryInfo();
        ojson info;
        info["version"] = ctx.version;
        info["data_dir"] = pathToUtf8(ctx.dataDir);
        info["time"] = timeText(nowMs(), "%Y-%m-%d %H:%M:%S");
        info["memory"] = {{"swap_enabled", mem.swapEnabled}, {"total_mb", mem.totalMb}, {"available_mb", mem.availableMb}};
        ojson tasks = ojson::array();
        for (const auto& t : ctx.tasks->all()) {
            ojson r = t->resultJson(ctx.version)["result"];
            tasks.push_back({{"task_id", t->id()}, {"task_name", t->request().taskName}, {"status", r["status"]},
                             {"file_count", r["file_count"]}, {"fail_count", r["fail_count"]}, {"error", r["error"]}});
            std::string log;
            for (const auto& l : t->logLines())
                log += timeText(l.timeMs, "%Y-%m-%d %H:%M:%S") + " [" + l.level + "] " + l.message + "\n";
            entries.push_back({"task_logs/" + t->id() + ".log", log, {}});
        }
        info["tasks"] = std::move(tasks);
        if (std::error_code ec; ctx.log && fs::is_regular_file(ctx.log->file(), ec))
            entries.push_back({"engine.log", {}, ctx.log->file()});
        entries.push_back({"engine.json", info.dump(2, ' ', false, ojson::error_handler_t::replace), {}});
        entries.push_back({"snapshots.json",
                           ctx.tasks->listSnapshots().dump(2, ' ', false, ojson::error_handler_t::replace), {}});

        fs::path outDir = ctx.dataDir / "diagnostics";
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (ec) return refusal("无法创建诊断包目录：" + ec.message());
        fs::path target = outDir / ("kovela_diagnostic_" + timeText(nowMs(), "%Y%m%d_%H%M%S") + "_" +
                                    std::to_string(nowMs() % 1000) + ".zip");
        try {
            writeZip(target, entries);
        } catch (const std::exception& e) {
            return refusal(e.what());
        }
        ojson j;
        j["success"] = true;
        j["path"] = pathToUtf8(target);
        return j;
    });
}

}  // namespace kovela::server
