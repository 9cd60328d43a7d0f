#pragma once
// How sure each title-block value is, from what recognition saw while finding
// it: a value without the shape of its field, a label read as a value, an OCR
// reading the recogniser itself doubted, a labelled cell left empty. Every
// doubt names its field in the record's warnings and holds the record's
// confidence under the low line: a record is only as sure as its weakest
// field, and a wrong field must not pass as a quiet success.

#include <string>
#include <vector>

#include "common/records.h"
#include "common/text_model.h"
#include "labels/synonyms.h"
#include "recognize/title_block.h"

namespace kovela::recognize {

struct FieldDoubt {
    std::string field;
    std::string warning;  // names the field
    double confidence;    // what the field leaves of the record's, under the low line
};

// The doubts about the block's standard fields, in the order of the fields.
std::vector<FieldDoubt> fieldDoubts(const TitleBlock& title, const Sheet& sheet,
                                    const labels::SynonymLibrary& synonyms);

// Adds each doubt's warning to the record and holds its confidence at the
// doubtful field's.
void weighFields(const TitleBlock& title, const Sheet& sheet, const labels::SynonymLibrary& synonyms, Record& record);

}  // namespace kovela::recognize
