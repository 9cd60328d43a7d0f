#include "template_config.h"

#include <QStringList>

#include "preview/region_anchor.h"

namespace kovela {

namespace {

// Deep enough for any configuration; far below what the recursive writer can take.
constexpr int kMaxJsonDepth = 256;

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

bool holdsRegion(const OJson& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_array() && it->size() == 4;
}

}  // namespace

QString defaultTemplateText(const QString& kind) {
    if (kind == QLatin1String("title_bar"))
        return QStringLiteral(
            "{\n"
            "  \"mode\": \"attribute_block\",\n"
            "  \"block_name\": \"\",\n"
            "  \"region\": null,\n"
            "  \"field_map\": {\n"
            "    \"图号\": [\"图号\", \"DWG NO\"]\n"
            "  }\n"
            "}");
    if (kind == QLatin1String("dxf_bom"))
        return QStringLiteral(
            "{\n"
            "  \"mode\": \"text\",\n"
            "  \"anchor\": \"lt_pct\",\n"
            "  \"region\": null,\n"
            "  \"block_name\": \"\",\n"
            "  \"merge_cells\": true,\n"
            "  \"filter_empty\": true\n"
            "}");
    if (kind == QLatin1String("ocr"))
        return QStringLiteral(
            "{\n"
            "  \"page_index\": 0,\n"
            "  \"title_region\": null,\n"
            "  \"anchor\": \"lt_pct\",\n"
            "  \"bom_region\": null,\n"
            "  \"page_width\": 0,\n"
            "  \"page_height\": 0,\n"
            "  \"field_map\": {\"图号\": \"图号\"}\n"
            "}");
    if (kind == QLatin1String("bom"))
        return QStringLiteral(
            "{\n"
            "  \"page_index\": 0,\n"
            "  \"bom_region\": null,\n"
            "  \"anchor\": \"lt_pct\",\n"
            "  \"title_region\": null,\n"
            "  \"page_width\": 0,\n"
            "  \"page_height\": 0,\n"
            "  \"field_map\": {}\n"
            "}");
    return QStringLiteral(
        "{\n"
        "  \"图号\": [\"零件图号\", \"DWG NO\"],\n"
        "  \"零件名称\": [\"名称\", \"品名\"]\n"
        "}");
}

QString templateKindHint(const QString& kind) {
    if (kind == QLatin1String("title_bar"))
        return QStringLiteral("mode=attribute_block|region_text；block_name/region 二选一；field_map 为 字段->标签列表");
    if (kind == QLatin1String("bom") || kind == QLatin1String("dxf_bom"))
        return QStringLiteral("mode=auto|table|attribute|text；merge_cells 合并单元格；filter_empty 过滤空行");
    if (kind == QLatin1String("ocr"))
        return QStringLiteral(
            "anchor 定位方式: lt_pt=左上绝对pt | lt_pct=左上百分数 | rb_pt=右下绝对pt | rb_pct=右下百分数；"
            "rb 模式坐标存 [右边距,底边距,右边距2,底边距2] 小值在前；可用\"OCR 框选模板\"菜单生成");
    if (kind == QLatin1String("synonym")) return QStringLiteral("键为标准字段名，值为同义词列表；保存后解析时自动生效");
    return {};
}

bool isRegionKind(const QString& kind) {
    static const QStringList kinds{QStringLiteral("ocr"), QStringLiteral("bom"), QStringLiteral("title_bar"),
                                   QStringLiteral("dxf_bom")};
    return kinds.contains(kind);
}

const KeyLabels& anchorChoices() {
    static const KeyLabels choices = [] {
        KeyLabels out;
        for (const AnchorMode& m : anchorModes()) out.append({m.value, m.label});
        return out;
    }();
    return choices;
}

std::optional<QString> ocrAnchorOf(const QString& jsonText) {
    const JsonParse parsed = parseJsonText(jsonText);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    const OJson& config = *parsed.value;
    QString anchor = QStringLiteral("lt_pt");
    const auto it = config.find("anchor");
    if (it != config.end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;  // no number or list spells an anchor
        anchor = QString::fromStdString(it->get<std::string>());
    }
    for (const auto& choice : anchorChoices())
        if (choice.first == anchor) return anchor;
    return std::nullopt;
}

QString prettyJson(const OJson& value) { return QString::fromStdString(value.dump(2)); }

JsonParse parseJsonText(const QString& text) {
    const std::string utf8 = text.toStdString();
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

TemplateCheck checkTemplateConfig(const QString& kind, const QString& text) {
    JsonParse parsed = parseJsonText(text);
    if (!parsed.value) return {std::nullopt, QStringLiteral("JSON 格式错误：") + parsed.error};
    OJson config = parsed.value->is_object() ? std::move(*parsed.value) : OJson::object();
    if (kind == QLatin1String("ocr") && !holdsRegion(config, "title_region"))
        return {std::nullopt, QStringLiteral("PDF 标题栏模板需要填写 title_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成")};
    if (kind == QLatin1String("bom") && !holdsRegion(config, "bom_region"))
        return {std::nullopt, QStringLiteral("PDF BOM 模板需要填写 bom_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成")};
    if (kind == QLatin1String("dxf_bom") && !holdsRegion(config, "region"))
        return {std::nullopt, QStringLiteral("DXF BOM 模板需要填写 region: [x1,y1,x2,y2]（DXF 模型空间坐标），建议在预览中框选自动生成")};
    return {std::move(config), {}};
}

}  // namespace kovela
