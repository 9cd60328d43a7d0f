/*
 * Collects logs, task summaries and memory figures into a list of zip entries, then writes that
 * list as one archive and returns its path. An entry carries its bytes in memory or names a file
 * on disk, which libzip reads only while closing the archive, so the list must live until then.
 * The archive is built at a temporary path and committed after libzip has closed it. The task
 * manager pointer is used without a null test, so callers must set it.
 */
#include "diagnostics/diagnostic_bundle.h"

#include <zip.h>

#include <ctime>
#include <vector>

#include "common/atomic_file.h"
#include "platform/memory_info.h"
#include "tasks/task_manager.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// A non-empty file wins over bytes. With both empty the entry is still written as an empty file,
// as for a task without log lines.
struct BundleEntry {
    std::string name;     // path inside the zip, UTF-8
    std::string bytes;    // content, when `file` is empty
    fs::path file;        // content read from disk
};

// Formats in the machine's local time zone and drops the milliseconds: 1999 ms counts as second 1.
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

void writeZip(const fs::path& target, const std::vector<BundleEntry>& entries) {
    AtomicFile out(target);
    int err = 0;
    // libzip takes UTF-8 file names on every platform.
    const std::string zipName = pathToUtf8(out.tempPath());
    // ZIP_TRUNCATE starts from an empty archive even if a file already exists at the temporary
    // path.
    zip_t* zip = zip_open(zipName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip) {
        // No archive handle exists at this point, so the message has to come from a separate error
        // object, and is copied before that object is released.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string reason = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw DiagnosticError("无法创建诊断包：" + reason);
    }
    // Copies the message before discarding, because the text belongs to the archive handle.
    // Discarding frees the handle without writing anything. It always throws, so the code after a
    // call to it runs only on success.
    auto fail = [&](const std::string& what) {
        std::string reason = zip_strerror(zip);
        zip_discard(zip);
        throw DiagnosticError(what + "：" + reason);
    };
    for (const auto& e : entries) {
        // Buffers stay alive until zip_close: `entries` outlives this function's work.
        zip_source_t* src = e.file.empty()
                                ? zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0)
                                : zip_source_file(zip, pathToUtf8(e.file).c_str(), 0, -1);
        if (!src) fail("无法读取 " + e.name);
        // The archive takes over the source only when this succeeds, so the failure branch has to
        // free it. ZIP_FL_OVERWRITE lets a later entry replace an earlier one of the same name
        // instead of failing.
        if (zip_file_add(zip, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            fail("无法写入 " + e.name);
        }
    }
    // The data is read and written here, so a log file that cannot be read may first show up as an
    // error at this point. A failed close leaves the handle open, which is why fail can still use
    // and discard it.
    if (zip_close(zip) != 0) fail("诊断包写入失败");
    try {
        // Must follow zip_close, since the temporary file is incomplete before it. Failures are
        // rethrown as DiagnosticError, the type callers are told to expect.
        out.commit();
    } catch (const std::exception& e) {
        throw DiagnosticError(e.what());
    }
}

void addClientLogs(const std::string& dirUtf8, std::vector<BundleEntry>& entries) {
    fs::path dir = pathFromUtf8(dirUtf8);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw DiagnosticError("日志目录不存在：" + dirUtf8);
    // A listing error ends the loop without throwing, and the logs found so far are kept.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Only plain *.log files: a link could point anywhere on the machine.
        if (!it->is_regular_file() || it->is_symlink() || it->path().extension() != ".log") continue;
        entries.push_back({"client_logs/" + pathToUtf8(it->path().filename()), {}, it->path()});
    }
}

}  // namespace

fs::path writeDiagnosticBundle(const DiagnosticSources& sources) {
    std::vector<BundleEntry> entries;
    if (!sources.clientLogsDir.empty()) addClientLogs(sources.clientLogsDir, entries);

    auto mem = platform::readMemoryInfo();
    ojson info;
    info["version"] = sources.version;
    info["data_dir"] = pathToUtf8(sources.dataDir);
    info["time"] = timeText(nowMs(), "%Y-%m-%d %H:%M:%S");
    info["memory"] = {{"swap_enabled", mem.swapEnabled}, {"total_mb", mem.totalMb}, {"available_mb", mem.availableMb}};
    ojson tasks = ojson::array();
    for (const auto& t : sources.tasks->all()) {
        ojson r = t->resultJson(sources.version)["result"];
        tasks.push_back({{"task_id", t->id()}, {"task_name", t->request().taskName}, {"status", r["status"]},
                         {"file_count", r["file_count"]}, {"fail_count", r["fail_count"]}, {"error", r["error"]}});
        std::string log;
        for (const auto& l : t->logLines())
            log += timeText(l.timeMs, "%Y-%m-%d %H:%M:%S") + " [" + l.level + "] " + l.message + "\n";
        // The file is named after the task id, so a log can be matched to its task_id in
        // engine.json.
        entries.push_back({"task_logs/" + t->id() + ".log", log, {}});
    }
    info["tasks"] = std::move(tasks);
    // A missing engine log is passed over, whereas a missing client log folder aborts the package.
    if (std::error_code ec; !sources.engineLog.empty() && fs::is_regular_file(sources.engineLog, ec))
        entries.push_back({"engine.log", {}, sources.engineLog});
    // With the replace handler, invalid UTF-8 in a name or message becomes U+FFFD; the default
    // handler would throw and lose the package.
    entries.push_back({"engine.json", info.dump(2, ' ', false, ojson::error_handler_t::replace), {}});
    entries.push_back({"snapshots.json",
                       sources.tasks->listSnapshots().dump(2, ' ', false, ojson::error_handler_t::replace), {}});

    fs::path outDir = sources.dataDir / "diagnostics";
    std::error_code ec;
    // A folder that already exists is not an error here.
    fs::create_directories(outDir, ec);
    if (ec) throw DiagnosticError("无法创建诊断包目录：" + ec.message());
    // The millisecond suffix tells apart packages made within one second; it is not padded, so 7
    // ms gives "_7".
    fs::path target = outDir / ("kovela_diagnostic_" + timeText(nowMs(), "%Y%m%d_%H%M%S") + "_" +
                                std::to_string(nowMs() % 1000) + ".zip");
    writeZip(target, entries);
    return target;
}

}  // namespace kovela
