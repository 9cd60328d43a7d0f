#pragma once
// What a value of a field may look like. OCR turns "2" into "Z" and "C" into
// "("; a value that does not have its field's shape is kept (the user sees
// it) but cannot be trusted.

#include <string>

#include "recognize/synonyms.h"

namespace kovela::recognize {

enum class ValueKind { Free, DrawingNumber, Quantity, Weight, Revision };

// The kind of a field or BOM column, by the field its name stands for
// ("代号" and "PART NO" are drawing numbers, "单重" a weight).
ValueKind kindOf(const std::string& fieldOrColumn, const SynonymLibrary& synonyms);

// True when the value has the shape of its kind; Free values always do.
bool fitsKind(ValueKind kind, const std::string& value);

}  // namespace kovela::recognize
