#include "pipeline/ocr_evidence.h"

#include <algorithm>
#include <optional>

#include "pdf/ocr_repair.h"
#include "recognize/text_utils.h"
#include "labels/value_kinds.h"

namespace kovela::pipeline {

namespace {

// Confidence of the OCR text a value was taken from: the text that equals it,
// else the least sure text that contains it; 1 when no OCR text holds it.
// With the value's box known only the texts in it count: a "20" elsewhere on
// the page (in a date, a list cell) says nothing about this one.
double ocrConfidenceOf(const std::string& value, const Sheet& sheet, const std::optional<Box>& within) {
    const std::string v = recognize::trim(value);
    if (v.empty()) return 1;
    double containing = 2;
    for (const auto& t : sheet.texts) {
        if (t.source != TextSource::Ocr) continue;
        if (within && !within->contains(t.box.cx(), t.box.cy())) continue;
        const std::string text = recognize::trim(t.text);
        if (text == v) return t.confidence;
        if (text.find(v) != std::string::npos || v.find(text) != std::string::npos)
            containing = std::min(containing, t.confidence);
    }
    return containing <= 1 ? containing : 1;
}

double evidenceOf(const std::string& name, const std::string& value, const Sheet& sheet,
                  const labels::SynonymLibrary& synonyms, const std::optional<Box>& within, bool* failedCheck) {
    double c = ocrConfidenceOf(value, sheet, within);
    const bool fits = labels::fitsKind(labels::kindOf(name, synonyms), value);
    if (failedCheck) *failedCheck = !fits;
    return fits ? c : std::min(c, kFailedCheckConfidence);
}

// Where the record says a field's value was read, in the sheet's frame.
std::optional<Box> recordedBoxOf(const Record& record, const std::string& name) {
    for (const auto& [field, b] : record.fieldBoxes)
        if (field == name && b.size() == 4) return Box{b[0], b[1], b[2], b[3]};
    return std::nullopt;
}

}  // namespace

void weighOcrEvidence(Record& record, const Sheet& sheet, const labels::SynonymLibrary& synonyms) {
    for (const auto& name : standardFields()) {
        const std::string* value = record.field(name);
        if (!value || recognize::trim(*value).empty()) continue;
        bool failed = false;
        const std::optional<Box> within = recordedBoxOf(record, name);
        const double evidence = evidenceOf(name, *value, sheet, synonyms, within, &failed);
        if (failed && labels::kindOf(name, synonyms) == labels::ValueKind::Revision) {
            // Weighed as read: the repair makes the shape right, not the read surer.
            const std::string repaired = pdf::repairRevision(*value);
            if (labels::fitsKind(labels::ValueKind::Revision, repaired)) {
                record.confidence = std::min(record.confidence, ocrConfidenceOf(*value, sheet, within));
                record.setField(name, repaired);
                continue;
            }
        }
        record.confidence = std::min(record.confidence, evidence);
        if (failed) record.warnings.push_back("OCR 结果待核对：" + name + "「" + *value + "」");
    }
    for (auto& row : record.bom) {
        for (const auto& [column, value] : row.extra) {
            if (recognize::trim(value).empty()) continue;
            row.confidence = std::min(row.confidence, evidenceOf(column, value, sheet, synonyms, std::nullopt, nullptr));
        }
    }
}

}  // namespace kovela::pipeline
