#pragma once
// The checks behind POST /api/task/validate ("校验数据"): they look at a whole
// task's records, so they also catch what a single drawing cannot show, such
// as one drawing number used by two files.

#include <functional>
#include <vector>

#include "common/records.h"

namespace kovela {

struct CheckedRecords {
    std::vector<Record> records;  // copies with the warnings added
    int warnings = 0;             // every warning on the records and their BOM rows
};

// `perRecord` runs first on every record: the single-record checks the parse
// pipeline also applies (missing drawing number, low confidence, ...). Then
// the task-wide ones: part name present, duplicate drawing numbers across
// files, drawing number missing from the file name, quantity x unit weight
// against total weight on BOM rows, BOM rows of low confidence. A warning
// already present is not added twice, so checking again changes nothing.
CheckedRecords checkRecords(std::vector<Record> records,
                            const std::function<void(Record&)>& perRecord = {});

}  // namespace kovela
