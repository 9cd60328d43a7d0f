// The batch command line: arguments, input expansion, and whole runs over
// real DXF drawings with the output read back by an independent reader.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/input_files.h"
#include "cli/parse_args.h"
#include "cli/parse_command.h"
#include "common/data_dir.h"
#include "dxf_builder.h"
#include "read_back.h"
#include "pipeline/parse_file.h"
#include "sample_records.h"
#include "templates/template_store.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;
using cli::ParseCommand;
using cli::parseArguments;
using cli::UsageError;
using nlohmann::json;
using test::TempDir;

// A drawing whose title block is an attribute block, as most real ones are.
void writeDrawing(const fs::path& path, const std::string& drawingNo, const std::string& partName) {
    // The block is 180 wide and inserted at x = 240, so it ends at the right edge of the 420 wide
    // sheet. Attribute positions are given in drawing coordinates: the definition at x = 100 in
    // the block becomes 240 + 100 = 340.
    fs::create_directories(path.parent_path());
    testsupport::DxfBuilder b;
    b.extents(0, 0, 420, 297);
    b.beginBlock("TB")
        .rect(0, 0, 180, 56)
        .attdef("图号", "图号?", "", 100, 10, 5)
        .attdef("零件名称", "名称?", "", 100, 30, 5)
        .endBlock();
    b.insert("TB", 240, 0, 1, 1, 0, {{"图号", drawingNo, 340, 10, 5}, {"零件名称", partName, 340, 30, 5}});
    b.save(path.string());
}

struct CommandRun {
    int code = -1;
    std::string out, err;
};

// Runs the command inside the test process with the real parseFile. A usage error becomes code 2
// with its message in err, whether the arguments or the run itself raised it; another kind of
// exception is left to fail the test.
CommandRun run(const std::vector<std::string>& args) {
    CommandRun r;
    std::ostringstream out, err;
    try {
        r.code = cli::runParse(parseArguments(args), parseFile, out, err);
    } catch (const UsageError& e) {
        r.code = 2;
        err << e.what();
    }
    r.out = out.str();
    r.err = err.str();
    return r;
}

// getline drops the newline, and a newline at the very end adds no empty entry, so the size is the
// number of lines printed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(ParseArguments, AcceptedForms) {
    ParseCommand c = parseArguments({"a.dxf", "图纸", "-o", "r.xlsx"});
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"a.dxf", "图纸"}));
    EXPECT_EQ(c.output, "r.xlsx");
    EXPECT_EQ(c.format, "excel");
    EXPECT_FALSE(c.enableBom);

    // Without --format the extension decides, in either letter case, and an extension that is not
    // known falls back to excel. In the last of these four cases the explicit option wins over
    // .xlsx.
    EXPECT_EQ(parseArguments({"a", "-o", "r.CSV"}).format, "csv");
    EXPECT_EQ(parseArguments({"a", "--output=r.db"}).format, "sqlite");
    EXPECT_EQ(parseArguments({"a", "-o", "r.txt"}).format, "excel");
    EXPECT_EQ(parseArguments({"a", "-o", "r.xlsx", "--format", "json"}).format, "json");

    // A template option takes values up to the next option, so 甲 and 乙 both belong to the first
    // one. Naming a BOM template turns the BOM on without --bom. After "--" a leading dash no
    // longer marks an option, which makes -odd.dxf an input.
    c = parseArguments({"a", "--title-template", "甲", "乙", "-o", "r", "--bom-template", "B", "--concurrency", "4",
                        "--template-dir", "/t", "--", "-odd.dxf"});
    EXPECT_EQ(c.titleTemplates, (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(c.bomTemplates, std::vector<std::string>{"B"});
    EXPECT_TRUE(c.enableBom);
    EXPECT_EQ(c.concurrency, 4);
    EXPECT_EQ(c.templateDir, "/t");
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"a", "-odd.dxf"}));
    EXPECT_TRUE(parseArguments({"--help"}).help);
}

TEST(ParseArguments, BadUsage) {
    // The concurrency rows cover a value below the range, digits followed by a letter, and a
    // number too large for a 32-bit int. The text as typed must come back in the message in all
    // three. The --title-template row shows that an option is not taken as a template name.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "缺少要解析的文件或文件夹"},
        {{"a.dxf"}, "缺少输出文件（-o）"},
        {{"a.dxf", "-o"}, "选项 -o 缺少参数"},
        {{"a", "-o", "r", "--format", "pdf"}, "不支持的格式：pdf（应为 excel、csv、json 或 sqlite）"},
        {{"a", "-o", "r", "--concurrency", "0"}, "--concurrency 应为 1 到 256 之间的整数：0"},
        {{"a", "-o", "r", "--concurrency", "4x"}, "--concurrency 应为 1 到 256 之间的整数：4x"},
        {{"a", "-o", "r", "--concurrency", "99999999999"}, "--concurrency 应为 1 到 256 之间的整数：99999999999"},
        {{"a", "--title-template", "-o", "r"}, "选项 --title-template 需要至少一个模板名称"},
        {{"a", "-o", "r", "--wat"}, "未知选项：--wat"},
        {{"a", "-o", "r", "--bom=yes"}, "选项 --bom 不带参数"},
    };
    for (const auto& [args, message] : cases) {
        try {
            parseArguments(args);
            // Reached only if parsing did not throw; without it, an accepted bad command line
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << message;
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(ExpandInputs, FoldersGiveSortedDrawingsOnce) {
    TempDir dir;
    const fs::path root = dir.path();
    // The list is out of order on purpose, with an upper-case extension, a nested folder and a
    // .txt file that must be left out.
    for (const char* f : {"set/b.dxf", "set/a.DXF", "set/sub/c.pdf", "set/sub/d.dwg", "set/notes.txt", "e.dxf"}) {
        fs::create_directories((root / f).parent_path());
        std::ofstream(root / f) << "x";
    }
    // Arguments keep their order and a folder is expanded in its place, so e.dxf stays ahead of
    // the set. The path with ".." names b.dxf again and is dropped as a duplicate. The missing
    // file is kept, which lets the run report it as failed instead of losing it silently.
    const auto files = cli::expandInputs({(root / "e.dxf").string(), (root / "set").string(),
                                          (root / "set/../set/b.dxf").string(), (root / "missing.dxf").string()});
    const std::vector<std::string> expected{(root / "e.dxf").string(), (root / "set/a.DXF").string(),
                                            (root / "set/b.dxf").string(), (root / "set/sub/c.pdf").string(),
                                            (root / "set/sub/d.dwg").string(), (root / "missing.dxf").string()};
    EXPECT_EQ(files, expected);
}

TEST(ParseCommandRun, FolderOfDrawingsToWorkbook) {
    TempDir dir;
    writeDrawing(dir.path() / "in/2.dxf", "KV-002", "端盖");
    // The comma and quotes in the part name check that the value survives writing and reading
    // unchanged.
    writeDrawing(dir.path() / "in/sub/1.dxf", "KV-001", "轴承座, \"大\"");
    writeDrawing(dir.path() / "in/3.dxf", "KV-003", "Φ20 轴");
    const std::string out = dir / "结果.xlsx";

    CommandRun r = run({(dir / "in"), "-o", out, "--template-dir", dir.path().string(), "--concurrency", "3"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    auto progress = lines(r.err);
    // Three progress lines and one summary line.
    ASSERT_EQ(progress.size(), 4u) << r.err;
    // The counter follows the order in which workers finish, so the number is checked by position
    // but the file name is not.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(progress[i].rfind("[" + std::to_string(i + 1) + "/3] ", 0), 0u) << progress[i];
        EXPECT_EQ(progress[i].substr(progress[i].size() - 3), " ok") << progress[i];
    }
    EXPECT_EQ(progress[3].rfind("完成：3 个文件，成功 3，失败 0", 0), 0u) << progress[3];

    json book = test::readBack("xlsx", out);
    const json& rows = book["sheets"][0]["rows"];
    // One header row and three drawings. The file in sub comes last, since "sub" sorts after the
    // names that start with a digit.
    ASSERT_EQ(rows.size(), 4u);
    // Sorted input order, whatever order the workers finished in.
    EXPECT_EQ(rows[1][0], "2.dxf");
    EXPECT_EQ(rows[1][2], "KV-002");
    EXPECT_EQ(rows[2][0], "3.dxf");
    EXPECT_EQ(rows[2][3], "Φ20 轴");
    EXPECT_EQ(rows[3][0], "1.dxf");
    EXPECT_EQ(rows[3][3], "轴承座, \"大\"");
    EXPECT_EQ(rows[3][9], "解析成功");
}

TEST(ParseCommandRun, AFailedFileGivesExitOneAndAFailedRow) {
    TempDir dir;
    writeDrawing(dir.path() / "good.dxf", "KV-009", "底座");
    // The bytes form no DXF groups, so this drawing fails while the other one still has to be
    // parsed and written.
    std::ofstream(dir.path() / "broken.dxf") << "\x01\x02 not a drawing";
    const std::string out = dir / "r.csv";

    CommandRun r = run({dir / "good.dxf", dir / "broken.dxf", "-o", out, "--template-dir", dir.path().string()});
    EXPECT_EQ(r.code, 1);
    // The searches start at the closing bracket because either file may finish first and take the
    // number 1.
    EXPECT_NE(r.err.find("] broken.dxf failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("] good.dxf ok"), std::string::npos) << r.err;

    json csv = test::readBack("csv", out);
    // A header and two rows in argument order: the failed file keeps its row, with the status in
    // column 9 and the reason in column 11.
    ASSERT_EQ(csv["rows"].size(), 3u);
    EXPECT_EQ(csv["rows"][1][2], "KV-009");
    EXPECT_EQ(csv["rows"][2][0], "broken.dxf");
    EXPECT_EQ(csv["rows"][2][9], "解析失败");
    EXPECT_FALSE(csv["rows"][2][11].get<std::string>().empty());  // the reason
}

TEST(ParseCommandRun, TemplatesFromTheTemplateFolder) {
    TempDir dir;
    writeDrawing(dir.path() / "a.dxf", "KV-010", "盖");
    // The template ties the output fields to the attribute tags of block TB, the block that
    // writeDrawing makes.
    TemplateStore(dir.path() / "tpl").save("title_bar", "样例模板",
                                           {{"mode", "attribute_block"}, {"block_name", "TB"},
                                            {"field_map", {{"图号", {"图号"}}, {"零件名称", {"零件名称"}}}}});
    const std::string out = dir / "r.json";
    const std::string tpl = (dir.path() / "tpl").string();

    CommandRun r = run({dir / "a.dxf", "-o", out, "--template-dir", tpl, "--title-template", "样例模板"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(out);
    json doc = json::parse(in);
    EXPECT_EQ(doc["records"][0]["used_template"], "样例模板");
    EXPECT_EQ(doc["records"][0]["fields"]["图号"], "KV-010");

    // One unknown name refuses the whole run even though the other template exists, and it does so
    // before an output file appears.
    r = run({dir / "a.dxf", "-o", dir / "r2.json", "--template-dir", tpl, "--title-template", "样例模板", "无此模板"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "找不到模板：无此模板（类型 title_bar 或 ocr）\n");
    EXPECT_FALSE(fs::exists(dir / "r2.json"));

    // A missing template folder and a missing output folder both end with 2. A missing input is
    // different: it is kept as a file that fails, so the run itself goes ahead and ends with 1.
    EXPECT_EQ(run({dir / "a.dxf", "-o", out, "--template-dir", dir / "nope"}).code, 2);
    EXPECT_EQ(run({dir / "a.dxf", "-o", dir / "no/such/folder.xlsx", "--template-dir", tpl}).code, 2);
    EXPECT_EQ(run({dir / "empty-folder-that-is-a-file.txt", "-o", out, "--template-dir", tpl}).code, 1);
    // An existing folder without drawings leaves nothing to run on, which counts as a usage error
    // and not as an empty success.
    fs::create_directories(dir.path() / "empty");
    CommandRun none = run({dir / "empty", "-o", out, "--template-dir", tpl});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err, "没有找到图纸文件（.dxf / .dwg / .pdf）\n");
}

TEST(ParseCommandRun, DefaultTemplateFolderIsInTheEngineDataFolder) {
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(engineDataDir(), dir.path() / "kovela");

    writeDrawing(dir.path() / "a.dxf", "KV-030", "盖");
    TemplateStore(dir.path() / "kovela/templates")
        .save("title_bar", "默认目录模板", {{"mode", "attribute_block"}, {"block_name", "TB"}});
    // No --template-dir is given, so the run succeeds only if the template is found below
    // XDG_DATA_HOME.
    CommandRun r = run({dir / "a.dxf", "-o", dir / "r.json", "--title-template", "默认目录模板"});
    EXPECT_EQ(r.code, 0) << r.err;

    setenv("XDG_DATA_HOME", "relative/path", 1);  // ignored, as the XDG rules say
    EXPECT_EQ(engineDataDir(), fs::path(std::getenv("HOME")) / ".local/share/kovela");
    // The variable belongs to the whole process, so it is put back, or removed if it was not set,
    // before other tests run.
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kovela
