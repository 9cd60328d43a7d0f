#pragma once
// The one way the engine reads JSON it did not just write itself: request
// bodies, template files (a shared folder anyone on the LAN may write), task
// snapshots, cache entries and model answers. A value nested past a depth limit
// or an object past a member limit is refused before it is built, so nothing
// later (copies, dumps, lookups) meets a tree of unbounded depth; objects are
// built without a linear key search, so a body of 400,000 keys costs
// milliseconds, not minutes.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/records.h"

namespace kovela {

struct JsonLimits {
    int maxDepth = 64;                  // arrays and objects inside each other; any request of the protocol needs < 10
    std::size_t maxMembers = 100'000;   // keys of one object
};

inline constexpr std::size_t kMaxJsonFileBytes = 64 * 1024 * 1024;

// Why a text was refused; `text` says it in words.
struct JsonProblem {
    enum class Kind { Syntax, TooDeep, TooManyMembers, TooLarge, Unreadable };
    Kind kind = Kind::Syntax;
    std::string text;
    bool overLimit() const { return kind == Kind::TooDeep || kind == Kind::TooManyMembers || kind == Kind::TooLarge; }
};

// Parses `text` (one JSON value, nothing after it). On failure answers
// nullopt and, when `problem` is given, why: a syntax error,
// "JSON 嵌套超过 64 层" or "JSON 对象的成员超过 100000 个". Repeated keys keep
// the place of the first and the value of the last.
std::optional<ojson> readJson(std::string_view text, JsonProblem* problem = nullptr, const JsonLimits& limits = {});
std::optional<nlohmann::json> readPlainJson(std::string_view text, JsonProblem* problem = nullptr,
                                            const JsonLimits& limits = {});

// The same over a file of at most `maxBytes`; a larger, missing or unreadable
// file is refused with its reason.
std::optional<ojson> readJsonFile(const std::filesystem::path& file, JsonProblem* problem = nullptr,
                                  std::size_t maxBytes = kMaxJsonFileBytes, const JsonLimits& limits = {});

}  // namespace kovela
