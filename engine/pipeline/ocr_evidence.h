#pragma once
// The confidence of a record read by OCR follows the evidence: how sure
// tesseract was of the words a value came from, and whether the value has
// the shape of its field (a quantity is a number, a drawing number holds
// digits). A value that fails its check is kept but marked low.

#include "common/records.h"
#include "common/text_model.h"
#include "labels/synonyms.h"

namespace kovela::pipeline {

// Confidence of a value that fails its kind check.
inline constexpr double kFailedCheckConfidence = 0.5;

// Lowers record.confidence and the BOM rows' confidences to the OCR evidence
// of their values; adds a warning per title-block value that fails its check.
// A revision that fails only for a look-alike of a one ("Al") is repaired.
void weighOcrEvidence(Record& record, const Sheet& sheet, const labels::SynonymLibrary& synonyms);

}  // namespace kovela::pipeline
