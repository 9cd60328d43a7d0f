/*
 * Applies the configured rename, copy and move to each source file of a finished task and reports
 * where each one ended up. runAfterTask carries one path variable through the steps, so a copy or
 * move sees the name the rename produced. Exceptions from a step are caught and logged at that
 * step, and the path then keeps its last good value. Results are remembered under the path as it
 * was listed, which is how a repeated source gets the same answer.
 */
#include "tasks/after_task.h"

#include <filesystem>
#include <map>

#include "common/atomic_file.h"
#include "common/file_moves.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// Renames the source in its own folder after its drawing number, keeping the
// extension. Answers the new path, or the old one when nothing changed.
fs::path renameByNumber(const fs::path& source, const std::string& number, const AfterTaskLog& log) {
    std::string stem = safeFileStem(number);
    if (stem.empty()) {
        log("warning", "按图号重命名跳过（无可用图号）：" + pathToUtf8(source));
        return source;
    }
    std::string wanted = stem + pathToUtf8(source.extension());
    // A file that already has the wanted name returns here, so moveNoClobber is never asked to
    // move it onto itself.
    if (pathToUtf8(source.filename()) == wanted) return source;
    // The answered path is used from here on, not one built from the wanted name, since the two
    // need not be equal.
    fs::path renamed = moveNoClobber(source, source.parent_path(), wanted);
    log("info", "已按图号重命名：" + pathToUtf8(source) + " → " + pathToUtf8(renamed));
    return renamed;
}

}  // namespace

std::vector<std::string> runAfterTask(const AfterTaskConfig& config, const std::vector<SourceOutcome>& sources,
                                      const AfterTaskLog& log) {
    std::vector<std::string> where;
    where.reserve(sources.size());
    std::map<std::string, std::string> done;  // a file listed twice is acted on once
    for (const SourceOutcome& s : sources) {
        fs::path path = pathFromUtf8(s.path);
        if (!config.any()) {
            where.push_back(s.path);
            continue;
        }
        // This lookup must come before the existence test: after a rename or move the listed path
        // is gone, and the second listing would be logged as missing.
        if (auto it = done.find(s.path); it != done.end()) {
            where.push_back(it->second);
            continue;
        }
        std::error_code ec;
        // The error_code overload answers false instead of throwing, so a path that cannot be
        // queried is skipped like a missing one.
        if (!fs::is_regular_file(path, ec)) {
            log("warning", "完成后动作跳过（源文件已不存在）：" + s.path);
            where.push_back(s.path);
            done[s.path] = s.path;
            continue;
        }
        // Each step on its own: a failed rename still lets the copy or move run.
        if (config.renameByDrawing && !s.drawingNumber.empty()) {
            try {
                // The assignment happens only if the rename returns, so after an exception path
                // still names the old file.
                path = renameByNumber(path, s.drawingNumber, log);
            } catch (const std::exception& e) {
                log("error", std::string("按图号重命名失败：") + e.what());
            }
        }
        if (s.parsed && !config.copySuccessDir.empty()) {
            try {
                // The source stays in place, so path is left alone here, unlike in the move below.
                fs::path copy = copyNoClobber(path, pathFromUtf8(config.copySuccessDir), pathToUtf8(path.filename()));
                log("info", "已复制解析成功文件：" + pathToUtf8(path) + " → " + pathToUtf8(copy));
            } catch (const std::exception& e) {
                log("error", std::string("复制解析成功文件失败：") + e.what());
            }
        }
        if (!s.parsed && !config.moveFailDir.empty()) {
            try {
                // Example: a/x.dwg failed and was renamed to a/KV-001.dwg; with the folder q it is
                // moved to q under the name KV-001.dwg, and that new location is what gets
                // reported.
                fs::path moved = moveNoClobber(path, pathFromUtf8(config.moveFailDir), pathToUtf8(path.filename()));
                log("info", "已移动解析失败文件：" + pathToUtf8(path) + " → " + pathToUtf8(moved));
                path = moved;
            } catch (const std::exception& e) {
                log("error", std::string("移动解析失败文件失败：") + e.what());
            }
        }
        where.push_back(pathToUtf8(path));
        done[s.path] = where.back();
    }
    return where;
}

}  // namespace kovela
