/*
 * Parses, checks and edits template text, and builds configurations from picked regions. The text
 * functions go through parseText, which turns a syntax error or excessive nesting into a message
 * instead of an exception, and they test its optional before using the value. Edited text is
 * written back with two-space indentation. The region builders skip parsing and fill an object
 * directly; the PDF and DXF BOM builders use the region keys that checkTemplateConfig looks for.
 */
#include "template_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "models/json_read.h"
#include "models/region_anchor.h"

namespace kovela {

namespace {

// Deep enough for any configuration; far below what the recursive writer can take.
constexpr int kMaxJsonDepth = 256;

// Derives from std::exception so that the one catch in parseText handles it like a parser error.
// The text has no leading bracket, so parserMessage passes it through whole.
class TooDeep : public std::exception {
public:
    const char* what() const noexcept override { return "nesting deeper than 256 levels"; }
};

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the
// user only needs what follows.
QString parserMessage(const char* what) {
    QString text = QString::fromUtf8(what);
    if (text.startsWith(QLatin1Char('['))) {
        const int end = text.indexOf(QLatin1String("] "));
        if (end > 0) text = text.mid(end + 2);
    }
    return text;
}

struct Parsed {
    std::optional<OJson> value;
    QString error;
};

// Gives either a value with an empty error, or no value and the message.
Parsed parseText(const std::string& utf8) {
    // Throwing is needed to stop: a false return from this callback would merely discard the
    // element and let parsing go on.
    const OJson::parser_callback_t depthGuard = [](int depth, OJson::parse_event_t, OJson&) {
        if (depth > kMaxJsonDepth) throw TooDeep();
        return true;
    };
    try {
        return {OJson::parse(utf8, depthGuard), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, parserMessage(e.what())};
    }
}

QString pretty(const OJson& value) { return QString::fromStdString(value.dump(2)); }

// A missing key, null or a list of another length all count as no region.
bool holdsRegion(const OJson& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_array() && it->size() == 4;
}

OJson drawingNumberFieldMap() {
    OJson map = OJson::object();
    map["图号"] = "图号";
    return map;
}

}  // namespace

TemplateText reformatTemplateText(const QString& text) {
    const Parsed parsed = parseText(text.toStdString());
    if (!parsed.value) return {std::nullopt, parsed.error};
    return {pretty(*parsed.value), {}};
}

TemplateText withAnchor(const QString& text, const QString& anchor) {
    Parsed parsed = parseText(text.toStdString());
    if (!parsed.value) return {std::nullopt, QStringLiteral("JSON 格式错误，无法写入 anchor：") + parsed.error};
    // Setting a key on a list or number would throw, so the root type is settled first.
    if (!parsed.value->is_object()) return {std::nullopt, QStringLiteral("JSON 根节点必须是对象，无法写入 anchor")};
    (*parsed.value)["anchor"] = anchor.toStdString();
    return {pretty(*parsed.value), {}};
}

std::optional<QString> ocrAnchorOf(const QString& jsonText) {
    const Parsed parsed = parseText(jsonText.toStdString());
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    const OJson& config = *parsed.value;
    QString anchor = QStringLiteral("lt_pt");
    const auto it = config.find("anchor");
    if (it != config.end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;  // no number or list spells an anchor
        anchor = QString::fromStdString(it->get<std::string>());
    }
    // The default goes through the same exact comparison as a given anchor, so a returned value is
    // always one of the anchorModes() entries.
    for (const AnchorMode& mode : anchorModes())
        if (mode.value == anchor) return anchor;
    return std::nullopt;
}

TemplateCheck checkTemplateConfig(const QString& kind, const QString& text) {
    Parsed parsed = parseText(text.toStdString());
    if (!parsed.value) return {std::nullopt, QStringLiteral("JSON 格式错误：") + parsed.error};
    // With "[1,2]" the config becomes empty: kind "ocr" then reports its missing region, while a
    // kind not tested below gets an empty object to save.
    const OJson config = parsed.value->is_object() ? std::move(*parsed.value) : OJson::object();
    if (kind == QLatin1String("ocr") && !holdsRegion(config, "title_region"))
        return {std::nullopt, QStringLiteral("PDF 标题栏模板需要填写 title_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成")};
    if (kind == QLatin1String("bom") && !holdsRegion(config, "bom_region"))
        return {std::nullopt, QStringLiteral("PDF BOM 模板需要填写 bom_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成")};
    if (kind == QLatin1String("dxf_bom") && !holdsRegion(config, "region"))
        return {std::nullopt, QStringLiteral("DXF BOM 模板需要填写 region: [x1,y1,x2,y2]（DXF 模型空间坐标），建议在预览中框选自动生成")};
    return {TemplateConfig::fromJson(config), {}};
}

TemplateConfig titleRegionConfig(const QString& anchor, const QList<double>& region) {
    OJson config = OJson::object();
    config["mode"] = "region_text";
    config["anchor"] = anchor.toStdString();
    config["region"] = json::numberArray(region);
    config["field_map"] = drawingNumberFieldMap();
    return TemplateConfig::fromJson(config);
}

TemplateConfig dxfBomRegionConfig(const QString& anchor, const QList<double>& region) {
    OJson config = OJson::object();
    config["mode"] = "text";
    config["anchor"] = anchor.toStdString();
    config["region"] = json::numberArray(region);
    config["merge_cells"] = true;
    config["filter_empty"] = true;
    return TemplateConfig::fromJson(config);
}

// Both region keys are written, the unused one as null, which holdsRegion rejects; a configuration
// made with bom true therefore satisfies the "bom" check but not the "ocr" one.
TemplateConfig pdfRegionConfig(bool bom, int pageIndex, const QString& anchor, const QList<double>& region,
                               double pageWidth, double pageHeight) {
    OJson config = OJson::object();
    config["page_index"] = pageIndex;
    if (bom) {
        config["bom_region"] = json::numberArray(region);
        config["anchor"] = anchor.toStdString();
        config["title_region"] = nullptr;
    } else {
        config["title_region"] = json::numberArray(region);
        config["anchor"] = anchor.toStdString();
        config["bom_region"] = nullptr;
    }
    // For example, a width of 595.28 is stored as 595.
    config["page_width"] = double(std::round(pageWidth));
    config["page_height"] = double(std::round(pageHeight));
    config["field_map"] = bom ? OJson::object() : drawingNumberFieldMap();
    return TemplateConfig::fromJson(config);
}

}  // namespace kovela
