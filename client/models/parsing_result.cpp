/*
 * Builds result records from parsed JSON and words their times for display. Record texts come
 * through the helpers below, which accept any JSON kind, while numbers go through the strict
 * readers of json_read. A JsonTypeError is not caught on the way up, so one bad BOM row fails its
 * record and, through listFromJson, the whole list.
 */
#include "parsing_result.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <cmath>

#include "date_time_text.h"
#include "json_read.h"

namespace kovela {

namespace {

// An explicit null counts as missing. find() gives end() on a value that is no object, so the at()
// calls made after this check only run on objects that hold the key.
bool absent(const OJson& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() || it->is_null();
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Any JSON value in its text form.
QString anyText(const OJson& v) {
    if (v.is_string()) return qs(v.get<std::string>());
    // Floats go through numberText so that 2.0 reads "2"; dump() would write "2.0".
    if (v.is_number_float()) return json::numberText(v.get<double>());
    return qs(v.dump());
}

QString text(const OJson& o, const char* key, const QString& def = {}) {
    return absent(o, key) ? def : anyText(o.at(key));
}

OrderedTextMap textMap(const OJson& o, const char* key) {
    OrderedTextMap out;
    if (absent(o, key)) return out;
    const OJson& v = o.at(key);
    if (!v.is_object()) throw JsonTypeError(QLatin1String(key));
    // A null value keeps its key with an empty text, so the pair still appears in its place.
    for (auto it = v.begin(); it != v.end(); ++it) out.append({qs(it.key()), it->is_null() ? QString() : anyText(*it)});
    return out;
}

QStringList textListMember(const OJson& o, const char* key) {
    QStringList out;
    if (absent(o, key)) return out;
    const OJson& v = o.at(key);
    if (!v.is_array()) throw JsonTypeError(QLatin1String(key));
    for (const OJson& e : v) out << anyText(e);
    return out;
}

}  // namespace

// Rounding comes before the unit is chosen: 59.6 becomes 60 and reads "1 分 0 秒", not "60 秒". From
// an hour on the seconds are dropped: 3725 gives 3725 / 3600 = 1 and 62 % 60 = 2, so "1 小时 2 分".
QString durationText(double seconds) {
    const qint64 s = std::llround(seconds);  // halves away from zero
    if (s < 60) return QString::number(s) + QStringLiteral(" 秒");
    const qint64 m = s / 60;
    if (m < 60) return QString::number(m) + QStringLiteral(" 分 ") + QString::number(s % 60) + QStringLiteral(" 秒");
    return QString::number(s / 3600) + QStringLiteral(" 小时 ") + QString::number(m % 60) + QStringLiteral(" 分");
}

BomRecord BomRecord::fromJson(const OJson& o) {
    if (!o.is_object()) throw JsonTypeError(QStringLiteral("bom"));
    BomRecord b;
    b.seq = text(o, "seq");
    b.extra = textMap(o, "extra");
    b.confidence = json::strictNumber(o, "confidence");
    b.warnings = textListMember(o, "warnings");
    return b;
}

ParsingRecord ParsingRecord::fromJson(const OJson& o) {
    if (!o.is_object()) throw JsonTypeError(QStringLiteral("record"));
    ParsingRecord r;
    r.file = text(o, "file");
    r.fileName = text(o, "file_name");
    r.layout = text(o, "layout");
    r.fields = textMap(o, "fields");
    // A missing confidence reads as 0, which isLowConfidence counts as low.
    r.confidence = json::strictNumber(o, "confidence");
    r.status = text(o, "status", QStringLiteral("success"));
    r.warnings = textListMember(o, "warnings");
    if (!absent(o, "bom")) {
        const OJson& bom = o.at("bom");
        if (!bom.is_array()) throw JsonTypeError(QStringLiteral("bom"));
        for (const OJson& row : bom) r.bom.append(BomRecord::fromJson(row));
    }
    if (!absent(o, "highlight")) {
        const OJson& h = o.at("highlight");
        if (!h.is_array()) throw JsonTypeError(QStringLiteral("highlight"));
        // The count of values is not checked here. An empty array still sets `highlight`, to an
        // empty list, which differs from none.
        QList<double> values;
        for (const OJson& e : h) {
            if (!e.is_number()) throw JsonTypeError(QStringLiteral("highlight"));
            values << e.get<double>();
        }
        r.highlight = values;
    }
    // Field boxes are an aid to the eye: a malformed entry is skipped, never fatal.
    if (auto boxes = o.find("field_boxes"); boxes != o.end() && boxes->is_object())
        for (auto it = boxes->begin(); it != boxes->end(); ++it) {
            // The length is tested on the raw array and again after non-numbers are dropped. [1,
            // 2, "x", 4] passes here but leaves three numbers and is skipped below; [1, 2, "x", 3,
            // 4] would leave four and pass as a box without this first test.
            if (!it.value().is_array() || it.value().size() != 4) continue;
            QList<double> box;
            for (const OJson& e : it.value())
                if (e.is_number()) box << e.get<double>();
            if (box.size() == 4) r.fieldBoxes.append({QString::fromStdString(it.key()), box});
        }
    r.source = text(o, "source", QStringLiteral("cad"));
    r.pageIndex = int(std::trunc(json::strictNumber(o, "page_index")));
    r.usedTemplate = text(o, "used_template");
    r.usedBomTemplate = text(o, "used_bom_template");
    r.failReason = text(o, "fail_reason");
    r.elapsedSec = json::strictNumber(o, "elapsed_sec");
    r.parsedAt = json::strictNumber(o, "parsed_at");
    r.originalFile = text(o, "original_file");
    return r;
}

QList<ParsingRecord> ParsingRecord::listFromJson(const OJson& reply, const char* key) {
    QList<ParsingRecord> out;
    // A reply that is no object also ends here, with an empty list instead of an exception.
    if (absent(reply, key)) return out;
    const OJson& list = reply.at(key);
    if (!list.is_array()) throw JsonTypeError(QLatin1String(key));
    out.reserve(qsizetype(list.size()));
    for (const OJson& e : list) out.append(fromJson(e));
    return out;
}

std::optional<QList<double>> ParsingRecord::fieldBox(const QString& name) const {
    for (const auto& b : fieldBoxes)
        if (b.first == name) return b.second;
    return std::nullopt;
}

// The first pair with the name wins; an unknown name and an empty value look the same to the
// caller.
QString ParsingRecord::field(const QString& name) const {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

bool ParsingRecord::hasWarning() const {
    if (!warnings.isEmpty()) return true;
    for (const BomRecord& b : bom)
        if (!b.warnings.isEmpty()) return true;
    return false;
}

QString ParsingRecord::elapsedText() const {
    return elapsedSec > 0 ? durationText(elapsedSec) : QString();
}

QString ParsingRecord::parsedAtText() const {
    // The negated comparison also catches NaN, which would fail a plain `<= 0` test and go on to
    // llround.
    if (!(parsedAt > 0)) return {};
    // `parsedAt` is in seconds since the epoch, so 1.5 becomes 1500 ms.
    return dateTimeText(QDateTime::fromMSecsSinceEpoch(std::llround(parsedAt * 1000)).toLocalTime());
}

DrawingResultData DrawingResultData::fromJson(const OJson& o) {
    DrawingResultData r;
    // Unlike the record readers, a value that is no object does not throw: it gives the defaults,
    // with `success` false.
    if (!o.is_object()) return r;
    // Only the literal true counts; 1 or "true" reads as false without an exception.
    r.success = !absent(o, "success") && o.at("success").is_boolean() && o.at("success").get<bool>();
    r.error = json::strictText(o, "error");
    r.outputPath = json::strictText(o, "output_path");
    r.fileCount = qint64(std::trunc(json::strictNumber(o, "file_count")));
    r.successCount = qint64(std::trunc(json::strictNumber(o, "success_count")));
    r.failCount = qint64(std::trunc(json::strictNumber(o, "fail_count")));
    r.elapsedSec = json::strictNumber(o, "elapsed_sec");
    // The results are dropped on purpose: these two calls only check, throwing when a present
    // member is not a string.
    json::strictText(o, "version");
    json::strictText(o, "status");
    return r;
}

QString DrawingResultData::elapsedText() const {
    if (elapsedSec > 0) return durationText(elapsedSec);
    // A summary always has a text: zero (or a nonsensical negative time) reads in minutes.
    const qint64 s = std::max<qint64>(0, std::llround(elapsedSec));
    // Only times not above zero get here: -3 is raised to 0 and gives "0 分 0 秒", while 0.4 took
    // the branch above and gave "0 秒".
    return QString::number(s / 60) + QStringLiteral(" 分 ") + QString::number(s % 60) + QStringLiteral(" 秒");
}

}  // namespace kovela
