#pragma once
// Records that exercise what writers get wrong: Chinese text, commas, quotes
// and line breaks in values, Φ, extra fields in different orders, BOM rows with
// different columns, and every status.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"

namespace kovela::test {

inline std::vector<Record> sampleRecords() {
    std::vector<Record> out;

    Record a;
    a.file = "/data/图纸/轴承座.dxf";
    a.fileName = "轴承座.dxf";
    a.layout = "Model";
    a.fields = {{"图号", "KV-001"}, {"零件名称", "轴承座, \"大\""}, {"材料", "HT200"}, {"数量", "2"},
                {"版本", "A"}, {"重量", "3.5kg"}, {"客户", "甲方\n第二行"}};
    a.confidence = 0.594;
    a.elapsedSec = 75;
    a.parsedAt = 1709802302.4;
    BomRow b1;
    b1.seq = "1";
    // Recognised rows carry their sequence cell among the cells too.
    b1.extra = {{"序号", "1"}, {"零件编号", "KV-001-1"}, {"名称", "轴"}, {"规格", "Φ20"}};
    b1.confidence = 0.9;
    BomRow b2;
    b2.seq = "2";
    b2.extra = {{"序号", "2"}, {"名称", "端盖"}, {"规格", "Φ35,H7"}};
    b2.confidence = 0.4;
    b2.warnings = {"数量缺失"};
    a.bom = {b1, b2};
    out.push_back(a);

    Record b;
    b.file = "/data/图纸/b.dxf";
    b.fileName = "b.dxf";
    b.layout = "布局1";
    b.fields = {{"客户", "乙方"}, {"图号", "KV-002"}, {"日期", "2024-01-01"}};
    b.confidence = 0.6;
    b.status = "converted";
    b.usedTemplate = "样例模板";
    b.usedBomTemplate = "BOM模板";
    BomRow b3;
    b3.extra = {{"序号", "1"}, {"名称", "垫圈"}, {"数量", "4"}};  // no seq: the cell stands in
    b3.confidence = 1;
    b.bom = {b3};
    out.push_back(b);

    Record c = failedRecord("/data/缺失.pdf", "文件不存在或无法读取");
    c.warnings = {"跳过"};
    out.push_back(c);

    Record d;
    d.file = "/data/c.dxf";
    d.fileName = "c.dxf";
    d.status = "cached";
    d.failReason = "not shown unless failed";
    d.highlight = std::vector<double>{1, 2, 3.5, 4};
    d.source = "pdf_ocr";
    d.pageIndex = 3;
    d.fields = {{"图号", "'); DROP TABLE records; --"}};
    out.push_back(d);

    Record e;
    e.file = "/data/e.dxf";
    e.fileName = "e.dxf";
    e.status = "queued";
    e.fields = {{"图号", "=1+2"}};
    out.push_back(e);
    return out;
}

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kovela-test-XXXXXX").string();
        m_path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace kovela::test
