#pragma once
// A parse service for task tests that need tasks to run, not drawings to be
// read: one record per file, carrying only its path.
#include <string>
#include <vector>

#include "common/records.h"
#include "tasks/task_manager.h"

namespace kovela::test {

inline std::vector<Record> oneRecordPerFile(const std::string& path, const ParseOptions&) {
    Record r;
    r.file = path;
    return {r};
}

}  // namespace kovela::test
