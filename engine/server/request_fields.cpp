/*
 * Turns members of a JSON request body into C++ values, or throws a RequestError that names the
 * key. The keyed readers share one lookup, find, which treats an explicit null like an absent key.
 * From there the require readers report a missing field and the opt readers return the caller's
 * default. A value that is present with the wrong type is an error in both groups, so a default
 * never hides a mistyped field.
 */
#include "server/request_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovela::server::fields {

namespace {

// Marked noreturn, like wrongType, so a reader can dereference its pointer after the check and
// optInt can end without a return.
[[noreturn]] void missing(const std::string& key) {
    throw RequestError("缺少字段 \"" + key + "\"");
}

[[noreturn]] void wrongType(const std::string& key, const std::string& expected) {
    throw RequestError("字段 \"" + key + "\" 类型错误：应为" + expected);
}

// The result points into obj, so it is valid only while obj lives unchanged. Both {} and {"a":
// null} give nullptr for "a".
const ojson* find(const ojson& obj, const std::string& key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

const ojson& requireObject(const ojson& value, const std::string& what) {
    if (!value.is_object()) throw RequestError(what + "必须是 JSON 对象");
    return value;
}

std::string requireString(const ojson& obj, const std::string& key) {
    const ojson* v = find(obj, key);
    if (!v) missing(key);
    if (!v->is_string()) wrongType(key, "文本");
    return v->get<std::string>();
}

std::string optString(const ojson& obj, const std::string& key, const std::string& def) {
    const ojson* v = find(obj, key);
    if (!v) return def;
    if (!v->is_string()) wrongType(key, "文本");
    return v->get<std::string>();
}

bool optBool(const ojson& obj, const std::string& key, bool def) {
    const ojson* v = find(obj, key);
    if (!v) return def;
    if (!v->is_boolean()) wrongType(key, "布尔值");
    return v->get<bool>();
}

std::int64_t optInt(const ojson& obj, const std::string& key, std::int64_t def) {
    const ojson* v = find(obj, key);
    if (!v) return def;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    // 4.0 is an integer written by a lenient client; 4.5 is not.
    if (v->is_number_float()) {
        double d = v->get<double>();
        // Below 9.0e15 a double still holds every whole number exactly (that ends at 2^53, about
        // 9.007e15), so the cast loses nothing; 1e16 is rejected although it is whole.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    wrongType(key, "整数");
}

double optNumber(const ojson& obj, const std::string& key, double def) {
    const ojson* v = find(obj, key);
    if (!v) return def;
    if (!v->is_number()) wrongType(key, "数值");
    return v->get<double>();
}

std::vector<std::string> requireStringList(const ojson& obj, const std::string& key) {
    const ojson* v = find(obj, key);
    if (!v) missing(key);
    if (!v->is_array()) wrongType(key, "文本列表");
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        // One element that is not text rejects the whole list, while an empty array passes and
        // gives an empty vector.
        if (!e.is_string()) wrongType(key, "文本列表");
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::vector<double> requireRegion(const ojson& obj, const std::string& key) {
    const ojson* v = find(obj, key);
    if (!v) missing(key);
    // The size check is what makes r[0] to r[3] valid further down.
    if (!v->is_array() || v->size() != 4) wrongType(key, "4 个数值 [x1, y1, x2, y2]");
    std::vector<double> r;
    for (const auto& e : *v) {
        if (!e.is_number() || !std::isfinite(e.get<double>())) wrongType(key, "4 个数值 [x1, y1, x2, y2]");
        r.push_back(e.get<double>());
    }
    // Each axis is sorted by itself: [50, 80, 10, 20] becomes [10, 20, 50, 80]. Equal coordinates
    // stay, so a region of zero width passes.
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    return r;
}

}  // namespace kovela::server::fields
