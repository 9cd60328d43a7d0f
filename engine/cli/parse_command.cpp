#include "cli/parse_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cli/input_files.h"
#include "cli/shard_table.h"
#include "common/atomic_file.h"
#include "common/data_dir.h"
#include "export/write_export.h"
#include "pipeline/parse_file.h"
#include "templates/template_store.h"

namespace kovela {

namespace fs = std::filesystem;

namespace cli {

namespace {

// Each name may be a template of either kind of a pair (DXF or PDF); a name
// found in neither is an error, since a silently ignored template gives
// results the user did not ask for.
void resolveNames(const TemplateStore& store, const std::vector<std::string>& names, const char* dxfKind,
                  std::vector<TemplateRef>& dxf, const char* pdfKind, std::vector<TemplateRef>& pdf) {
    // Gathers the missing names, so that one error lists them together.
    std::string unknown;
    for (const auto& name : names) {
        auto inDxf = store.find(dxfKind, name);
        auto inPdf = store.find(pdfKind, name);
        // A name found in both kinds goes into both lists. Each list keeps the order of the
        // command line, which is the order of priority.
        if (inDxf) dxf.push_back({name, std::move(*inDxf)});
        if (inPdf) pdf.push_back({name, std::move(*inPdf)});
        if (!inDxf && !inPdf) unknown += (unknown.empty() ? "" : "、") + name;
    }
    if (!unknown.empty())
        throw TemplateError("找不到模板：" + unknown + "（类型 " + dxfKind + " 或 " + pdfKind + "）");
}

// Turns each outcome into at least one record. An exception that left a worker thread would end
// the whole process, so both handlers are needed.
std::vector<Record> parseOne(const ParseFn& parse, const std::string& path, const ParseOptions& options) {
    try {
        std::vector<Record> records = parse(path, options);
        // Without this record the drawing would count as a success and be absent from the shard
        // table, and runMerge would then report a gap.
        if (records.empty()) records.push_back(failedRecord(path, "未得到任何结果"));
        return records;
    } catch (const std::exception& e) {
        return {failedRecord(path, e.what())};
    } catch (...) {
        return {failedRecord(path, "未知错误")};
    }
}

// One failed record makes the whole file count as failed. The pointer leads into `records` and
// holds only while that vector is unchanged; null means no failure.
const Record* firstFailure(const std::vector<Record>& records) {
    for (const auto& r : records)
        if (r.status == "failed") return &r;
    return nullptr;
}

// The templates and synonyms the command names, from its template folder (or
// the engine's). An error text when the folder or a template is missing.
std::optional<std::string> addCommandTemplates(const ParseCommand& cmd, ParseOptions& options) {
    try {
        fs::path dir = engineDataDir() / "templates";
        if (!cmd.templateDir.empty()) {
            dir = pathFromUtf8(cmd.templateDir);
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) return "模板目录不存在：" + cmd.templateDir;
        }
        TemplateStore store(dir);
        resolveNames(store, cmd.titleTemplates, "title_bar", options.titleTemplates, "ocr", options.ocrTemplates);
        resolveNames(store, cmd.bomTemplates, "dxf_bom", options.dxfBomTemplates, "bom", options.pdfBomTemplates);
        options.synonyms = store.synonyms();
    } catch (const TemplateError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// The drawings of this shard and where each stands among all inputs. A shard
// takes every N-th drawing of the expanded, ordered inputs, so shards of the
// same inputs never overlap and together cover them all.
struct ShardFiles {
    std::vector<std::string> files;
    std::vector<std::size_t> inputIndex;
};

ShardFiles shardFilesOf(const ParseCommand& cmd, const std::vector<std::string>& allFiles) {
    ShardFiles out;
    for (std::size_t i = 0; i < allFiles.size(); ++i) {
        if (cmd.shardCount && static_cast<int>(i % cmd.shardCount) != cmd.shardIndex - 1) continue;
        out.files.push_back(allFiles[i]);
        out.inputIndex.push_back(i);
    }
    return out;
}

// Parses the files on the command's workers, reporting each on `err` as it
// ends; the results keep the order of the files. `failed` counts failed files.
std::vector<std::vector<Record>> parseFiles(const ParseCommand& cmd, const ParseFn& parse,
                                            const std::vector<std::string>& files, const ParseOptions& options,
                                            std::ostream& err, std::size_t& failed) {
    std::vector<std::vector<Record>> results(files.size());
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex progressMutex;
    auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            results[i] = parseOne(parse, files[i], options);
            const Record* failure = firstFailure(results[i]);
            // The line is made before the lock and written in one piece: the
            // standard error stream is unbuffered, and a write per part under
            // the lock had the workers queueing for it.
            std::string tail = "/" + std::to_string(files.size()) + "] " +
                               pathToUtf8(pathFromUtf8(files[i]).filename()) +
                               (failure ? " failed: " + failure->failReason + "\n" : std::string(" ok\n"));
            std::lock_guard lock(progressMutex);
            ++done;
            if (failure) ++failed;
            const std::string line = "[" + std::to_string(done) + tail;
            err.write(line.data(), static_cast<std::streamsize>(line.size()));
            err.flush();
        }
    };
    unsigned workers = cmd.concurrency > 0 ? static_cast<unsigned>(cmd.concurrency)
                                           : std::max(1u, std::thread::hardware_concurrency());
    workers = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, files.size())));
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return results;
}

// The export, and with a shard its shard table. An error text when either fails.
std::optional<std::string> writeParseResults(const ParseCommand& cmd, const std::vector<std::vector<Record>>& results,
                                             const ShardFiles& shard, std::size_t inputCount, std::ostream& out) {
    // Records keep the order of the input files, whatever order they finished in.
    std::vector<Record> records;
    for (const auto& r : results) records.insert(records.end(), r.begin(), r.end());
    try {
        for (const auto& path : writeExport(cmd.format, cmd.output, records, ExportOptions{})) out << path << "\n";
        if (cmd.shardCount) {
            std::vector<ShardRecord> rows;
            for (std::size_t f = 0; f < results.size(); ++f)
                for (const Record& r : results[f])
                    rows.push_back({static_cast<std::int64_t>(shard.inputIndex[f]), static_cast<std::int64_t>(inputCount), r});
            writeShardTable(pathFromUtf8(cmd.output), rows);
        }
    } catch (const ExportError& e) {
        return std::string("导出失败：") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("分片表写入失败：") + e.what();
    }
    return std::nullopt;
}

}  // namespace

int runParse(const ParseCommand& cmd, const ParseFn& parse, std::ostream& out, std::ostream& err) {
    ParseOptions options;
    options.enableBom = cmd.enableBom;
    if (auto problem = addCommandTemplates(cmd, options)) {
        err << *problem << "\n";
        return 2;
    }

    // A missing output folder is found now, not after every drawing was parsed.
    const fs::path output = pathFromUtf8(cmd.output);
    {
        std::error_code ec;
        fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
        if (!fs::is_directory(folder, ec)) {
            err << "输出目录不存在：" << pathToUtf8(folder) << "\n";
            return 2;
        }
    }

    const std::vector<std::string> allFiles = expandInputs(cmd.inputs);
    if (allFiles.empty()) {
        err << "没有找到图纸文件（.dxf / .dwg / .pdf）\n";
        return 2;
    }
    const ShardFiles shard = shardFilesOf(cmd, allFiles);

    const auto started = std::chrono::steady_clock::now();
    std::size_t failed = 0;
    const auto results = parseFiles(cmd, parse, shard.files, options, err, failed);
    if (auto problem = writeParseResults(cmd, results, shard, allFiles.size(), out)) {
        err << *problem << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    err << "完成：" << shard.files.size() << " 个文件，成功 " << shard.files.size() - failed << "，失败 " << failed
        << "，用时 " << static_cast<long long>(seconds * 10 + 0.5) / 10.0 << " 秒\n";
    return failed ? 1 : 0;
}

}  // namespace cli

int runParseCommand(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // Drops the subcommand word if it is there, so the command also works without it.
    if (!args.empty() && args.front() == "parse") args.erase(args.begin());
    cli::ParseCommand cmd;
    try {
        cmd = cli::parseArguments(args);
    } catch (const cli::UsageError& e) {
        std::cerr << e.what() << "\n\n" << cli::kParseUsage;
        return 2;
    }
    if (cmd.help) {
        std::cout << cli::kParseUsage;
        return 0;
    }
    const int code = cli::runParse(cmd, parseFile, std::cout, std::cerr);
    // Code 2 stands for bad usage, so the help text follows the error that runParse has already
    // printed.
    if (code == 2) std::cerr << "\n" << cli::kParseUsage;
    return code;
}

}  // namespace kovela
