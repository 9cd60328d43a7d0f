/*
 * Turns four numbers stored in a JSON config into a box placed on a given sheet. templateRegion
 * looks up the key, has regionFromJson put the corners in ascending order, then lets resolveAnchor
 * mirror or scale them to the sheet's size. A missing key, malformed region or unknown anchor
 * yields nothing.
 */
#include "recognize/region_anchor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kovela::recognize {

namespace {

std::optional<double> numberOf(const ojson& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        // The whole string must be a number: "12.5" passes, "12mm" and "" do not, nor does "inf".
        if (end != s.c_str() && *end == '\0' && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Box> regionFromJson(const ojson& region) {
    if (!region.is_array() || region.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        auto n = numberOf(region[static_cast<std::size_t>(i)]);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        v[i] = *n;
    }
    return Box{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

std::optional<Box> resolveAnchor(const Box& s, const std::string& anchor, double w, double h) {
    if (anchor == "lt_pt") return s;
    // Mirroring swaps the corners to keep x1 <= x2: with w = 100, 10..30 becomes 70..90.
    if (anchor == "rb_pt") return Box{w - s.x2, h - s.y2, w - s.x1, h - s.y1};
    if (anchor == "lt_pct" || anchor == "rb_pct") {
        if (!(w > 0) || !(h > 0)) return s;
        Box abs{s.x1 / 100 * w, s.y1 / 100 * h, s.x2 / 100 * w, s.y2 / 100 * h};
        if (anchor == "lt_pct") return abs;
        return Box{w - abs.x2, h - abs.y2, w - abs.x1, h - abs.y1};
    }
    return std::nullopt;
}

std::optional<Box> templateRegion(const ojson& config, const char* key, const Sheet& sheet) {
    if (!config.is_object()) return std::nullopt;
    auto it = config.find(key);
    if (it == config.end()) return std::nullopt;
    auto stored = regionFromJson(*it);
    if (!stored) return std::nullopt;
    // An absent or null anchor keeps this default; one of another non-string type rejects the
    // region.
    std::string anchor = "lt_pt";
    if (auto a = config.find("anchor"); a != config.end() && !a->is_null()) {
        if (!a->is_string()) return std::nullopt;
        anchor = a->get<std::string>();
    }
    return resolveAnchor(*stored, anchor, std::abs(sheet.extents.width()), std::abs(sheet.extents.height()));
}

}  // namespace kovela::recognize
