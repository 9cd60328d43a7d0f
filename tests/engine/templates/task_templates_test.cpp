// The templates a task names, looked up before it starts: missing and broken
// ones are skipped with a warning, the others still apply.

#include <gtest/gtest.h>

#include <fstream>

#include "templates/task_templates.h"
#include "../export/sample_records.h"

namespace kovela {
namespace {

using test::TempDir;

// Keeps the order and any repeats, so comparing the result also checks both.
std::vector<std::string> selectedNames(const std::vector<TemplateRef>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs) out.push_back(r.name);
    return out;
}

TEST(TaskTemplates, EachKindIntoItsListSkippingMissingAndBrokenOnes) {
    TempDir dir;
    TemplateStore store(dir.path() / "templates");
    store.save("title_bar", "标题A", {{"mode", "region_text"}});
    store.save("title_bar", "标题B", {{"mode", "attribute_block"}});
    store.save("dxf_bom", "明细", {{"mode", "table"}});
    store.save("bom", "扫描明细", {{"mode", "table"}});
    store.save("ocr", "识别", {{"mode", "region_text"}});
    store.save("synonym", "同义", {{"图号", {"DWG NO"}}});
    // Written directly, since save takes JSON that is already parsed. An ofstream creates no
    // folders; title_bar exists because of the saves above.
    std::ofstream(dir.path() / "templates/title_bar/坏文件.json") << "{not json";

    ParseOptions options;
    options.titleTemplates.push_back({"标题B", ojson::object()});  // already there: counts once
    // The lists are title block, DXF BOM, PDF BOM and OCR, in that order. Of the five title names
    // only 标题A is added: one is missing, 标题B is already in the options, the second 标题A is a repeat
    // and the last does not parse.
    const TemplateSelection selection{{"标题A", "已删除", "标题B", "标题A", "坏文件"}, {"明细"}, {"扫描明细"}, {"识别"}};
    const std::vector<std::string> warnings = resolveTaskTemplates(store, selection, options);

    // Names are appended after what the options already hold, so 标题B stays first although the
    // selection names it after 标题A.
    EXPECT_EQ(selectedNames(options.titleTemplates), (std::vector<std::string>{"标题B", "标题A"}));
    EXPECT_EQ(options.titleTemplates[1].config["mode"], "region_text");
    EXPECT_EQ(selectedNames(options.dxfBomTemplates), std::vector<std::string>{"明细"});
    EXPECT_EQ(selectedNames(options.pdfBomTemplates), std::vector<std::string>{"扫描明细"});
    EXPECT_EQ(selectedNames(options.ocrTemplates), std::vector<std::string>{"识别"});
    // Synonyms are not chosen by name: the selection has no list for them, and the options take
    // the store's merged table.
    EXPECT_EQ(options.synonyms, store.synonyms());
    // Two warnings for five names, in selection order. Repeats are dropped without one.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "模板不存在，已忽略：已删除");
    // Only the start is compared; the reason inside the brackets is left open.
    EXPECT_EQ(warnings[1].rfind("模板无法使用，已忽略：坏文件（", 0), 0u) << warnings[1];
}

TEST(TaskTemplates, KindsAreNotMixed) {
    TempDir dir;
    TemplateStore store(dir.path() / "templates");
    store.save("dxf_bom", "只在DXF明细", {{"mode", "table"}});
    ParseOptions options;
    // The name exists as a DXF BOM template only and is asked for as a title and as a PDF BOM
    // template. Each list is looked up and warned about separately, so the same text comes twice.
    const auto warnings = resolveTaskTemplates(store, TemplateSelection{{"只在DXF明细"}, {}, {"只在DXF明细"}, {}}, options);
    EXPECT_TRUE(options.titleTemplates.empty());
    EXPECT_TRUE(options.pdfBomTemplates.empty());
    EXPECT_EQ(warnings, (std::vector<std::string>{"模板不存在，已忽略：只在DXF明细", "模板不存在，已忽略：只在DXF明细"}));
}

}  // namespace
}  // namespace kovela
