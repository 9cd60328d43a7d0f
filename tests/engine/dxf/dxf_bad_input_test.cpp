// Bad input: every case either reads (with bounded work) or fails with a
// DxfError whose message says what is wrong — never a crash or a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "binary_dxf.h"
#include "common/utf8_text.h"
#include "dxf/dxf_reader.h"
#include "server/preview_reply.h"
#include "dxf_builder.h"

using namespace kovela::dxf;
using kovela::testsupport::BinaryDxf;
using kovela::testsupport::DxfBuilder;
using kovela::testsupport::DxfInsertArray;

namespace {

// Returns the DxfError message, or an empty string when the read succeeds. Other exception types
// pass through and fail the calling test.
std::string readError(const std::string& bytes) {
    try {
        ReadOptions o;
        o.preview = true;
        readDocumentBytes(bytes.data(), bytes.size(), o);
    } catch (const DxfError& e) {
        return e.what();
    }
    return "";
}

Document readWithPreview(const std::string& bytes) {
    ReadOptions o;
    o.preview = true;
    return readDocumentBytes(bytes.data(), bytes.size(), o);
}

// Searching backwards from position 0 can match only at the start, so a long message is not
// scanned.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A drawing with a bit of everything, for the mutation runs.
std::string richDrawing() {
    // The code page is declared as ANSI_936 because the block text below is given as raw code-page
    // bytes. The drawing mixes blocks, attributes, formatted text, curves and a layout so that a
    // random edit can land in many kinds of record.
    DxfBuilder b("AC1015", "ANSI_936");
    b.extents(0, 0, 420, 297);
    b.beginBlock("TB").rect(0, 0, 180, 56).attdef("NO", "图号", "", 100, 10, 5).text(5, 5, 3, "\xC3\xFB\xB3\xC6").endBlock();
    b.insert("TB", 240, 0, 1, 1, 0, {{"NO", "KV-1", 340, 10, 5}});
    b.mtext(10, 280, 3.5, "{\\fSimSun;\\S1/2;}\\P%%c20");
    b.arc(50, 50, 10, 0, 180).circle(60, 60, 4).line(0, 0, 420, 297);
    b.lwpolyline({{0, 0}, {10, 0}, {10, 10}}, true);
    b.beginLayout("L1").text(1, 1, 2, "paper").endLayout();
    return b.str();
}

}  // namespace

// Each case must end in a DxfError whose message starts with the given prefix. Positions, where a
// message names them, are part of the prefix, so they are checked as well.
TEST(DxfBadInput, RejectedWithAClearReason) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string messagePrefix;
    };
    const std::string rich = richDrawing();
    const std::vector<Case> cases = {
        {"empty", "", "DXF 文件为空"},
        {"whitespace only", " \r\n\n\t", "DXF 文件为空"},
        {"PNG bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "不是 DXF 文件"},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "不是 DXF 文件"},
        {"plain text", "hello\nworld\n", "不是 DXF 文件：第 1 行应为组码，实际为“hello”"},
        {"groups but no section", "0\nLINE\n10\n1\n", "不是 DXF 文件"},
        {"cut inside an entity", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "DXF 文件已截断或损坏："},
        {"cut in the middle", rich.substr(0, rich.size() / 2), "DXF 文件已截断或损坏："},
        {"section never ends", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n1\n", "DXF 文件已截断或损坏：ENTITIES 段没有结束"},
        {"section without a name", "0\nSECTION\n", "DXF 文件已截断或损坏："},
        {"coordinate not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n",
         "DXF 文件已截断或损坏：第 7 行组码 10 的值不是数字"},
        {"absurd group code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n123456\n1\n0\nENDSEC\n", "DXF 文件已截断或损坏：第 7 行的组码 123456 无效"},
        {"binary cut short", BinaryDxf().str(0, "SECTION").str(2, "ENTITIES").str(0, "LINE").bytes() + "\x0a",
         "DXF 文件已截断或损坏：字节偏移"},
        {"binary unknown code", BinaryDxf().str(0, "SECTION").bytes() + std::string("\x50\x00", 2) + "xxxxxxxx",
         "DXF 文件已截断或损坏：字节偏移 32 处的组码 80 无效"},
    };
    for (const auto& c : cases) {
        const std::string message = readError(c.bytes);
        // No prefix in the table is empty, so a case that reads without an error fails here too.
        EXPECT_TRUE(startsWith(message, c.messagePrefix)) << c.name << ": " << message;
    }
}

// A message quotes the offending text only as a short printable excerpt: no
// control characters, no bytes that are not UTF-8, nothing long.
TEST(DxfBadInput, MessagesQuoteOnlyAShortPrintableExcerpt) {
    // The 15 keeps the NUL bytes after AC1032 in the string. There is no line feed in any of the
    // 3014 or so bytes, so all of it is one first line for a reader that splits on them.
    const std::string dwgLike = std::string("AC1032\0\0\0\x07\x1f\x8b\xff\xfe", 15) + std::string(3000, '\x90');
    // Ends right after group code 10, so whatever a case appends is read as a coordinate value.
    const std::string head = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n";
    // The excerpt is cut by characters, not bytes: 500 x's shrink to 24, and the Chinese text
    // keeps 24 whole characters (72 bytes). Unprintable content is given only as a byte count: 4
    // raw bytes plus the 7 of garbage make 11.
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;  // what the message must contain
    } cases[] = {
        {"a DWG read as DXF", dwgLike, "实际为“AC1032…”"},
        {"binary coordinate", head + "\x01\xff\xfe\x80garbage\n0\nENDSEC\n0\nEOF\n", "的值不是数字：不可显示的内容（11 字节）"},
        {"GBK bytes as a group code", "\xb2\xe2\xca\xd4\n1\n", "实际为不可显示的内容"},
        {"long text coordinate", head + std::string(500, 'x') + "\n0\nENDSEC\n0\nEOF\n",
         "的值不是数字：“" + std::string(24, 'x') + "…”"},
        {"Chinese kept whole", head + "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十\n0\nEOF\n",
         "“一二三四五六七八九十一二三四五六七八九十一二三四…”"},
    };
    for (const auto& c : cases) {
        const std::string message = readError(c.bytes);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        EXPECT_TRUE(kovela::isValidUtf8(message)) << c.name;
        EXPECT_LT(message.size(), 200u) << c.name << ": " << message;
        // The loop variable is unsigned so that UTF-8 bytes from 0x80 up compare as large values;
        // as signed chars they would be negative and fail the check.
        for (unsigned char ch : message) EXPECT_GE(ch, 0x20) << c.name;
    }
}

TEST(DxfBadInput, OddButReadableFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        // Texts expected on the first sheet, including those that come out of an inserted block.
        std::size_t texts;
    };
    // Two cases pin rules that are easy to lose. An INSERT may come before the BLOCKS section that
    // defines its block, so names cannot be resolved while entities are first read. Counts in the
    // file are claims only: the polyline announces 2147483648 vertices and has two, so a count
    // must not decide how much memory is taken.
    const std::vector<Case> cases = {
        {"only EOF", "0\nEOF\n", 0},
        {"no header, no EOF", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n10\n0\n20\n0\n40\n1\n1\nhi\n0\nENDSEC\n", 1},
        {"unknown sections and entities",
         "0\nSECTION\n2\nACDSDATA\n0\nACDSRECORD\n2\nx\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nHATCH\n10\n0\n0\nTEXT\n1\nok\n0\nENDSEC\n0\nEOF\n", 1},
        {"entities before blocks",
         "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB\n10\n5\n20\n5\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nTEXT\n1\nin block\n40\n1\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n", 1},
        {"absurd header values and counts",
         "0\nSECTION\n2\nHEADER\n9\n$EXTMAX\n10\n1e300\n20\n1e300\n9\n$EXTMIN\n10\n-1e300\n20\nnan\n9\n$INSUNITS\n70\n99999999999\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n2147483648\n70\n1\n10\n0\n20\n0\n10\n5\n20\n5\n"
         "0\nSPLINE\n71\n2147483647\n72\n2147483647\n73\n2147483647\n10\n0\n20\n0\n10\n1\n20\n1\n"
         "0\nTEXT\n10\ninf\n20\n1e400\n40\n-5\n1\nstill here\n0\nENDSEC\n0\nEOF\n", 1},
    };
    for (const auto& c : cases) {
        try {
            const Document d = readWithPreview(c.bytes);
            // Even a file with only EOF has to give a sheet; the assertion also guards the index
            // on the next line.
            ASSERT_FALSE(d.sheets.empty()) << c.name;
            EXPECT_EQ(d.sheets[0].texts.size(), c.texts) << c.name;
            (void)kovela::server::previewReply(d).dump();  // always serialisable: finite numbers, valid UTF-8
        } catch (const std::exception& e) {
            // Catches errors of the reader and of building the reply alike, so one bad case is
            // reported by name and the others still run.
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// Here the read must return a document, not throw: expansion stops at a limit and the reason is
// left in the warnings. Each case is built to reach a different limit or the same limit by a
// different route.
TEST(DxfBadInput, RecursiveAndRunawayBlocksStopWithAWarning) {
    struct Case {
        const char* name;
        DxfBuilder drawing;
        std::string warningPrefix;
    };
    std::vector<Case> cases;
    {
        DxfBuilder b;
        b.beginBlock("SELF").line(0, 0, 1, 0).insert("SELF", 1, 0).endBlock().insert("SELF", 0, 0);
        cases.push_back({"block inserting itself", b, "块引用自身"});
    }
    {
        DxfBuilder b;
        // A opens B and B opens A again, so the repeated block is not the direct parent. A check
        // against the parent alone would miss this loop.
        b.beginBlock("A").insert("B", 1, 0).endBlock().beginBlock("B").insert("A", 0, 1).endBlock().insert("A", 0, 0);
        cases.push_back({"two blocks inserting each other", b, "块引用自身"});
    }
    {
        DxfBuilder b;
        // No block repeats in this chain, so loop detection stays silent and the nesting limit has
        // to end it.
        for (int i = 0; i < 100; ++i) b.beginBlock("L" + std::to_string(i)).line(0, 0, 1, 0).insert("L" + std::to_string(i + 1), 1, 0).endBlock();
        b.insert("L0", 0, 0);
        cases.push_back({"a hundred levels deep", b, "块引用嵌套超过"});
    }
    {
        // Each level inserts the next one twice: 2^40 copies if nothing stopped it.
        DxfBuilder b;
        for (int i = 0; i < 40; ++i)
            b.beginBlock("X" + std::to_string(i)).insert("X" + std::to_string(i + 1), 0, 0).insert("X" + std::to_string(i + 1), 1, 0).endBlock();
        // Only the last block draws anything. The expected warning is the one about entity count,
        // so this chain of 41 blocks must fit within the nesting limit that the hundred-level case
        // exceeds.
        b.beginBlock("X40").line(0, 0, 1, 1).endBlock();
        b.insert("X0", 0, 0);
        cases.push_back({"exponential expansion", b, "图形展开后的图元超过"});
    }
    {
        // Dimension pictures that each show the next one four times, 20 deep,
        // ending in a point: 4^19 walks that write nothing if only output counted.
        DxfBuilder b;
        for (int i = 0; i < 19; ++i) {
            b.beginBlock("*D" + std::to_string(i));
            for (int k = 0; k < 4; ++k)
                b.raw({{0, "DIMENSION"}, {8, "0"}, {2, "*D" + std::to_string(i + 1)}, {10, std::to_string(k)},
                       {20, "0"}, {70, "32"}, {42, "10"}});
            b.endBlock();
        }
        // The chain ends in a block without a further dimension, so it is finite and no loop check
        // can stop it; the walks themselves have to be counted.
        b.beginBlock("*D19").raw({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}}).endBlock();
        b.raw({{0, "DIMENSION"}, {8, "0"}, {2, "*D0"}, {10, "0"}, {20, "0"}, {70, "32"}, {42, "10"}});
        cases.push_back({"dimension pictures inside dimension pictures", b, "图形展开后的图元超过"});
    }
    {
        // Within the hard cap, but far more than a file of a few kilobytes may expand to.
        DxfBuilder b;
        b.beginBlock("F").rect(0, 0, 420, 297).line(0, 10, 420, 10).line(0, 20, 420, 20).endBlock();
        // Each frame is 4 sides plus 2 lines, so the file asks for 20 * 10000 * 6 = 1200000
        // entities against the 250000 in the warning. Steps of 1e5 keep the arrays apart, since
        // 100 steps of 500 units span at most 50000.
        for (int k = 0; k < 20; ++k) b.insert("F", 0, k * 1e5, 1, 1, 0, {}, DxfInsertArray{100, 100, 500, 400});
        cases.push_back({"twenty arrays of ten thousand frames", b, "图形展开后的图元超过 250000 个"});
    }
    {
        DxfBuilder b;
        b.beginBlock("P").line(0, 0, 1, 0).endBlock();
        // The copy count is 10^10, which does not fit in 32 bits, so the product has to be formed
        // in a wider type before it is compared with a limit.
        b.insert("P", 0, 0, 1, 1, 0, {}, DxfInsertArray{100000, 100000, 2, 2});
        cases.push_back({"array of ten billion copies", b, "块阵列"});
    }
    {
        DxfBuilder b;
        b.insert("NOWHERE", 0, 0);
        cases.push_back({"missing block", b, "找不到块定义：NOWHERE"});
    }
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Document d = readWithPreview(c.drawing.str());
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 60) << c.name;  // a guard against hangs, not a speed target
        bool found = false;
        // Other warnings may stand beside the expected one; it is enough that one of them has the
        // prefix.
        for (const auto& w : d.warnings) found = found || startsWith(w, c.warningPrefix);
        EXPECT_TRUE(found) << c.name << ": " << (d.warnings.empty() ? "no warning" : d.warnings.front());
    }
}

// Reads the same bytes twice, first with the flag clear as a baseline and then with it already
// set. A stopped read still returns a document with its sheet, holding only what was expanded so
// far.
TEST(DxfBadInput, AStopEndsTheExpansionEarly) {
    DxfBuilder b;
    b.beginBlock("F").rect(0, 0, 420, 297).line(0, 10, 420, 10).endBlock();
    b.insert("F", 0, 0, 1, 1, 0, {}, DxfInsertArray{100, 100, 500, 400});
    const std::string bytes = b.str();
    std::atomic<bool> stop{false};
    ReadOptions o;
    // The options keep a pointer to the flag, so it must outlive both reads.
    o.cancel = &stop;
    const Document whole = readDocumentBytes(bytes.data(), bytes.size(), o);
    stop = true;
    const Document cut = readDocumentBytes(bytes.data(), bytes.size(), o);
    ASSERT_FALSE(whole.sheets.empty());
    ASSERT_FALSE(cut.sheets.empty());
    // 10000 copies of 4 sides and 1 line give 50000 segments, so the stopped read has to stay
    // below 12500.
    EXPECT_EQ(whole.sheets[0].segments.size(), 100u * 100u * 5u);
    EXPECT_LT(cut.sheets[0].segments.size(), whole.sheets[0].segments.size() / 4);  // stopped within a few thousand
}

TEST(DxfBadInput, LongBulgedPolylineStaysBounded) {
    // Every edge an arc: drawn point by point this would be millions of points.
    const std::size_t n = 200000;
    std::string s = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n70\n1\n";
    // A bulge (code 42) of 1 is a half circle, and flag 70 = 1 closes the outline, so all 200000
    // vertices start an arc.
    for (std::size_t i = 0; i < n; ++i) s += "10\n" + std::to_string(i) + "\n20\n0\n42\n1\n";
    s += "0\nENDSEC\n0\nEOF\n";
    const Document d = readWithPreview(s);
    ASSERT_EQ(d.previewEntities.size(), 1u);
    // Coordinates are stored as x, y pairs. With the closing vertex counted again the bound is 2 *
    // 200001 * 2 = 800004 numbers, or two points per vertex.
    EXPECT_LE(d.previewEntities[0].coords.size(), 2 * (n + 1) * 2);
    EXPECT_EQ(d.sheets[0].segments.size(), 0u);  // arcs do not bound table cells
}

// Runs 400 rounds on each seed. A round passes if the file reads and its preview can be
// serialised, or if a DxfError with a message is thrown; any other exception leaves the test and
// fails it.
TEST(DxfBadInput, MutatedFilesReadOrFailCleanly) {
    // Deterministic byte flips, cuts and splices of valid files (ASCII and binary).
    BinaryDxf bin;
    bin.str(0, "SECTION").str(2, "ENTITIES").str(0, "TEXT").real(10, 1).real(20, 2).real(40, 3).str(1, "t");
    bin.str(0, "LWPOLYLINE").int16(70, 1).real(10, 0).real(20, 0).real(42, 1).real(10, 5).real(20, 5);
    bin.str(0, "ENDSEC").str(0, "EOF");
    const std::vector<std::string> seeds = {richDrawing(), bin.bytes()};
    // The seed is fixed so that a failing run can be repeated.
    std::mt19937 rng(20261215);
    int failures = 0, reads = 0;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            std::string s = seed;
            const int edits = 1 + static_cast<int>(rng() % 4);
            // A cut at position 0 empties the string, and the next edit would then take a
            // remainder by zero; the loop ends first.
            for (int k = 0; k < edits && !s.empty(); ++k) {
                const std::size_t at = rng() % s.size();
                switch (rng() % 5) {
                    case 0: s[at] = static_cast<char>(rng()); break;
                    case 1: s.resize(at); break;
                    // Copies up to 63 bytes from elsewhere in the file, which repeats groups or
                    // drops them where they do not belong.
                    case 2: s.insert(at, s.substr(rng() % s.size(), rng() % 64)); break;
                    case 3: s.erase(at, rng() % 32); break;
                    // Picks among the 15 characters that make up numbers and line ends, so codes
                    // and values often stay parseable but become wrong.
                    default: s[at] = "0123456789\n-.eE"[rng() % 15]; break;
                }
            }
            try {
                const Document d = readWithPreview(s);
                (void)kovela::server::previewReply(d).dump();
                ++reads;
            } catch (const DxfError& e) {
                ++failures;
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
    }
    // Both outcomes must occur: without reads the edits would be too harsh to get past the first
    // checks, without failures too mild to test the error paths.
    EXPECT_GT(reads, 0);
    EXPECT_GT(failures, 0);
}
