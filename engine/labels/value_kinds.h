#pragma once
// What a value of a field may look like. OCR turns "2" into "Z" and "C" into
// "("; a value that does not have its field's shape is kept (the user sees
// it) but cannot be trusted.

#include <string>
#include <string_view>

#include "labels/synonyms.h"

namespace kovela::labels {

enum class ValueKind { Free, DrawingNumber, Quantity, Weight, Revision };

// The kind of a field or BOM column, by the field its name stands for
// ("代号" and "PART NO" are drawing numbers, "单重" a weight).
ValueKind kindOf(const std::string& fieldOrColumn, const SynonymLibrary& synonyms);

// True when the value has the shape of its kind; Free values always do.
bool fitsKind(ValueKind kind, const std::string& value);

// True when the value can be what the title-block field holds: a drawing
// number holds letters or digits, a quantity is a count, a weight a number
// with an optional unit, a revision a short mark. Fields without a known kind
// (名称, 材料, the extra labels) accept any text that is no label word.
bool valueFitsField(const std::string& field, std::string_view value);

}  // namespace kovela::labels
