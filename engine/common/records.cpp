/*
 * Converts result records to ordered JSON and back, and holds the small helpers that look up or
 * set a record's fields. On the way out the keys are written in a fixed order, with bom rows
 * converted one by one. On the way in, shared readers fetch each value by key and treat a missing
 * key and a null alike, as the default. Text is read tolerantly, while a wrong container or a
 * non-number where a number belongs throws and abandons the whole record; field_boxes is the
 * exception.
 */
#include "records.h"

#include <filesystem>
#include <stdexcept>

namespace kovela {

// Linear search, so the first entry wins if a name occurs twice. Null means absent, which differs
// from present but empty. The pointer aims into fields and dangles once an append in setField
// reallocates the vector.
const std::string* Record::field(const std::string& name) const {
    for (const auto& [k, v] : fields)
        if (k == name) return &v;
    return nullptr;
}

// Overwrites in place so that a known field keeps its position; only a new name is appended.
void Record::setField(const std::string& name, const std::string& value) {
    for (auto& [k, v] : fields)
        if (k == name) { v = value; return; }
    fields.emplace_back(name, value);
}

const std::vector<std::string>& standardFields() {
    static const std::vector<std::string> names{"图号", "零件名称", "材料", "数量", "版本", "重量"};
    return names;
}

static ojson fieldListJson(const FieldList& list) {
    // Starting from object() makes an empty list {} instead of null. A repeated name keeps its
    // first place and takes the last value: A=1, B=2, A=3 becomes A=3, B=2.
    ojson o = ojson::object();
    for (const auto& [k, v] : list) o[k] = v;
    return o;
}

ojson toJson(const BomRow& row) {
    ojson o;
    o["seq"] = row.seq;
    o["extra"] = fieldListJson(row.extra);
    o["confidence"] = row.confidence;
    o["warnings"] = row.warnings;
    return o;
}

ojson toJson(const Record& r) {
    ojson o;
    o["file"] = r.file;
    o["file_name"] = r.fileName;
    o["layout"] = r.layout;
    o["fields"] = fieldListJson(r.fields);
    o["confidence"] = r.confidence;
    o["status"] = r.status;
    o["warnings"] = r.warnings;
    // Made an array up front, so a record without rows sends [] and not null.
    ojson bom = ojson::array();
    for (const auto& b : r.bom) bom.push_back(toJson(b));
    o["bom"] = std::move(bom);
    // Both arms must be ojson for the conditional to have one type. An unset highlight goes out as
    // an explicit null, which recordFromJson reads back as unset.
    o["highlight"] = r.highlight ? ojson(*r.highlight) : ojson(nullptr);
    o["source"] = r.source;
    o["page_index"] = r.pageIndex;
    o["used_template"] = r.usedTemplate;
    o["used_bom_template"] = r.usedBomTemplate;
    o["fail_reason"] = r.failReason;
    o["elapsed_sec"] = r.elapsedSec;
    o["parsed_at"] = r.parsedAt;
    if (!r.fieldBoxes.empty()) {
        ojson boxes = ojson::object();
        for (const auto& [k, b] : r.fieldBoxes) boxes[k] = b;
        o["field_boxes"] = std::move(boxes);
    }
    if (!r.originalFile.empty()) o["original_file"] = r.originalFile;
    if (!r.dwgReader.empty()) o["dwg_reader"] = r.dwgReader;
    return o;
}

namespace {

// A value of another type is kept as its JSON text, so a seq of 12 arrives as "12" and true as
// "true".
std::string text(const ojson& j, const char* key, const std::string& def = {}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// Stricter than text(): the string "0.9" throws, since only real JSON numbers are taken.
double number(const ojson& j, const char* key, double def = 0) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (!it->is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
    return it->get<double>();
}

FieldList fieldList(const ojson& j, const char* key) {
    FieldList out;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_object()) throw std::invalid_argument(std::string(key) + " must be an object");
    // ojson iterates in insertion order, so the column order survives the round trip.
    for (auto f = it->begin(); f != it->end(); ++f)
        out.emplace_back(f.key(), f->is_string() ? f->get<std::string>() : f->dump());
    return out;
}

std::vector<std::string> textList(const ojson& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_array()) throw std::invalid_argument(std::string(key) + " must be an array");
    for (const auto& e : *it) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
    return out;
}

}  // namespace

BomRow bomRowFromJson(const ojson& j) {
    if (!j.is_object()) throw std::invalid_argument("bom row must be an object");
    BomRow b;
    b.seq = text(j, "seq");
    b.extra = fieldList(j, "extra");
    b.confidence = number(j, "confidence");
    b.warnings = textList(j, "warnings");
    return b;
}

Record recordFromJson(const ojson& j) {
    if (!j.is_object()) throw std::invalid_argument("record must be an object");
    Record r;
    r.file = text(j, "file");
    r.fileName = text(j, "file_name");
    r.layout = text(j, "layout");
    r.fields = fieldList(j, "fields");
    r.confidence = number(j, "confidence");
    r.status = text(j, "status", "success");
    r.warnings = textList(j, "warnings");
    if (auto it = j.find("bom"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw std::invalid_argument("bom must be an array");
        // An exception from one bad row also ends recordFromJson, so the caller gets no partial
        // record.
        for (const auto& e : *it) r.bom.push_back(bomRowFromJson(e));
    }
    if (auto it = j.find("highlight"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw std::invalid_argument("highlight must be an array");
        std::vector<double> h;
        for (const auto& e : *it) {
            if (!e.is_number()) throw std::invalid_argument("highlight must hold numbers");
            h.push_back(e.get<double>());
        }
        r.highlight = std::move(h);
    }
    r.source = text(j, "source", "cad");
    // The cast drops a fraction: 2.7 becomes page 2.
    r.pageIndex = static_cast<int>(number(j, "page_index"));
    r.usedTemplate = text(j, "used_template");
    r.usedBomTemplate = text(j, "used_bom_template");
    r.failReason = text(j, "fail_reason");
    r.elapsedSec = number(j, "elapsed_sec");
    r.parsedAt = number(j, "parsed_at");
    r.originalFile = text(j, "original_file");
    r.dwgReader = text(j, "dwg_reader");
    // Only ever written by the engine: a malformed entry is skipped, not fatal.
    if (auto it = j.find("field_boxes"); it != j.end() && it->is_object()) {
        for (auto f = it->begin(); f != it->end(); ++f) {
            if (!f->is_array() || f->size() != 4) continue;
            std::vector<double> b;
            for (const auto& e : *f)
                if (e.is_number()) b.push_back(e.get<double>());
            // Counted again because non-numbers were passed over: [1, 2, "x", 4] has four elements
            // but yields three values, so it is dropped.
            if (b.size() == 4) r.fieldBoxes.emplace_back(f.key(), std::move(b));
        }
    }
    return r;
}

// What is not set here keeps the defaults of Record; the status has to be replaced because it
// starts as "success".
Record failedRecord(const std::string& path, const std::string& reason) {
    Record r;
    r.file = path;
    r.fileName = std::filesystem::path(path).filename().string();
    r.status = "failed";
    r.failReason = reason;
    return r;
}

}  // namespace kovela
