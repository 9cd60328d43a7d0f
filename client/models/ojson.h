#pragma once
// The client's one JSON type. Objects keep the key order of the text they were
// read from (records, templates, the task request all depend on it). Headers
// need only this declaration; the reading and writing code includes
// <nlohmann/json.hpp> itself.
#include <nlohmann/json_fwd.hpp>

namespace kovela {
using OJson = nlohmann::ordered_json;
}  // namespace kovela
