/*
 * Joins shard files into one export. runMerge reads the arguments, loads the shards one by one and
 * groups their records by input index. It refuses shards with differing input counts, shared
 * drawings or gaps before writeExport is called. Written paths go to `out`, errors and the closing
 * summary to `err`.
 */
#include "cli/merge_command.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "cli/shard_table.h"
#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "export/write_export.h"

namespace kovela::cli {

const char* const kMergeUsage =
    "用法: kovela_core merge <分片.db…> -o <输出文件> [--format excel|csv|json|sqlite]\n"
    "\n"
    "把 kovela_core parse --shard I/N 的各分片结果合并为一次完整运行的结果。\n";

int runMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> inputs;
    std::string output, format;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that is the last word fails this test and falls to the branch for unknown
        // options, whose message also covers a missing argument.
        if ((a == "-o" || a == "--output" || a == "--format") && i + 1 < args.size()) {
            (a == "--format" ? format : output) = args[++i];
        } else if (a == "-h" || a == "--help") {
            out << kMergeUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            err << "未知选项或缺少参数：" << a << "\n\n" << kMergeUsage;
            return 2;
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty() || output.empty()) {
        err << "缺少分片文件或输出文件（-o）\n\n" << kMergeUsage;
        return 2;
    }
    if (format.empty()) {
        std::string ext = lowerExtension(pathFromUtf8(output));
        format = ext == ".csv" ? "csv" : ext == ".json" ? "json" : (ext == ".db" || ext == ".sqlite") ? "sqlite" : "excel";
    }

    // Records by input place; within one drawing they keep their stored order.
    std::map<std::int64_t, std::vector<Record>> byInput;
    // Remembers which file supplied each drawing: several records of a drawing from one file are
    // normal, the same drawing from two files is an overlap.
    std::map<std::int64_t, std::string> fromShard;
    // Stays -1 until the first record sets it; later records must agree with it.
    std::int64_t count = -1;
    for (const std::string& in : inputs) {
        std::vector<ShardRecord> shard;
        try {
            shard = readShardTable(pathFromUtf8(in));
        } catch (const std::exception& e) {
            err << e.what() << "\n";
            return 1;
        }
        std::map<std::int64_t, bool> seenHere;
        for (ShardRecord& r : shard) {
            if (count >= 0 && r.inputCount != count) {
                err << "分片不属于同一次运行：" << in << "\n";
                return 1;
            }
            count = r.inputCount;
            if (auto f = fromShard.find(r.inputIndex); f != fromShard.end() && f->second != in) {
                err << "分片重叠：第 " << r.inputIndex + 1 << " 个图纸同时出现在 " << f->second << " 与 " << in << "\n";
                return 1;
            }
            fromShard[r.inputIndex] = in;
            byInput[r.inputIndex].push_back(std::move(r.record));
        }
    }
    // Ten drawings in three shards split into 4, 3 and 3. Without the second shard only 7 distinct
    // indexes are found, and the merge stops.
    if (count >= 0 && static_cast<std::int64_t>(byInput.size()) != count) {
        err << "分片不完整：共 " << count << " 个图纸，只找到 " << byInput.size() << " 个的结果\n";
        return 1;
    }
    std::vector<Record> records;
    // The map runs through its keys in ascending order, so the result does not depend on the order
    // in which the shards were named.
    for (auto& [index, list] : byInput) std::move(list.begin(), list.end(), std::back_inserter(records));
    try {
        for (const auto& path : writeExport(format, output, records, ExportOptions{})) out << path << "\n";
    } catch (const ExportError& e) {
        err << "导出失败：" << e.what() << "\n";
        return 1;
    }
    err << "合并完成：" << inputs.size() << " 个分片，" << byInput.size() << " 个图纸，" << records.size() << " 条记录\n";
    return 0;
}

}  // namespace kovela::cli

namespace kovela {

int runMergeCommand(int argc, char** argv) {
    std::vector<std::string> args;
    // Skips the program name and the subcommand word.
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
    return cli::runMerge(args, std::cout, std::cerr);
}

}  // namespace kovela
