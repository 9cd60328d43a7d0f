// parseFile by extension, and DWG conversion through a stand-in converter
// (a small shell script: copies a DXF into the output folder, hangs, or fails).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pipeline/oda_converter.h"
#include "pipeline/parse_file.h"

using namespace kovela;
namespace fs = std::filesystem;

namespace {

class ScratchDir {
public:
    ScratchDir() {
        m_path = fs::temp_directory_path() /
                 ("kovela_rec_test_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(m_path);
    }
    ~ScratchDir() {
        // The error_code form does not throw on a file that cannot be removed, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    fs::path write(const std::string& name, const std::string& content, bool executable = false) const {
        fs::path p = m_path / name;
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the permissions change and before a script is started.
        std::ofstream(p, std::ios::binary) << content;
        if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
        return p;
    }

private:
    fs::path m_path;
};

// Reads a file whole, byte for byte. A file that cannot be opened gives an empty string, so a
// comparison fails instead of the test throwing.
std::string convertedText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ParseFile, RefusesWhatItCannotRead) {
    ScratchDir dir;
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {"notes.txt", "不支持的文件类型"},
        {"noext", "不支持的文件类型"},
        // Without a converter, the engine's own DWG reader says what the file is not.
        {"part.DWG", "DWG 读取失败：不是 DWG 文件"},
    };
    for (const auto& c : cases) {
        // The content is the same "x" each time, so the reason turns on the name alone; part.DWG
        // also shows that the extension's case does not matter.
        fs::path p = dir.write(c.name, "x");
        auto records = parseFile(p.string(), ParseOptions{});
        ASSERT_EQ(records.size(), 1u) << c.name;
        const Record& r = records[0];
        EXPECT_EQ(r.status, "failed");
        EXPECT_EQ(r.failReason, c.reason);
        EXPECT_EQ(r.file, p.string());
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_GT(r.parsedAt, 1.7e9);
        // Zero is allowed here, since a refusal can be quicker than the clock can show.
        EXPECT_GE(r.elapsedSec, 0);
    }
    // A DXF that does not exist or is no DXF: failed with a reason, never a throw.
    // The same for a PDF, whether or not the PDF reader is built in.
    for (const char* name : {"missing.dxf", "garbage.dxf", "garbage.pdf"}) {
        // Only the garbage files are written; missing.dxf stays absent on purpose.
        if (std::string(name).rfind("garbage", 0) == 0) dir.write(name, "\x01\x02 not a drawing");
        auto records = parseFile((dir.path() / name).string(), ParseOptions{});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status, "failed") << name;
        EXPECT_FALSE(records[0].failReason.empty()) << name;
    }
}

#ifndef _WIN32

TEST(DwgConversion, PassesArgumentsAsAVectorAndCleansUp) {
    ScratchDir dir;
    fs::path args = dir.path() / "args.txt";
    fs::path script = dir.write("fake converter.sh",
                                "#!/bin/sh\n"
                                "printf '%s\\n' \"$@\" > '" + args.string() + "'\n"
                                "printf '0 SECTION\\n' > \"$2/$(basename \"$7\" .dwg).dxf\"\n",
                                true);
    // Passed through a shell, this name would break at the blanks and the semicolon; as one
    // element of an argument vector it stays a plain file name.
    fs::path dwg = dir.write("my part; rm -rf x.dwg", "DWG-BYTES");
    ParseOptions options;
    options.odaPath = script.string();
    options.odaVersion = "ACAD2013";

    // Declared outside the block so that the path can still be checked once conv is gone.
    fs::path folder;
    {
        auto conv = pipeline::convertDwg(dwg.string(), options);
        ASSERT_TRUE(conv.ok) << conv.error;
        EXPECT_TRUE(fs::exists(conv.dxfPath));
        // The result owns the working folder: the DXF may be used only while conv lives, and the
        // end of the block removes the folder.
        folder = conv.folder->path();
        const fs::path in = folder / "in", out = folder / "out";
        EXPECT_EQ(convertedText(in / dwg.filename()), "DWG-BYTES");
        // Every argument arrives whole: blanks and shell characters included.
        EXPECT_EQ(convertedText(args), in.string() + "\n" + out.string() + "\nACAD2013\nDXF\n0\n1\nmy part; rm -rf x.dwg\n");
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(DwgConversion, TimeOutsRetriesAndMissingOutput) {
    ScratchDir dir;
    fs::path counter = dir.path() / "count.txt";
    fs::path dwg = dir.write("a.dwg", "DWG");
    struct Case {
        const char* name;
        std::string body;
        int timeout, retries;
        std::string error;
        int attempts;  // -1: not counted
    } cases[] = {
        {"hangs", "sleep 30\n", 1, 0, "ODA 转换超时（1 秒）", -1},
        {"fails", "echo x >> '" + counter.string() + "'\nexit 3\n", 5, 2, "ODA 转换失败（退出码 3），已重试 2 次", 3},
        {"no output", "echo x >> '" + counter.string() + "'\nexit 0\n", 5, 1, "ODA 转换未生成 DXF 文件，已重试 1 次", 2},
    };
    for (const auto& c : cases) {
        // The scripts append to this file, so lines left by the case before would be counted as
        // attempts of this one.
        fs::remove(counter);
        fs::path script = dir.write(std::string(c.name) + ".sh", "#!/bin/sh\n" + c.body, true);
        ParseOptions options;
        options.odaPath = script.string();
        options.odaTimeout = c.timeout;
        options.odaRetries = c.retries;
        auto started = std::chrono::steady_clock::now();
        auto records = parseFile(dwg.string(), options);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].status, "failed") << c.name;
        EXPECT_EQ(records[0].failReason, c.error) << c.name;
        // The hanging script sleeps for 30 seconds against a time-out of 1, so finishing within 10
        // proves the wait was cut short.
        EXPECT_LT(took, 10) << c.name;
        if (c.attempts >= 0) {
            std::string lines = convertedText(counter);
            // Each run adds one line, and retries come on top of the first run: 2 retries make 3
            // lines, 1 retry makes 2.
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.attempts) << c.name;
        }
    }
}

TEST(DwgConversion, ConverterThatCannotRun) {
    ScratchDir dir;
    fs::path dwg = dir.write("a.dwg", "DWG");
    ParseOptions options;
    options.odaPath = (dir.path() / "nowhere" / "ODAFileConverter").string();
    auto records = parseFile(dwg.string(), options);
    EXPECT_EQ(records[0].failReason, "找不到 ODA File Converter：" + options.odaPath);
    // This file exists but lacks the execute permission, so the lookup succeeds and it is the
    // start that fails, with a different message.
    options.odaPath = dir.write("not-executable", "#!/bin/sh\n").string();
    records = parseFile(dwg.string(), options);
    // Only the start of the message is fixed; what follows the colon is left open.
    EXPECT_EQ(records[0].failReason.rfind("无法启动 ODA File Converter：", 0), 0u) << records[0].failReason;
}

#endif
