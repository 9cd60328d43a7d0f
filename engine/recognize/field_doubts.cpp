#include "recognize/field_doubts.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "labels/label_words.h"
#include "labels/value_kinds.h"
#include "recognize/confidence.h"
#include "recognize/sheet_frames.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// What a doubtful field leaves of the record's confidence: under the low line.
constexpr double kDoubtfulConfidence = kLowConfidence - 0.1;
// An OCR reading whose least sure character is below this is doubted.
constexpr double kSureOcrReading = 0.6;

// Words split at blanks and colons: "Title:supplementary" is two.
std::vector<std::string> wordsOf(const std::string& text) {
    std::string spaced = foldWidth(text);
    std::replace(spaced.begin(), spaced.end(), ':', ' ');
    return splitBlanks(spaced);
}

// The texts the value was read from: those in its box that are part of it,
// hold it, or share a word with it (a label and the value's first words read
// as one line, the rest wrapped into the next).
std::vector<std::size_t> valueTextsOf(const FieldHit& h, const Sheet& sheet) {
    std::vector<std::size_t> out;
    const Box& b = h.valueBox;
    if (b.width() <= 0 && b.height() <= 0) return out;
    const std::vector<std::string> words = wordsOf(h.value);
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const Box t = boxOf(sheet.texts[i]);
        const std::string text = trim(sheet.texts[i].text);
        if (text.empty() || !b.contains(t.cx(), t.cy())) continue;
        bool part = h.value.find(text) != std::string::npos || text.find(trim(h.value)) != std::string::npos;
        for (const auto& w : wordsOf(text))
            part = part || std::find(words.begin(), words.end(), w) != words.end();
        if (part) out.push_back(i);
    }
    return out;
}

// The least sure OCR reading among the value's texts; 1 when none was OCR'd.
double ocrSurenessOf(const std::vector<std::size_t>& texts, const Sheet& sheet) {
    double least = 1;
    for (auto i : texts)
        if (sheet.texts[i].source == TextSource::Ocr) least = std::min(least, sheet.texts[i].confidence);
    return least;
}

std::size_t ocrReadings(const std::vector<std::size_t>& texts, const Sheet& sheet) {
    return static_cast<std::size_t>(std::count_if(
        texts.begin(), texts.end(), [&](std::size_t i) { return sheet.texts[i].source == TextSource::Ocr; }));
}

// "Revisions-", "Werkstoff/Halbzeug", "and mass:": a label, a label word or
// a text that announces a value after it, where a value belongs.
bool readsAsLabel(const std::string& value, const labels::SynonymLibrary& synonyms) {
    std::string v = trim(foldWidth(value));
    if (v.empty()) return false;
    if (v.back() == ':') return true;
    while (!v.empty() && (v.back() == '-' || v.back() == '.' || v.back() == '/')) v.pop_back();
    v = trim(v);
    if (v.empty()) return false;
    if (synonyms.isLabel(v) || labels::isLabelWord(v)) return true;
    // Alternative labels of one cell: "Werkstoff/Halbzeug".
    if (v.find('/') != std::string::npos) {
        const std::string first = trim(v.substr(0, v.find('/')));
        if (!first.empty() && synonyms.isLabel(first)) return true;
    }
    return false;
}

// A revision is a short mark ("A", "B1", "02", "V1.2", "Rev C"); a word
// ("note", "Dat.", "Revisions-") is a heading of the cell beside it.
bool fitsStrictKind(const std::string& field, const std::string& value, const labels::SynonymLibrary& synonyms) {
    const labels::ValueKind kind = labels::kindOf(field, synonyms);
    return kind != labels::ValueKind::Revision || labels::fitsKind(kind, value);
}

// "B", "AC": a revision mark of a change row.
bool isRevisionMark(const std::string& text) {
    return !text.empty() && text.size() <= 2 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "02.05.16", "2016-05-02", "5/2/2016".
bool isDateText(const std::string& text) {
    static const std::regex date(R"(^(\d{1,2}[./-]\d{1,2}[./-]\d{2,4}|\d{4}[./-]\d{1,2}[./-]\d{1,2})$)");
    if (text.size() < 6 || text.size() > 10 || text[0] < '0' || text[0] > '9') return false;
    return std::regex_match(text, date);
}

// A revision block's row: a letter mark with a date on its right on the same
// line ("B | Plankopf | 02.05.16 | FS"). Its latest mark is the drawing's
// revision, so a record without one has missed it. The mark found, or empty.
std::string revisionRowMark(const Sheet& sheet) {
    // The mark column and the change text between it and the date: up to
    // this many text heights (small lettering in a DIN change row).
    constexpr double kMarkToDate = 30;
    std::vector<std::size_t> marks, dates;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const std::string text = trim(sheet.texts[i].text);
        if (isRevisionMark(text)) marks.push_back(i);
        else if (isDateText(text)) dates.push_back(i);
    }
    if (marks.empty() || dates.empty()) return {};
    const std::vector<char> zones = zoneMarks(sheet);
    std::string found;
    for (auto d : dates) {
        const Box db = boxOf(sheet.texts[d]);
        const double h = heightOf(sheet.texts[d]);
        for (auto m : marks) {
            if (zones[m]) continue;
            const Box mb = boxOf(sheet.texts[m]);
            const double gap = db.x1 - mb.x2;
            const std::string text = trim(sheet.texts[m].text);
            if (std::abs(mb.cy() - db.cy()) <= 0.6 * h && gap > 0 && gap <= kMarkToDate * h && text > found) found = text;
        }
    }
    return found;
}

std::string fieldAndValue(const std::string& field, const std::string& value) {
    return field + "「" + value + "」";
}

}  // namespace

std::vector<FieldDoubt> fieldDoubts(const TitleBlock& title, const Sheet& sheet,
                                    const labels::SynonymLibrary& synonyms) {
    std::vector<FieldDoubt> out;
    for (const auto& field : standardFields()) {
        const auto hit = std::find_if(title.hits.begin(), title.hits.end(),
                                      [&](const FieldHit& h) { return h.field == field; });
        if (hit == title.hits.end() || trim(hit->value).empty()) continue;
        const std::string& value = hit->value;
        const std::vector<std::size_t> texts = valueTextsOf(*hit, sheet);
        const double doubtful = std::min(hit->confidence, kDoubtfulConfidence);
        if (readsAsLabel(value, synonyms)) {
            out.push_back({field, "字段值像是标签：" + fieldAndValue(field, value), doubtful});
        } else if (const std::size_t readings = ocrReadings(texts, sheet); readings > 0) {
            // OCR'd values are checked for their kind with the page's own evidence.
            // A cell is read as one line: pieces of several readings joined are
            // the cell's printed label or a neighbour's text taken in with it.
            if (ocrSurenessOf(texts, sheet) < kSureOcrReading)
                out.push_back({field, "OCR 识别把握低：" + fieldAndValue(field, value), doubtful});
            else if (readings > 1)
                out.push_back({field, "OCR 结果由多段拼成：" + fieldAndValue(field, value), doubtful});
        } else if (!labels::valueFitsField(field, value) || !fitsStrictKind(field, value, synonyms)) {
            out.push_back({field, "字段值待核对：" + fieldAndValue(field, value), doubtful});
        }
    }
    // A name where the drawing number belongs and no name: the two cells
    // were taken for each other, and the empty one is as doubtful as the other.
    auto valueOf = [&](const std::string& field) -> std::string {
        for (const auto& h : title.hits)
            if (h.field == field) return trim(h.value);
        return {};
    };
    const std::string number = valueOf("图号");
    if (!number.empty() && valueOf("零件名称").empty() && !labels::valueFitsField("图号", number)) {
        const auto hit = std::find_if(title.hits.begin(), title.hits.end(),
                                      [](const FieldHit& h) { return h.field == "图号"; });
        out.push_back({"零件名称", "零件名称为空：图号「" + number + "」像是零件名称",
                       std::min(hit->confidence, kDoubtfulConfidence)});
    }
    // No revision read beside a revision block that has one.
    if (valueOf("版本").empty()) {
        const std::string latest = revisionRowMark(sheet);
        if (!latest.empty())
            out.push_back({"版本", "版本为空：修订栏有记录「" + latest + "」", kDoubtfulConfidence});
    }
    return out;
}

void weighFields(const TitleBlock& title, const Sheet& sheet, const labels::SynonymLibrary& synonyms, Record& r) {
    for (auto& d : fieldDoubts(title, sheet, synonyms)) {
        r.warnings.push_back(std::move(d.warning));
        r.confidence = std::min(r.confidence, d.confidence);
    }
}

}  // namespace kovela::recognize
