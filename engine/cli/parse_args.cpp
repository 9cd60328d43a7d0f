/*
 * Turns the words after the subcommand into a ParseCommand. One pass from left to right sorts them
 * into inputs and options; two local helpers fetch option arguments, from the word itself or by
 * moving the index over the words that follow. Checks on the command as a whole, such as missing
 * inputs or the format a shard needs, wait until the pass is over, because options may come in any
 * order. Bad usage is reported by throwing UsageError.
 */
#include "parse_args.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/drawing_files.h"

namespace kovela::cli {

const char* const kParseUsage =
    "用法: kovela_core parse <文件或文件夹…> -o <输出文件> [选项]\n"
    "\n"
    "文件夹会递归展开为其中的 .dxf / .dwg / .pdf 图纸。\n"
    "\n"
    "选项:\n"
    "  -o, --output FILE          输出文件（必填）\n"
    "  --format FORMAT            excel | csv | json | sqlite（默认按输出文件扩展名，否则 excel）\n"
    "  --bom                      解析 BOM 明细栏\n"
    "  --template-dir DIR         模板目录（默认为引擎数据目录下的 templates）\n"
    "  --title-template NAME…     标题栏模板，按优先级排列（DXF 与 PDF 标题栏模板均可）\n"
    "  --template NAME…           同 --title-template\n"
    "  --bom-template NAME…       BOM 模板，按优先级排列（同时启用 --bom）\n"
    "  --concurrency N            并行解析的文件数（默认为处理器数）\n"
    "  --shard I/N                只解析全部输入的第 I 个（共 N 个）确定分片，输出 SQLite；\n"
    "                             各分片用 kovela_core merge 合并\n"
    "  -h, --help                 显示本说明\n"
    "\n"
    "退出码: 0 全部解析成功；1 有文件解析失败或导出失败；2 用法错误。\n";

namespace {

// An unlisted or absent extension falls through to excel, so a mistyped one raises no error here.
std::string formatForOutput(const std::string& output) {
    const std::string ext = lowerExtension(pathFromUtf8(output));
    if (ext == ".csv") return "csv";
    if (ext == ".json") return "json";
    if (ext == ".db" || ext == ".sqlite" || ext == ".sqlite3") return "sqlite";
    return "excel";
}

// A lone "-" counts as an input. The same test decides where a list of template names ends.
bool isOption(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

ParseCommand parseArguments(const std::vector<std::string>& args) {
    ParseCommand cmd;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            cmd.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            // From here on, words that start with a dash are inputs too.
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        std::string inlineValue;
        bool hasInline = false;
        // Only the first equals sign splits: --output=a=b.db gives the value a=b.db. Words with a
        // single dash are not split, so -o=x ends as an unknown option.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        // Takes the next word even if it starts with a dash, and moves `i` past it so that the
        // main loop does not read it again as an input.
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            if (i + 1 >= args.size()) throw UsageError("选项 " + arg + " 缺少参数");
            return args[++i];
        };
        // NAME… options take every following word up to the next option.
        auto names = [&](std::vector<std::string>& into) {
            // A repeated option adds to the names already there, so only the part from `before` on
            // is checked. Since names run up to the next option, inputs that follow them need
            // another option or "--" in between: in "--template A -- f.dxf" only A is a name.
            std::size_t before = into.size();
            if (hasInline) into.push_back(inlineValue);
            while (!hasInline && i + 1 < args.size() && !isOption(args[i + 1])) into.push_back(args[++i]);
            if (into.size() == before || std::any_of(into.begin() + before, into.end(), [](auto& n) { return n.empty(); }))
                throw UsageError("选项 " + arg + " 需要至少一个模板名称");
        };

        if (arg == "-h" || arg == "--help") {
            cmd.help = true;
        } else if (arg == "-o" || arg == "--output") {
            cmd.output = value();
        } else if (arg == "--format") {
            cmd.format = value();
            if (cmd.format != "excel" && cmd.format != "csv" && cmd.format != "json" && cmd.format != "sqlite")
                throw UsageError("不支持的格式：" + cmd.format + "（应为 excel、csv、json 或 sqlite）");
        } else if (arg == "--bom") {
            if (hasInline) throw UsageError("选项 --bom 不带参数");
            cmd.enableBom = true;
        } else if (arg == "--template-dir") {
            cmd.templateDir = value();
        } else if (arg == "--title-template" || arg == "--template") {
            names(cmd.titleTemplates);
        } else if (arg == "--bom-template") {
            names(cmd.bomTemplates);
            cmd.enableBom = true;
        } else if (arg == "--concurrency") {
            const std::string n = value();
            std::size_t used = 0;
            int v = 0;
            try {
                // stoi stops at the first character it cannot use, so `used` exposes trailing
                // text: "8x" gives 1 against a length of 2. Empty text throws, leaving `v` at 0,
                // which the range check refuses.
                v = std::stoi(n, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != n.size() || v < 1 || v > 256) throw UsageError("--concurrency 应为 1 到 256 之间的整数：" + n);
            cmd.concurrency = v;
        } else if (arg == "--shard") {
            const std::string v = value();
            int index = 0, count = 0;
            char slash = 0, extra = 0;
            // The fourth conversion catches trailing characters: "2/5" fills three values and
            // passes, "2/5x" fills four and is refused.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &index, &slash, &count, &extra) != 3 || slash != '/' || count < 1 ||
                count > 100000 || index < 1 || index > count)
                throw UsageError("--shard 应为 I/N，1 ≤ I ≤ N：" + v);
            cmd.shardIndex = index;
            cmd.shardCount = count;
        } else {
            throw UsageError("未知选项：" + arg);
        }
    }
    // Help needs neither inputs nor output, so it returns before those checks; a bad option met
    // during the pass has already thrown.
    if (cmd.help) return cmd;
    if (cmd.inputs.empty()) throw UsageError("缺少要解析的文件或文件夹");
    if (cmd.output.empty()) throw UsageError("缺少输出文件（-o）");
    // Must come before the shard check, so that "-o part.db" counts as sqlite without --format.
    if (cmd.format.empty()) cmd.format = formatForOutput(cmd.output);
    if (cmd.shardCount && cmd.format != "sqlite")
        throw UsageError("--shard 的输出必须是 SQLite（-o 分片.db），以便用 kovela_core merge 合并");
    return cmd;
}

}  // namespace kovela::cli
