#include "engine_replies.h"

#include <nlohmann/json.hpp>

#include "json_read.h"

namespace kovela {

using json::member;

namespace {

// Every entry of a list in its text form; anything but a list is empty.
QStringList textsOf(const OJson& list) {
    QStringList out;
    if (!list.is_array()) return out;
    for (const OJson& e : list) out << jsonValueText(e);
    return out;
}

double numberOr(const OJson& v, double def) { return v.is_number() ? v.get<double>() : def; }

}  // namespace

std::optional<QString> optionalValueText(const OJson& value) {
    if (value.is_null()) return std::nullopt;
    return jsonValueText(value);
}

// Strings are handled before dump(), which would put quotes around them. Floats go through
// numberText, so 2.0 reads "2" where dump() would give "2.0".
QString jsonValueText(const OJson& value, const QString& def) {
    if (value.is_null()) return def;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_float()) return json::numberText(value.get<double>());
    return QString::fromStdString(value.dump());
}

OpResult OpResult::fromJson(const OJson& reply) {
    OpResult r;
    r.success = json::isTrue(member(reply, "success"));
    r.error = optionalValueText(member(reply, "error"));
    r.path = optionalValueText(member(reply, "path"));
    if (const OJson& paths = member(reply, "paths"); paths.is_array()) r.paths = textsOf(paths);
    return r;
}

HealthInfo HealthInfo::fromJson(const OJson& reply) {
    HealthInfo h;
    const OJson& swap = member(member(reply, "memory"), "swap_enabled");
    if (swap.is_boolean()) h.swapEnabled = swap.get<bool>();
    return h;
}

TaskProgress TaskProgress::fromJson(const OJson& reply) {
    TaskProgress p;
    const OJson& percent = member(reply, "progress");
    if (!percent.is_null()) {
        if (!percent.is_number()) throw JsonTypeError(QStringLiteral("progress"));
        p.percent = percent.get<double>();
    }
    const OJson& message = member(reply, "message");
    if (!message.is_null()) {
        if (!message.is_string()) throw JsonTypeError(QStringLiteral("message"));
        p.message = QString::fromStdString(message.get<std::string>());
    }
    p.status = jsonValueText(member(reply, "status"));
    return p;
}

ValidationResult ValidationResult::fromJson(const OJson& reply) {
    ValidationResult v;
    v.success = json::isTrue(member(reply, "success"));
    if (const OJson& error = member(reply, "error"); error.is_string())
        v.error = QString::fromStdString(error.get<std::string>());
    if (!v.success) return v;
    v.records = ParsingRecord::listFromJson(reply);
    if (reply.contains("warnings")) {
        const OJson& warnings = reply.at("warnings");
        v.warnings = QString::fromStdString(warnings.is_string() ? warnings.get<std::string>() : warnings.dump());
    }
    return v;
}

SampleFiles SampleFiles::fromJson(const OJson& reply) {
    SampleFiles s;
    s.success = json::isTrue(member(reply, "success"));
    s.error = jsonValueText(member(reply, "error"));
    if (!s.success) return s;
    const OJson& files = member(reply, "files");
    if (!files.is_null() && !files.is_array()) throw JsonTypeError(QStringLiteral("files"));
    s.files = textsOf(files);
    return s;
}

PdfPageSize PdfPages::page(int index) const { return index >= 0 && index < pages.size() ? pages[index] : PdfPageSize{}; }

PdfPages PdfPages::fromJson(const OJson& reply) {
    PdfPages out;
    const OJson& pages = member(reply, "pages");
    if (!pages.is_array()) return out;
    // A malformed entry still appends a 0 by 0 size, which keeps list indexes in step with the
    // engine's pages.
    for (const OJson& p : pages)
        out.pages.append(PdfPageSize{numberOr(member(p, "width"), 0), numberOr(member(p, "height"), 0)});
    return out;
}

RegionTexts RegionTexts::fromJson(const OJson& reply) {
    RegionTexts r;
    if (const OJson& fields = member(reply, "fields"); fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it)
            r.fields.append({QString::fromStdString(it.key()), jsonValueText(*it)});
    r.texts = textsOf(member(reply, "texts"));
    return r;
}

PageRegionTexts PageRegionTexts::fromJson(const OJson& reply) {
    PageRegionTexts r;
    r.texts = textsOf(member(reply, "texts"));
    const OJson& debug = member(reply, "debug");
    if (debug.is_object()) {
        RegionDiagnosis d;
        d.vectorWords = jsonValueText(member(debug, "vec"), QStringLiteral("0"));
        d.ocrRan = json::isTrue(member(debug, "ocr"));
        d.ocrWords = jsonValueText(member(debug, "ocr_words"), QStringLiteral("0"));
        d.logs = textsOf(member(debug, "logs"));
        r.debug = d;
    }
    return r;
}

}  // namespace kovela
