// Record warnings: missing drawing number, quantity not a number, low confidence.

#include <gtest/gtest.h>

#include "recognize/validation.h"

using namespace kovela;

// Feeds hand-built records straight to the warning rules, with no drawing or recognizer involved.
// The first test compares whole warning lists, order included; the second runs validateRecord
// twice on one record, then once on a failed one.
TEST(Validation, WarningsByValue) {
    struct Case {
        FieldList fields;
        // 0.6 must pass without a warning while 0.59 brings one.
        double confidence;
        std::vector<std::string> warnings;
    } cases[] = {
        {{{"图号", "A-1"}, {"数量", "2"}}, 0.9, {}},
        {{{"图号", "A-1"}, {"数量", "1,5"}}, 0.6, {}},
        {{}, 0.9, {"缺少图号"}},
        {{{"图号", "  "}}, 0.9, {"缺少图号"}},
        {{{"图号", "A-1"}, {"数量", "两件"}}, 0.9, {"数量不是数字"}},
        {{{"图号", "A-1"}, {"数量", ""}}, 0.9, {}},
        {{{"图号", "A-1"}}, 0.59, {"置信度低"}},
        {{{"数量", "x"}}, 0, {"缺少图号", "数量不是数字", "置信度低"}},
    };
    for (const auto& c : cases) {
        Record r;
        r.fields = c.fields;
        r.confidence = c.confidence;
        EXPECT_EQ(recognize::validationWarnings(r), c.warnings) << toJson(r).dump();
    }
}

TEST(Validation, AddsOnceKeepsOthersAndChecksBomRows) {
    Record r;
    r.confidence = 0.9;
    r.warnings = {"读取时跳过了缺失的块"};
    BomRow good{"1", {{"序号", "1"}, {"数量", "3"}}, 0.85, {}};
    // The quantity sits under "QTY" here, so the row check has to find it by that name too, and
    // two passes must still leave one warning.
    BomRow bad{"2", {{"序号", "2"}, {"QTY", "若干"}}, 0.85, {}};
    r.bom = {good, bad};
    recognize::validateRecord(r);
    recognize::validateRecord(r);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"读取时跳过了缺失的块", "缺少图号"}));
    EXPECT_TRUE(r.bom[0].warnings.empty());
    EXPECT_EQ(r.bom[1].warnings, std::vector<std::string>{"数量不是数字"});

    // A failed record must gain no warnings at all, not even the one for a missing drawing number.
    Record failed = failedRecord("/x/a.dxf", "DXF 文件已截断或损坏");
    recognize::validateRecord(failed);
    EXPECT_TRUE(failed.warnings.empty());
}
