// PDF drawings through parseFile: vector pages, a turned page, an image-only
// page read by OCR, templates and their anchors, the sample drawing, broken
// and encrypted files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "record_reading.h"
#include "engine_fixture.h"
#include "pdf/pdf_error.h"
#include "pdf_fixtures.h"
#include "pipeline/parse_file.h"
#include "samples/sample_drawings.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others.
void expectTitle(const Record& r, const TitleValues& t) {
    EXPECT_EQ(field(r, "图号"), t.drawingNumber);
    EXPECT_EQ(field(r, "零件名称"), t.partName);
    EXPECT_EQ(field(r, "材料"), t.material);
    EXPECT_EQ(field(r, "数量"), t.quantity);
    EXPECT_EQ(field(r, "重量"), t.weight);
    EXPECT_EQ(field(r, "版本"), t.version);
}

// The highlight lies on the title block, in points from the top-left corner.
void expectHighlightOnTitleBlock(const Record& r) {
    // An ASSERT here leaves only this helper, before the dereference below; the calling test runs
    // on.
    ASSERT_TRUE(r.highlight.has_value());
    const auto& h = *r.highlight;
    ASSERT_EQ(h.size(), 4u);
    // The four numbers are left, top, right and bottom. Each edge may stray 2 points outside the
    // block, and the bottom is measured over its four rows.
    EXPECT_GE(h[0], kTitleX - 2);
    EXPECT_GE(h[1], kTitleY - 2);
    EXPECT_LE(h[2], kTitleX + kTitleW + 2);
    EXPECT_LE(h[3], kTitleY + 4 * kTitleRowH + 2);
}

// googletest builds a new fixture object for each test, so the tests that reuse a name such as
// a.pdf each construct their own TempDir.
class PdfParse : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file(const std::string& name) const { return dir.path() / name; }
};

TEST_F(PdfParse, VectorPageGivesTitleFieldsAndBomRows) {
    writeFixturePdf(file("a.pdf"), {{PageKind::Vector, sampleTitle("KV-100-01"), sampleBom()}});
    ParseOptions o;
    // Without this flag no list rows are read, and the bom checks below would fail.
    o.enableBom = true;
    auto recs = parseFile(file("a.pdf").string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    EXPECT_EQ(r.status, "success") << r.failReason;
    EXPECT_EQ(r.source, "pdf");
    // The layout name counts pages from 1, while pageIndex counts from 0.
    EXPECT_EQ(r.layout, "第1页");
    EXPECT_EQ(r.pageIndex, 0);
    EXPECT_EQ(r.fileName, "a.pdf");
    expectTitle(r, sampleTitle("KV-100-01"));
    expectHighlightOnTitleBlock(r);

    // The rows are indexed below, so a wrong count must end the test here; the dumped record then
    // shows what was read.
    ASSERT_EQ(r.bom.size(), 3u) << toJson(r).dump();
    EXPECT_EQ(r.bom[0].seq, "1");
    EXPECT_EQ(cell(r.bom[0], "代号"), "KV-100-01-1");
    EXPECT_EQ(cell(r.bom[1], "代号"), "GB/T 5783-M10");
    EXPECT_EQ(cell(r.bom[1], "名称"), "螺栓");
    EXPECT_EQ(cell(r.bom[1], "材料"), "8.8级");
    EXPECT_EQ(cell(r.bom[2], "名称"), "Bracket");
    EXPECT_EQ(cell(r.bom[2], "数量"), "2");
}

TEST_F(PdfParse, EveryPageWithATitleBlockGetsItsRecordAndTurnedPagesReadUpright) {
    writeFixturePdf(file("set.pdf"), {{PageKind::Vector, sampleTitle("KV-1"), {}},
                                      {PageKind::Blank, {}, {}},
                                      {PageKind::Rotated, sampleTitle("KV-3"), sampleBom()}});
    ParseOptions o;
    o.enableBom = true;
    auto recs = parseFile(file("set.pdf").string(), o);
    // The blank middle page gives no record. The second record therefore comes from the third page
    // and keeps that page's own number: pageIndex 2, layout 第3页.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].pageIndex, 0);
    EXPECT_EQ(field(recs[0], "图号"), "KV-1");
    // This page was written without a list, so asking for rows must not make any up from the title
    // block.
    EXPECT_TRUE(recs[0].bom.empty());
    const Record& turned = recs[1];
    EXPECT_EQ(turned.pageIndex, 2);
    EXPECT_EQ(turned.layout, "第3页");
    expectTitle(turned, sampleTitle("KV-3"));
    // The same limits as for an upright page apply, so the highlight has to be given in the
    // coordinates of the page as read, not as stored.
    expectHighlightOnTitleBlock(turned);
    EXPECT_EQ(turned.bom.size(), 3u);
}

TEST_F(PdfParse, PageWithoutTitleBlockStillGivesTheFirstPage) {
    writeFixturePdf(file("blank.pdf"), {{PageKind::Blank, {}, {}}, {PageKind::Blank, {}, {}}});
    auto recs = parseFile(file("blank.pdf").string(), ParseOptions{});
    // Two pages, one record: where no page has a title block, page 0 alone stands for the file,
    // with no fields.
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].pageIndex, 0);
    EXPECT_TRUE(recs[0].fields.empty());
}

// Values in the text layer, labels and list headers only as glyph outlines:
// the labels come from OCR, the values keep the layer's exact spelling.
TEST_F(PdfParse, LabelsDrawnAsOutlinesAreReadByOcrBesideTheTextLayer) {
    writeFixturePdf(file("mixed.pdf"), {{PageKind::OutlinedLabels, sampleTitle("KV-300-09"), sampleBom()}});
    ParseOptions o;
    o.enableBom = true;
    auto recs = parseFile(file("mixed.pdf").string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    // The comparison is exact, so a value taken from OCR with a single character misread would
    // fail here.
    expectTitle(r, sampleTitle("KV-300-09"));
    EXPECT_EQ(r.bom.size(), sampleBom().size()) << toJson(r).dump();
}

TEST_F(PdfParse, TextOnlyInAnImageIsReadByOcr) {
    // Temporary OCR files go under TMPDIR; point it at the test's folder.
    fs::path tmp = file("tmp");
    // The folder must exist beforehand: fs::is_empty and the directory iterator below throw on a
    // missing path.
    fs::create_directories(tmp);
    const char* old = std::getenv("TMPDIR");
    // A copy is needed because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);

    writeFixturePdf(file("scan.pdf"), {{PageKind::ImageText, sampleTitle("KV-300-09"), {}}});
    ParseOptions o;
    o.ocrKeepTemp = false;
    auto recs = parseFile(file("scan.pdf").string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    // The source tells the two ways of reading apart: "pdf" for the text layer, "pdf_ocr" for a
    // page whose text came from its image.
    EXPECT_EQ(r.source, "pdf_ocr");
    EXPECT_EQ(field(r, "图号"), "KV-300-09") << toJson(r).dump();
    EXPECT_EQ(field(r, "材料"), "Q345");
    EXPECT_EQ(field(r, "零件名称"), "支架");
    expectHighlightOnTitleBlock(r);
    EXPECT_TRUE(fs::is_empty(tmp)) << "OCR files must be removed";

    // The same file is parsed again, now keeping its OCR files. The folder was checked to be empty
    // just before, so what is counted below comes from this second run.
    o.ocrKeepTemp = true;
    parseFile(file("scan.pdf").string(), o);
    std::size_t kept = 0;
    // rfind with position 0 is a prefix test. File names count pages from 1, so page_1 is the page
    // with index 0.
    for (const auto& d : fs::recursive_directory_iterator(tmp))
        if (d.path().extension() == ".pgm" && d.path().filename().string().rfind("page_1", 0) == 0) ++kept;
    EXPECT_GE(kept, 1u);

    // Here old serves only as a flag and is not read through. It tells a variable that was unset
    // from one set to an empty string, which saved alone cannot do.
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A bad OCR language is a warning on the page's record, not an exception; with
// nothing read, the page honestly has no title block.
TEST_F(PdfParse, OcrWithMissingLanguageWarnsInsteadOfFailing) {
    writeFixturePdf(file("scan.pdf"), {{PageKind::ImageText, sampleTitle("KV-1"), {}}});
    ParseOptions o;
    o.ocrLang = "../../etc/passwd";
    auto recs = parseFile(file("scan.pdf").string(), o);
    ASSERT_EQ(recs.size(), 1u);
    // The record fails for the missing title block; the OCR trouble shows up only among the
    // warnings.
    EXPECT_EQ(recs[0].status, "failed");
    EXPECT_EQ(recs[0].failReason, "未找到标题栏");
    const auto& w = recs[0].warnings;
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const std::string& s) { return s.rfind("OCR 失败：OCR 语言设置无效", 0) == 0; }))
        << toJson(recs[0]).dump();
}

// A template region around the first row only: the template's fields win
// over the whole title block that automatic recognition would read.
TEST_F(PdfParse, OcrTemplateWinsWithEveryAnchor) {
    writeFixturePdf(file("a.pdf"), {{PageKind::Vector, sampleTitle("KV-7"), {}}});
    const double W = kA3W, H = kA3H;
    // The region stops 3 points short of the first row's lower edge, which keeps the second row's
    // texts out.
    const double x1 = kTitleX - 3, y1 = kTitleY - 3, x2 = kTitleX + kTitleW + 3, y2 = kTitleY + kTitleRowH - 3;
    // Each case describes the same rectangle in another form. Measured from the right and bottom,
    // the edges swap: on a page 1000 wide, 700 to 900 from the left becomes 100 to 300 from the
    // right.
    struct Case {
        const char* anchor;
        std::vector<double> region;
        double pageW, pageH;
    } cases[] = {
        {"lt_pt", {x1, y1, x2, y2}, W, H},
        {"lt_pct", {x1 / W * 100, y1 / H * 100, x2 / W * 100, y2 / H * 100}, W, H},
        {"rb_pt", {W - x2, H - y2, W - x1, H - y1}, W, H},
        {"rb_pct", {(W - x2) / W * 100, (H - y2) / H * 100, (W - x1) / W * 100, (H - y1) / H * 100}, W, H},
        // Page size unknown when picked: percentages were stored as points.
        {"lt_pct", {x1, y1, x2, y2}, 0, 0},
        // Picked on a smaller page: the percentages scale to this one.
        {"lt_pct", {x1 / W * 100, y1 / H * 100, x2 / W * 100, y2 / H * 100}, 842, 595},
    };
    for (const auto& c : cases) {
        ojson cfg;
        cfg["page_index"] = 0;
        cfg["title_region"] = c.region;
        cfg["anchor"] = c.anchor;
        cfg["bom_region"] = nullptr;
        cfg["page_width"] = c.pageW;
        cfg["page_height"] = c.pageH;
        // Only 图号 is mapped, yet 零件名称 is expected too: the map does not limit which fields of the
        // region are read.
        cfg["field_map"] = {{"图号", "图号"}};
        ParseOptions o;
        // The first template is for page index 1, which this one-page file does not have. It must
        // be passed over without stopping the search, so that "tpl" is used.
        o.ocrTemplates = {{"wrong_page", ojson{{"page_index", 1}, {"title_region", {0, 0, W, H}}, {"field_map", ojson::object()}}},
                          {"tpl", cfg}};
        auto recs = parseFile(file("a.pdf").string(), o);
        ASSERT_EQ(recs.size(), 1u);
        const Record& r = recs[0];
        SCOPED_TRACE(std::string(c.anchor) + " " + std::to_string(c.pageW));
        EXPECT_EQ(r.usedTemplate, "tpl");
        EXPECT_EQ(field(r, "图号"), "KV-7");
        EXPECT_EQ(field(r, "零件名称"), "支架");
        EXPECT_EQ(r.field("材料"), nullptr) << "outside the template region";
        ASSERT_TRUE(r.highlight.has_value());
        // The region's top lies 3 points above the title block's, so a tolerance of 0.5 proves
        // that the highlight is the template's region and not the recognized block.
        EXPECT_NEAR((*r.highlight)[1], y1, 0.5);
    }
}

TEST_F(PdfParse, TemplateFromAnotherPageSizeFallsThrough) {
    // Templates picked on an A4 portrait page, where the title block sits in
    // the lower-right corner of 595 × 842; the page read is A3 landscape.
    writeFixturePdf(file("a.pdf"), {{PageKind::Vector, sampleTitle("KV-9"), {}}});
    // Both A4 regions used below are one rectangle: 395 / 595 is 66.4 %, 700 / 842 is 83.1 %, 585
    // / 595 is 98.3 % and 832 / 842 is 98.8 %.
    auto a4 = [](const char* anchor, std::vector<double> region) {
        return ojson{{"page_index", 0},     {"title_region", region}, {"anchor", anchor}, {"bom_region", nullptr},
                     {"page_width", 595},   {"page_height", 842},     {"field_map", {{"图号", "图号"}}}};
    };
    const ojson fitting{{"page_index", 0},
                        {"title_region", {kTitleX - 3, kTitleY - 3, kTitleX + kTitleW + 3, kTitleY + 4 * kTitleRowH + 3}},
                        {"anchor", "lt_pt"},
                        {"page_width", kA3W},
                        {"page_height", kA3H},
                        {"field_map", {{"图号", "图号"}}}};
    struct Case {
        const char* what;
        std::vector<TemplateRef> templates;
        // An empty name means that no template was used and automatic recognition read the page.
        const char* used;
    } cases[] = {
        {"absolute region", {{"a4_pt", a4("lt_pt", {395, 700, 585, 832})}}, ""},
        {"proportional region, page turned", {{"a4_pct", a4("lt_pct", {66.4, 83.1, 98.3, 98.8})}}, ""},
        {"the next template fits", {{"a4_pt", a4("lt_pt", {395, 700, 585, 832})}, {"a3", fitting}}, "a3"},
    };
    for (const auto& c : cases) {
        ParseOptions o;
        o.ocrTemplates = c.templates;
        auto recs = parseFile(file("a.pdf").string(), o);
        ASSERT_EQ(recs.size(), 1u);
        const Record& r = recs[0];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.usedTemplate, c.used);
        // The fields must come out the same whether a later template or automatic recognition
        // supplied them.
        EXPECT_EQ(field(r, "图号"), "KV-9");
        EXPECT_EQ(field(r, "零件名称"), "支架");
        // The prefix "a4_p" matches both a4_pt and a4_pct.
        const bool namesTheTemplate = std::any_of(r.warnings.begin(), r.warnings.end(), [](const std::string& w) {
            return w.find("a4_p") != std::string::npos && w.find("已改用自动识别") != std::string::npos;
        });
        // The warning is expected exactly when no template fits. If a later one does, the earlier
        // miss must not be reported as a switch to automatic recognition.
        EXPECT_EQ(namesTheTemplate, std::string(c.used).empty()) << toJson(r).dump();
    }
}

TEST_F(PdfParse, BomTemplateReadsItsRegion) {
    writeFixturePdf(file("a.pdf"), {{PageKind::Vector, sampleTitle("KV-8"), sampleBom()}});
    ojson cfg;
    cfg["page_index"] = 0;
    // The region ends 2 points above the title block, so none of the block's texts fall into the
    // list.
    cfg["bom_region"] = {kTitleX - 2, kTitleY - 4 * 20 - 2, kTitleX + 400 + 2, kTitleY - 2};
    cfg["anchor"] = "lt_pt";
    // This template covers the list only. List templates travel in pdfBomTemplates, apart from the
    // ocrTemplates that pick the title region.
    cfg["title_region"] = nullptr;
    cfg["page_width"] = kA3W;
    cfg["page_height"] = kA3H;
    cfg["field_map"] = ojson::object();
    ParseOptions o;
    o.enableBom = true;
    o.pdfBomTemplates = {{"bom_tpl", cfg}};
    auto recs = parseFile(file("a.pdf").string(), o);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].usedBomTemplate, "bom_tpl");
    ASSERT_EQ(recs[0].bom.size(), 3u) << toJson(recs[0]).dump();
    EXPECT_EQ(cell(recs[0].bom[1], "代号"), "GB/T 5783-M10");
}

TEST_F(PdfParse, SamplePdfParsesWithItsTemplate) {
    SampleSet s = writeSampleDrawings(dir.path());
    ParseOptions o;
    o.ocrTemplates = {{kSampleOcrTemplateName, s.ocrTemplate}};
    auto recs = parseFile(s.pdf.string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    EXPECT_EQ(r.status, "success");
    EXPECT_EQ(r.usedTemplate, kSampleOcrTemplateName);
    EXPECT_EQ(field(r, "图号"), "KV-2024-002");
    EXPECT_EQ(field(r, "零件名称"), "端盖");
    EXPECT_EQ(field(r, "材料"), "Q235");
    EXPECT_EQ(field(r, "数量"), "1");
    EXPECT_EQ(field(r, "重量"), "1.2");
    EXPECT_EQ(field(r, "版本"), "B");
    // Using an entry of ocrTemplates does not mean that OCR ran: the source stays "pdf" when the
    // region's text comes from the text layer.
    EXPECT_EQ(r.source, "pdf");
}

TEST_F(PdfParse, UnreadableFilesGiveOneFailedRecordWithTheReason) {
    writeFixturePdf(file("plain.pdf"), {{PageKind::Vector, sampleTitle("KV-9"), {}}});
    writeBrokenPdf(file("broken.pdf"));
    // The locked file is made from plain.pdf, which therefore has to be written first.
    writeEncryptedPdf(file("plain.pdf"), file("locked.pdf"));
    {
        // The temporary stream creates the file and closes it at the end of the statement, leaving
        // zero bytes.
        std::ofstream(file("empty.pdf"));
    }
    // missing.pdf is never created. Its reason alone carries the path, after a full-width colon;
    // the other reasons are compared as bare constants.
    struct Case {
        std::string name, reason;
    } cases[] = {
        {"broken.pdf", pdf::kBrokenPdf},
        {"empty.pdf", pdf::kBrokenPdf},
        {"locked.pdf", pdf::kEncryptedPdf},
        {"missing.pdf", std::string(pdf::kMissingPdf) + "：" + file("missing.pdf").string()},
    };
    for (const auto& c : cases) {
        auto recs = parseFile(file(c.name).string(), ParseOptions{});
        ASSERT_EQ(recs.size(), 1u) << c.name;
        EXPECT_EQ(recs[0].status, "failed") << c.name;
        EXPECT_EQ(recs[0].failReason, c.reason) << c.name;
        // file holds the whole path as passed in, even when nothing exists there, whereas fileName
        // is just the last part.
        EXPECT_EQ(recs[0].file, file(c.name).string());
    }
}

}  // namespace
}  // namespace kovela::test
