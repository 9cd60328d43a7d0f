#pragma once
// Labels in OCR'd cell texts, put back to the words the synonym library knows.

#include <string>

#include "recognize/synonyms.h"
#include "recognize/tolerant_labels.h"

namespace kovela::pdf {

// A misread label becomes the label ("效量" → "数量"); in "label：value" only
// the label part, and a comma or semicolon after a label is read as the colon
// it was ("图号，KV-8916" → "图号：KV-8916"). A letter-spaced label takes the
// library's spelling ("P A R T N A M E" → "PART NAME"). Other texts are kept
// as read.
std::string snapLabel(const std::string& text, double confidence, const recognize::SynonymLibrary& synonyms,
                      const recognize::TolerantLabels& tolerant);

}  // namespace kovela::pdf
