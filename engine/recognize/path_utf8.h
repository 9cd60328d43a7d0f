#pragma once
// Paths travel through the engine as UTF-8 text; these convert at the edge
// to the native form (UTF-16 on Windows), so Chinese file names survive.

#include <filesystem>
#include <string>

namespace kovela::recognize {

inline std::filesystem::path pathFromUtf8(const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace kovela::recognize
