/*
 * Turns the JSON body of a start request into a checked watch configuration, or throws
 * HotFolderError with a message for the user. Small readers fetch single keys and refuse wrong
 * types, and a folder helper creates the target folders and tests them by writing. The watched
 * folder has to be resolved first, because the default output folder and the later comparisons
 * with the move folders use its canonical form.
 */
#include "hotfolder/hot_folder_config.h"

#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/plain_text.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// An absent key, a null and a text of nothing but blanks all come back empty, so callers treat
// them alike as not given.
std::string text(const ojson& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return {};
    if (!it->is_string()) throw HotFolderError(std::string("配置项 \"") + key + "\" 类型错误：应为文本");
    return trimBlank(it->get<std::string>());
}

bool flag(const ojson& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw HotFolderError(std::string("配置项 \"") + key + "\" 类型错误：应为布尔值");
    return it->get<bool>();
}

// Creates the folder when missing and proves it writable with a probe file.
fs::path writableFolder(const std::string& utf8, const char* what) {
    fs::path dir = pathFromUtf8(utf8);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // This test decides, not the error code of the creation: an existing folder passes, while a
    // plain file of that name is refused.
    if (!fs::is_directory(dir, ec)) throw HotFolderError(std::string(what) + "无法创建：" + utf8);
    fs::path probe = dir / ".kovela-write-probe";
    // The unnamed stream is closed at the end of this condition, so the probe is no longer open
    // when it is removed.
    if (!std::ofstream(probe, std::ios::binary)) throw HotFolderError(std::string(what) + "不可写：" + utf8);
    fs::remove(probe, ec);
    return fs::weakly_canonical(dir, ec);
}

}  // namespace

HotFolderConfig hotFolderConfigFromJson(const ojson& body) {
    if (!body.is_object()) throw HotFolderError("配置应为 JSON 对象");
    HotFolderConfig c;
    std::string folder = text(body, "folder");
    if (folder.empty()) throw HotFolderError("请填写监听文件夹");
    std::error_code ec;
    fs::path dir = pathFromUtf8(folder);
    if (!fs::exists(dir, ec)) throw HotFolderError("监听文件夹不存在：" + folder);
    if (!fs::is_directory(dir, ec)) throw HotFolderError("监听路径不是文件夹：" + folder);
    // Opening an iterator is the read test: a folder that exists but may not be listed sets the
    // error here.
    fs::directory_iterator probe(dir, ec);
    if (ec) throw HotFolderError("监听文件夹无法读取：" + folder + "（" + ec.message() + "）");
    c.folder = fs::canonical(dir, ec);
    if (ec) throw HotFolderError("监听文件夹无法读取：" + folder);

    c.recursive = flag(body, "recursive");
    c.enableBom = flag(body, "enable_bom");

    std::string format = text(body, "export_format");
    c.exportFormat = format.empty() ? "excel" : format;
    if (exportExtension(c.exportFormat).empty()) throw HotFolderError("不支持的导出格式：" + format);
    std::string mode = text(body, "parsing_mode");
    c.parsingMode = mode.empty() ? "attribute_block" : mode;
    if (c.parsingMode != "attribute_block" && c.parsingMode != "region_text")
        throw HotFolderError("不支持的解析模式：" + mode);

    // A request refused by the checks above has created no folders, since changes on disk start
    // here.
    std::string output = text(body, "output_dir");
    c.outputDir = output.empty() ? c.folder : writableFolder(output, "结果输出目录");
    if (std::string s = text(body, "success_dir"); !s.empty()) c.successDir = writableFolder(s, "成功后移动目录");
    if (std::string s = text(body, "fail_dir"); !s.empty()) c.failDir = writableFolder(s, "失败移动目录");
    // Both sides are resolved paths, so a different spelling of the watched folder is caught too.
    if (c.successDir == c.folder) throw HotFolderError("成功后移动目录不能是监听文件夹本身");
    if (c.failDir == c.folder) throw HotFolderError("失败移动目录不能是监听文件夹本身");

    if (auto it = body.find("settle_seconds"); it != body.end() && !it->is_null()) {
        if (!it->is_number() || it->get<double>() < 0 || it->get<double>() > 3600)
            throw HotFolderError("配置项 \"settle_seconds\" 应为 0 到 3600 之间的秒数");
        c.settleSeconds = it->get<double>();
    }
    return c;
}

std::string exportExtension(const std::string& format) {
    if (format == "excel") return ".xlsx";
    if (format == "csv") return ".csv";
    if (format == "json") return ".json";
    if (format == "sqlite") return ".db";
    return {};
}

}  // namespace kovela
