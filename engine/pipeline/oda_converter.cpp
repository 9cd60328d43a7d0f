/*
 * Turns a DWG into a DXF by running an external converter on a private copy of the drawing.
 * convertDwg checks the options and the source, makes a TempFolder with in and out subfolders,
 * copies the drawing and runs the converter until a try yields a DXF or the tries run out. The
 * result owns the TempFolder, so dxfPath is good only while that result exists. The failures it
 * checks for come back as text in error.
 */
#include "pipeline/oda_converter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <system_error>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "pipeline/process_runner.h"

namespace kovela::pipeline {

namespace fs = std::filesystem;

namespace {

// Gives the first match in directory order, which is unspecified, or an empty path when the folder
// holds none or cannot be opened.
fs::path findDxf(const fs::path& folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (lowerExtension(e.path()) == ".dxf" && e.is_regular_file(ec)) return e.path();
    }
    return {};
}

}  // namespace

TempFolder::TempFolder() {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    const fs::path base = fs::temp_directory_path();
    // A name already taken costs one of the 100 tries; the constructor throws when none of them
    // creates a folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("kovela_dwg_" + std::to_string(gen() % 1000000000000ULL));
        std::error_code ec;
        // create_directory is false when the name exists: try another.
        if (fs::create_directory(candidate, ec)) {
            // Narrowed to the owner, since a system temporary folder is commonly shared between
            // users.
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("无法创建临时文件夹");
}

// An empty path marks a moved-from object that owns nothing. The error_code overload keeps a
// failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// A moved-from path need not be empty, so it is cleared; otherwise both destructors would remove
// the same folder.
TempFolder::TempFolder(TempFolder&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }


DwgConversion convertDwg(const std::string& dwgPath, const ParseOptions& options) {
    DwgConversion out;
    if (options.odaPath.empty()) {
        out.error = kNoOdaPath;
        return out;
    }
    std::error_code ec;
    if (!fs::is_regular_file(pathFromUtf8(options.odaPath), ec)) {
        out.error = "找不到 ODA File Converter：" + options.odaPath;
        return out;
    }
    const fs::path source = pathFromUtf8(dwgPath);
    if (!fs::is_regular_file(source, ec)) {
        out.error = "文件不存在：" + dwgPath;
        return out;
    }
    try {
        out.folder = std::make_unique<TempFolder>();
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    const fs::path in = out.folder->path() / "in";
    const fs::path outDir = out.folder->path() / "out";
    fs::create_directory(in, ec);
    fs::create_directory(outDir, ec);
    const fs::path copy = in / source.filename();
    if (!fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec)) {
        out.error = "无法复制 DWG 到临时文件夹：" + ec.message();
        return out;
    }

    const std::vector<std::string> argv{options.odaPath, pathToUtf8(in), pathToUtf8(outDir), options.odaVersion,
                                        "DXF", "0", "1", pathToUtf8(source.filename())};
    const int timeout = options.odaTimeout > 0 ? options.odaTimeout : 120;
    // odaRetries counts the extra tries: 2 gives 3 attempts, 0 or a negative value gives 1.
    const int attempts = 1 + std::max(0, options.odaRetries);
    std::string lastError;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (options.cancel && options.cancel->load()) {
            out.error = "已取消";
            return out;
        }
        // Each attempt starts from an empty output folder.
        for (const auto& e : fs::directory_iterator(outDir, ec)) fs::remove_all(e.path(), ec);
        ProcessOutcome run = runProcess(argv, timeout, options.cancel);
        if (!run.started) {
            // A converter that cannot start will not start on the next try either.
            out.error = "无法启动 ODA File Converter：" + run.error;
            return out;
        }
        if (run.cancelled) {
            out.error = "已取消";
            return out;
        }
        if (run.timedOut) {
            lastError = "ODA 转换超时（" + std::to_string(timeout) + " 秒）";
            continue;
        }
        fs::path dxf = findDxf(outDir);
        // Exit code 0 alone is not enough: a run that leaves no DXF counts as failed and is tried
        // again.
        if (run.exitCode == 0 && !dxf.empty()) {
            out.ok = true;
            out.dxfPath = dxf;
            return out;
        }
        lastError = run.exitCode != 0 ? "ODA 转换失败（退出码 " + std::to_string(run.exitCode) + "）"
                                      : std::string("ODA 转换未生成 DXF 文件");
    }
    // Reached when each attempt timed out or failed. The text is that of the last one, and 3
    // attempts are reported as 2 retries.
    out.error = lastError;
    if (attempts > 1) out.error += "，已重试 " + std::to_string(attempts - 1) + " 次";
    return out;
}

}  // namespace kovela::pipeline
