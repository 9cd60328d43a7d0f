#pragma once
// A record's field as the writers put it in a cell: its value, or nothing.

#include <string>

#include "common/records.h"

namespace kovela {

inline std::string fieldText(const Record& r, const std::string& name) {
    const std::string* v = r.field(name);
    return v ? *v : std::string();
}

}  // namespace kovela
