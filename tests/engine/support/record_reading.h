#pragma once
// Reading a record's values in assertions: a missing field or column reads as
// "<missing>", so it never compares equal to an expected empty value.

#include <string>

#include "common/records.h"

namespace kovela::test {

inline std::string field(const Record& r, const std::string& name) {
    const std::string* v = r.field(name);
    return v ? *v : std::string("<missing>");
}

inline std::string cell(const BomRow& row, const std::string& column) {
    for (const auto& [k, v] : row.extra)
        if (k == column) return v;
    return "<missing>";
}

}  // namespace kovela::test
