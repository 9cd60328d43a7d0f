#pragma once
// Result records as the engine hands them to the client and to the writers.
// The JSON shape is the wire contract: keys and their order are fixed.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovela {

using ojson = nlohmann::ordered_json;

// Ordered string map: keeps the order in which values were found.
using FieldList = std::vector<std::pair<std::string, std::string>>;

struct BomRow {
    std::string seq;
    FieldList extra;               // cells by column name, in column order
    double confidence = 0;
    std::vector<std::string> warnings;
};

struct Record {
    std::string file;              // full path of the source drawing
    std::string fileName;
    std::string layout;
    FieldList fields;              // title-block fields, standard names first
    double confidence = 0;
    std::string status = "success";  // success | failed | converted | cached
    std::vector<std::string> warnings;
    std::vector<BomRow> bom;
    std::optional<std::vector<double>> highlight;  // x1, y1, x2, y2
    std::string source = "cad";    // cad | pdf_ocr | pdf
    int pageIndex = 0;
    std::string usedTemplate;
    std::string usedBomTemplate;
    std::string failReason;
    double elapsedSec = 0;
    double parsedAt = 0;           // seconds since the epoch
    // Where each title-block value was read (x1, y1, x2, y2 in the frame of
    // highlight), by field name; sent as "field_boxes", read leniently.
    std::vector<std::pair<std::string, std::vector<double>>> fieldBoxes;
    // The path the task was given when after-task actions renamed or moved the
    // source since (file is where it is now); sent as "original_file" only then.
    std::string originalFile;
    // A DWG's reader: "oda" (the ODA converter) or "builtin" (the engine's own
    // reader); empty for other files. Sent as "dwg_reader" only when set.
    std::string dwgReader;

    const std::string* field(const std::string& name) const;
    void setField(const std::string& name, const std::string& value);
};

ojson toJson(const BomRow& row);
ojson toJson(const Record& rec);
BomRow bomRowFromJson(const ojson& j);      // throws std::invalid_argument on wrong types
Record recordFromJson(const ojson& j);      // throws std::invalid_argument on wrong types

// The six standard title-block fields, in the order the result table shows them.
const std::vector<std::string>& standardFields();

// A failed record for one file, with a reason a user can act on.
Record failedRecord(const std::string& path, const std::string& reason);

}  // namespace kovela
