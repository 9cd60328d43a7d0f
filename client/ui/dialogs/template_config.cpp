/*
 * Supplies the fixed texts and choices the template editor needs for each kind of template, looked
 * up by the kind's exact name. The starting texts are JSON with regions left null, to be filled by
 * hand or by a region pick. The functions keep no state beyond two lists built on first use. A new
 * kind has to be considered in the default text, the hint and isRegionKind() separately, as
 * nothing links the three.
 */
#include "template_config.h"

#include <QStringList>

#include "models/region_anchor.h"

namespace kovela {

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
    // Here field_map gives one string per field, whereas the title_bar text gives a list of labels
    // per field; the "bom" text below starts with an empty map.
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
    // Reached by "synonym" as well as by unknown kinds. The fields stand at the top level here,
    // without a field_map around them.
    return QStringLiteral(
        "{\n"
        "  \"图号\": [\"零件图号\", \"DWG NO\"],\n"
        "  \"零件名称\": [\"名称\", \"品名\"]\n"
        "}");
}

QString templateKindHint(const QString& kind) {
    if (kind == QLatin1String("title_bar"))
        return QStringLiteral("mode=attribute_block|region_text；block_name/region 二选一；field_map 为 字段->标签列表");
    // Both parts list kinds share one hint, although their default texts differ.
    if (kind == QLatin1String("bom") || kind == QLatin1String("dxf_bom"))
        return QStringLiteral("mode=auto|table|attribute|text；merge_cells 合并单元格；filter_empty 过滤空行");
    if (kind == QLatin1String("ocr"))
        return QStringLiteral(
            "anchor 定位方式: lt_pt=左上绝对pt | lt_pct=左上百分数 | rb_pt=右下绝对pt | rb_pct=右下百分数；"
            "rb 模式坐标存 [右边距,底边距,右边距2,底边距2] 小值在前；可用\"OCR 框选模板\"菜单生成");
    if (kind == QLatin1String("synonym")) return QStringLiteral("键为标准字段名，值为同义词列表；保存后解析时自动生效");
    return {};
}

// The comparison is exact and case-sensitive. "synonym" is not in the list, so its editor gets
// neither the anchor drop-down nor the pick button.
bool isRegionKind(const QString& kind) {
    static const QStringList kinds{QStringLiteral("ocr"), QStringLiteral("bom"), QStringLiteral("title_bar"),
                                   QStringLiteral("dxf_bom")};
    return kinds.contains(kind);
}

// Built from anchorModes() on the first call and kept for the life of the program, so the returned
// reference stays valid. Taking the entries from there keeps these labels the same as those of the
// region pick's anchor dialog.
const KeyLabels& anchorChoices() {
    static const KeyLabels choices = [] {
        KeyLabels out;
        for (const AnchorMode& m : anchorModes()) out.append({m.value, m.label});
        return out;
    }();
    return choices;
}

}  // namespace kovela
