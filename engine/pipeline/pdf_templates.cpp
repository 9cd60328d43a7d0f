#include "pipeline/pdf_templates.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "recognize/region_anchor.h"

namespace kovela::pipeline {

namespace {

double number(const ojson& cfg, const char* key, double def) {
    auto it = cfg.find(key);
    return it != cfg.end() && it->is_number() ? it->get<double>() : def;
}

bool forPage(const ojson& cfg, int pageIndex) {
    return static_cast<int>(std::trunc(number(cfg, "page_index", 0))) == pageIndex;
}

ojson regionJson(const Box& b) { return ojson::array({b.x1, b.y1, b.x2, b.y2}); }

std::string anchorOf(const ojson& cfg) {
    auto a = cfg.find("anchor");
    return a != cfg.end() && a->is_string() ? a->get<std::string>() : std::string("lt_pt");
}

// A template fits pages of the size it was made on. On a page of another size
// a region kept at its distance from the lower-right corner ("rb_pt") still
// finds the title block there, and a proportional one ("lt_pct", "rb_pct")
// does while the page keeps its shape; an absolute region from the top-left
// ("lt_pt"), or a proportional one on a page turned the other way, lands
// elsewhere.
bool fitsPageSize(const ojson& cfg, const Sheet& page) {
    const double tw = number(cfg, "page_width", 0), th = number(cfg, "page_height", 0);
    if (!(tw > 0 && th > 0)) return true;  // size unknown: nothing to compare
    const double w = std::abs(page.extents.width()), h = std::abs(page.extents.height());
    if (!(w > 0 && h > 0)) return true;
    auto close = [](double a, double b) { return std::abs(a - b) <= 0.03 * std::max(a, b); };
    if (close(tw, w) && close(th, h)) return true;
    const std::string anchor = anchorOf(cfg);
    if (anchor == "rb_pt") return true;
    if (anchor == "lt_pct" || anchor == "rb_pct") return close(tw / th, w / h);
    return false;
}

// The title template of an "ocr" template; without a region it fits no page
// and is tried only to be named as not fitting.
ojson titleTemplate(const ojson& cfg, const std::optional<Box>& region) {
    ojson t;
    t["mode"] = "region_text";
    t["region"] = region ? regionJson(*region) : ojson(nullptr);
    t["anchor"] = "lt_pt";
    auto fm = cfg.find("field_map");
    t["field_map"] = fm != cfg.end() && fm->is_object() ? *fm : ojson::object();
    return t;
}

ojson bomTemplate(const ojson& cfg, const Box& region) {
    ojson t;
    auto mode = cfg.find("mode");
    t["mode"] = mode != cfg.end() && mode->is_string() ? mode->get<std::string>() : std::string("auto");
    t["region"] = regionJson(region);
    t["anchor"] = "lt_pt";
    for (const char* key : {"merge_cells", "filter_empty"})
        if (auto it = cfg.find(key); it != cfg.end() && it->is_boolean()) t[key] = *it;
    return t;
}

}  // namespace

std::optional<Box> pdfTemplateRegion(const ojson& config, const char* key, const Sheet& page) {
    if (!config.is_object()) return std::nullopt;
    auto it = config.find(key);
    if (it == config.end()) return std::nullopt;
    auto stored = recognize::regionFromJson(*it);
    if (!stored) return std::nullopt;
    std::string anchor = "lt_pt";
    if (auto a = config.find("anchor"); a != config.end() && !a->is_null()) {
        if (!a->is_string()) return std::nullopt;
        anchor = a->get<std::string>();
    }
    const double tw = number(config, "page_width", 0), th = number(config, "page_height", 0);
    const bool known = tw > 0 && th > 0;
    const double w = known ? page.extents.width() : 0, h = known ? page.extents.height() : 0;
    return recognize::resolveAnchor(*stored, anchor, w, h);
}

ParseOptions pageParseOptions(const ParseOptions& base, const Sheet& page) {
    ParseOptions o = base;
    o.titleTemplates.clear();
    o.dxfBomTemplates.clear();
    for (const auto& tpl : base.ocrTemplates) {
        if (!forPage(tpl.config, page.pageIndex)) continue;
        if (!fitsPageSize(tpl.config, page)) {
            o.titleTemplates.push_back({tpl.name, titleTemplate(tpl.config, std::nullopt)});
            continue;
        }
        if (auto r = pdfTemplateRegion(tpl.config, "title_region", page))
            o.titleTemplates.push_back({tpl.name, titleTemplate(tpl.config, *r)});
        if (auto r = pdfTemplateRegion(tpl.config, "bom_region", page))
            o.dxfBomTemplates.push_back({tpl.name, bomTemplate(tpl.config, *r)});
    }
    for (const auto& tpl : base.pdfBomTemplates) {
        if (!forPage(tpl.config, page.pageIndex) || !fitsPageSize(tpl.config, page)) continue;
        if (auto r = pdfTemplateRegion(tpl.config, "bom_region", page))
            o.dxfBomTemplates.push_back({tpl.name, bomTemplate(tpl.config, *r)});
    }
    return o;
}

}  // namespace kovela::pipeline
