// The task-wide checks of "校验数据".

#include <gtest/gtest.h>

#include "tasks/record_checks.h"

namespace kovela {
namespace {

// An empty number or name leaves the field unset, which is how a test makes a record that lacks
// it.
Record record(const std::string& file, const std::string& number, const std::string& name = "零件") {
    Record r;
    r.file = "/d/" + file;
    r.fileName = file;
    r.confidence = 0.9;
    if (!number.empty()) r.setField("图号", number);
    if (!name.empty()) r.setField("零件名称", name);
    return r;
}

// Amounts are passed as text, so cases can include units, words and blanks.
BomRow row(const std::string& qty, const std::string& unit, const std::string& total) {
    BomRow b;
    b.seq = "1";
    b.confidence = 0.9;
    b.extra = {{"名称", "螺栓"}, {"数量", qty}, {"单重", unit}, {"总重", total}};
    return b;
}

// Matching a part of the text keeps the tests independent of the full wording of a warning.
bool has(const std::vector<std::string>& warnings, const std::string& part) {
    for (const auto& w : warnings)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

TEST(RecordChecks, DrawingNumbersAreComparedAcrossFilesAndAgainstFileNames) {
    std::vector<Record> in = {
        record("KV-001.dxf", "KV-001"),
        record("kv_001 copy.dxf", "kv 001"),   // same number written differently
        record("KV-002.dxf", "KV-002"),
        record("assembly.dxf", "KV-003"),
        record("untitled.dxf", "", ""),
    };
    // Shares its number with the first record, but its failed status must keep it out of the
    // comparison.
    Record failed = record("KV-001-old.dxf", "KV-001");
    failed.status = "failed";
    in.push_back(failed);

    CheckedRecords out = checkRecords(in);
    ASSERT_EQ(out.records.size(), 6u);
    EXPECT_TRUE(has(out.records[0].warnings, "图号重复"));
    EXPECT_TRUE(has(out.records[0].warnings, "kv_001 copy.dxf"));
    EXPECT_TRUE(has(out.records[1].warnings, "图号重复"));
    // Case, separators and the extra "copy" in the file name do not count as a mismatch: "kv 001"
    // still agrees with "kv_001 copy".
    EXPECT_FALSE(has(out.records[1].warnings, "图号与文件名不一致"));
    EXPECT_TRUE(out.records[2].warnings.empty());
    // The number KV-003 appears nowhere in "assembly", so this file is flagged although the number
    // is unique.
    EXPECT_TRUE(has(out.records[3].warnings, "图号与文件名不一致"));
    EXPECT_TRUE(has(out.records[4].warnings, "缺少零件名称"));
    EXPECT_TRUE(out.records[5].warnings.empty());  // failed records say why through fail_reason

    int total = 0;
    for (const auto& r : out.records) total += static_cast<int>(r.warnings.size());
    EXPECT_EQ(out.warnings, total);
    // The input here already carries its warnings, so an equal total shows that a second pass does
    // not duplicate them.
    EXPECT_EQ(checkRecords(out.records).warnings, total);  // checking again adds nothing
}

TEST(RecordChecks, BomWeightsMustAgreeWithinRounding) {
    struct Case {
        const char *qty, *unit, *total;
        bool warned;
    };
    // The one warned case is 2 × 1.5 = 3 against a stated 3.5; 4 × 0.015 matches 0.06 exactly.
    const Case cases[] = {
        {"4", "0.015", "0.06", false},
        {"3", "0.333", "1.0", false},     // 0.999 rounds to 1.0
        {"2", "1.5", "3.5", true},
        {"2", "1.5kg", "3kg", false},     // units after the number
        {"二", "1.5", "3", false},         // not a number: nothing to compare
        {"2", "", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " x " + c.unit + " = " + c.total);
        Record r = record("KV-9.dxf", "KV-9");
        r.bom.push_back(row(c.qty, c.unit, c.total));
        CheckedRecords out = checkRecords({r});
        // The mismatch is reported on the BOM row itself, not on the record that holds it.
        EXPECT_EQ(has(out.records[0].bom[0].warnings, "数量×单重与总重不符"), c.warned);
    }
}

TEST(RecordChecks, PerRecordChecksRunFirst) {
    int calls = 0;
    // Both numbers match their file names and differ from each other, so the built-in checks have
    // nothing to add.
    CheckedRecords out = checkRecords({record("a.dxf", "a"), record("b.dxf", "b")}, [&](Record& r) {
        ++calls;
        r.warnings.push_back("from pipeline");
    });
    EXPECT_EQ(calls, 2);
    // The total of 2 therefore consists of the callback's warnings, which shows they are in place
    // before counting.
    EXPECT_EQ(out.warnings, 2);
}

}  // namespace
}  // namespace kovela
