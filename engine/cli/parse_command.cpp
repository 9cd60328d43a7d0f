/*
 * Runs the parse command from its words to its exit code. runParse first checks templates, output
 * folder and inputs, and answers 2 if one is unusable, before a drawing is parsed. Worker threads
 * then claim files through a shared atomic counter and store each file's records in that file's
 * own slot. After the join the slots are strung together in input order and exported, and a shard
 * run also writes its shard table. Progress and errors go to `err`, written paths to `out`.
 */
#include "cli/parse_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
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

}  // namespace

int runParse(const ParseCommand& cmd, const ParseFn& parse, std::ostream& out, std::ostream& err) {
    ParseOptions options;
    options.enableBom = cmd.enableBom;
    try {
        // Only a folder given by the user is tested for existence below, not this default.
        fs::path dir = engineDataDir() / "templates";
        if (!cmd.templateDir.empty()) {
            dir = pathFromUtf8(cmd.templateDir);
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) {
                err << "模板目录不存在：" << cmd.templateDir << "\n";
                return 2;
            }
        }
        TemplateStore store(dir);
        resolveNames(store, cmd.titleTemplates, "title_bar", options.titleTemplates, "ocr", options.ocrTemplates);
        resolveNames(store, cmd.bomTemplates, "dxf_bom", options.dxfBomTemplates, "bom", options.pdfBomTemplates);
        options.synonyms = store.synonyms();
    } catch (const TemplateError& e) {
        err << e.what() << "\n";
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

    // Every shard run must see the same list, because a position in it is the drawing's identity
    // when the shards are merged.
    const std::vector<std::string> allFiles = expandInputs(cmd.inputs);
    if (allFiles.empty()) {
        err << "没有找到图纸文件（.dxf / .dwg / .pdf）\n";
        return 2;
    }
    // A shard takes every N-th drawing of the expanded, ordered inputs, so
    // shards of the same inputs never overlap and together cover them all.
    std::vector<std::string> files;
    // Maps a position in `files` back to its position in `allFiles`. Shard 2/3 of seven drawings
    // takes 1 and 4, so `inputIndex` holds {1, 4}.
    std::vector<std::size_t> inputIndex;
    for (std::size_t i = 0; i < allFiles.size(); ++i) {
        if (cmd.shardCount && static_cast<int>(i % cmd.shardCount) != cmd.shardIndex - 1) continue;
        files.push_back(allFiles[i]);
        inputIndex.push_back(i);
    }

    const auto started = std::chrono::steady_clock::now();
    // Sized before the threads start, so the vector never reallocates, and each worker writes only
    // the slots it claimed, without a lock.
    std::vector<std::vector<Record>> results(files.size());
    std::atomic<std::size_t> next{0};
    std::size_t done = 0, failed = 0;
    std::mutex progressMutex;
    auto worker = [&] {
        // The increment hands each index to exactly one worker, and a slow drawing does not hold
        // up the others. Workers stop once the counter has passed the end.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            results[i] = parseOne(parse, files[i], options);
            const Record* failure = firstFailure(results[i]);
            // Guards the two counters and keeps each progress line whole. Parsing is done before
            // the lock is taken, so it still runs in parallel.
            std::lock_guard lock(progressMutex);
            ++done;
            err << "[" << done << "/" << files.size() << "] " << pathToUtf8(pathFromUtf8(files[i]).filename());
            if (failure) {
                ++failed;
                err << " failed: " << failure->failReason << "\n";
            } else {
                err << " ok\n";
            }
            err.flush();
        }
    };
    // hardware_concurrency may answer 0 when the number is unknown, hence the minimum of one.
    unsigned workers = cmd.concurrency > 0 ? static_cast<unsigned>(cmd.concurrency)
                                           : std::max(1u, std::thread::hardware_concurrency());
    // More threads than files would have nothing to do. An empty shard still gets one worker,
    // which returns at once.
    workers = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(workers, files.size())));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself a worker.
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back(worker);
    worker();
    // After the join, `results` and the counters can be read without the lock.
    for (auto& t : pool) t.join();

    // Records keep the order of the input files, whatever order they finished in.
    std::vector<Record> records;
    for (const auto& r : results) records.insert(records.end(), r.begin(), r.end());

    try {
        for (const auto& path : writeExport(cmd.format, cmd.output, records, ExportOptions{})) out << path << "\n";
        if (cmd.shardCount) {
            std::vector<ShardRecord> shard;
            // Each record carries its drawing's place in the full list and the size of that list,
            // not of this shard, which lets runMerge restore the order and notice missing
            // drawings.
            for (std::size_t f = 0; f < results.size(); ++f)
                for (const Record& r : results[f])
                    shard.push_back({static_cast<std::int64_t>(inputIndex[f]), static_cast<std::int64_t>(allFiles.size()), r});
            writeShardTable(output, shard);
        }
    } catch (const ExportError& e) {
        err << "导出失败：" << e.what() << "\n";
        return 1;
    } catch (const std::runtime_error& e) {
        err << "分片表写入失败：" << e.what() << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Rounds to a tenth of a second: 12.34 becomes 123.9, is cut to 123 and prints as 12.3.
    err << "完成：" << files.size() << " 个文件，成功 " << files.size() - failed << "，失败 " << failed << "，用时 "
        << static_cast<long long>(seconds * 10 + 0.5) / 10.0 << " 秒\n";
    // Failed drawings give 1 even though the output, with their failure records, has been written.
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
