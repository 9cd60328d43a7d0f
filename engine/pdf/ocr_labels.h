#pragma once
// Labels in OCR'd cell texts, put back to the words the synonym library knows.

#include <optional>
#include <string>

#include "labels/synonyms.h"
#include "labels/tolerant_labels.h"

namespace kovela::pdf {

// A misread label becomes the label ("效量" → "数量"); in "label：value" only
// the label part, and a comma or semicolon after a label is read as the colon
// it was ("图号，KV-8916" → "图号：KV-8916"). A letter-spaced label takes the
// library's spelling ("P A R T N A M E" → "PART NAME"). Other texts are kept
// as read.
std::string snapLabel(const std::string& text, double confidence, const labels::SynonymLibrary& synonyms,
                      const labels::TolerantLabels& tolerant);

// A Chinese label the Latin model took for a few Latin letters ("重量：0.05"
// read as "Be : 0.05", "B e: 0.45 kg"): "head：value" whose head is one to
// three Latin letters and no label, even by the tolerant match.
bool latinGuessedLabel(const std::string& text, double confidence, const labels::SynonymLibrary& synonyms,
                       const labels::TolerantLabels& tolerant);

// `first` with its head replaced by the label that `again`, the same line
// read by the Chinese model alone, starts with ("量: 0.45kg" gives nothing,
// "重 量:0.45" gives "重量:" + first's value); nothing when `again` starts with
// no label or has no colon. The value stays as first read: the Latin model
// reads codes and numbers better.
std::optional<std::string> relabelled(const std::string& first, const std::string& again, double confidence,
                                      const labels::SynonymLibrary& synonyms,
                                      const labels::TolerantLabels& tolerant);

}  // namespace kovela::pdf
