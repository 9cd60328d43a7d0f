#pragma once
// Typed reads of request bodies. Each throws RequestError (status 400) naming
// the key and the expected type, so every malformed request gets a clear answer.

#include <cstdint>
#include <string>
#include <vector>

#include "common/records.h"
#include "server/request_error.h"

namespace kovela::server::fields {

const ojson& requireObject(const ojson& value, const std::string& what = "请求体");

std::string requireString(const ojson& obj, const std::string& key);
std::string optString(const ojson& obj, const std::string& key, const std::string& def = {});
bool optBool(const ojson& obj, const std::string& key, bool def);
std::int64_t optInt(const ojson& obj, const std::string& key, std::int64_t def);
double optNumber(const ojson& obj, const std::string& key, double def);
std::vector<std::string> requireStringList(const ojson& obj, const std::string& key);
// Four numbers x1, y1, x2, y2; the corners may come in any order and are sorted.
std::vector<double> requireRegion(const ojson& obj, const std::string& key);

}  // namespace kovela::server::fields
