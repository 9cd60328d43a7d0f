#include "pipeline/ocr_evidence.h"

#include <algorithm>

#include "pdf/ocr_repair.h"
#include "recognize/text_utils.h"
#include "labels/value_kinds.h"

namespace kovela::pipeline {

namespace {

// Confidence of the OCR text a value was taken from: the text that equals it,
// else the least sure text that contains it; 1 when no OCR text holds it.
double ocrConfidenceOf(const std::string& value, const Sheet& sheet) {
    const std::string v = recognize::trim(value);
    if (v.empty()) return 1;
    double containing = 2;
    for (const auto& t : sheet.texts) {
        if (t.source != TextSource::Ocr) continue;
        const std::string text = recognize::trim(t.text);
        if (text == v) return t.confidence;
        if (text.find(v) != std::string::npos || v.find(text) != std::string::npos)
            containing = std::min(containing, t.confidence);
    }
    return containing <= 1 ? containing : 1;
}

double evidenceOf(const std::string& name, const std::string& value, const Sheet& sheet,
                  const labels::SynonymLibrary& synonyms, bool* failedCheck) {
    double c = ocrConfidenceOf(value, sheet);
    const bool fits = labels::fitsKind(labels::kindOf(name, synonyms), value);
    if (failedCheck) *failedCheck = !fits;
    return fits ? c : std::min(c, kFailedCheckConfidence);
}

}  // namespace

void weighOcrEvidence(Record& record, const Sheet& sheet, const labels::SynonymLibrary& synonyms) {
    for (const auto& name : standardFields()) {
        const std::string* value = record.field(name);
        if (!value || recognize::trim(*value).empty()) continue;
        bool failed = false;
        const double evidence = evidenceOf(name, *value, sheet, synonyms, &failed);
        if (failed && labels::kindOf(name, synonyms) == labels::ValueKind::Revision) {
            // Weighed as read: the repair makes the shape right, not the read surer.
            const std::string repaired = pdf::repairRevision(*value);
            if (labels::fitsKind(labels::ValueKind::Revision, repaired)) {
                record.confidence = std::min(record.confidence, ocrConfidenceOf(*value, sheet));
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
            row.confidence = std::min(row.confidence, evidenceOf(column, value, sheet, synonyms, nullptr));
        }
    }
}

}  // namespace kovela::pipeline
