#pragma once
// DWG → DXF through the ODA File Converter. The drawing is copied alone into
// a fresh input folder, the converter writes into a fresh output folder, and
// both live in one temporary folder that is removed when the result goes.
//
// Command: <converter> <input folder> <output folder> <version> DXF 0 1 <file name>
// (recursion off, audit on, the file name as the filter).

#include <filesystem>
#include <string>

#include "common/parse_options.h"

namespace kovela::pipeline {

// Removes its folder, with everything in it, when destroyed.
class TempFolder {
public:
    TempFolder();  // creates a new folder under the system temporary folder; throws on failure
    ~TempFolder();
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct DwgConversion {
    bool ok = false;
    std::filesystem::path dxfPath;  // inside folder, valid while the conversion lives
    std::string error;              // a reason a user can act on when !ok
    std::unique_ptr<TempFolder> folder;
};

DwgConversion convertDwg(const std::string& dwgPath, const ParseOptions& options);

inline constexpr const char* kNoOdaPath = "DWG 需要 ODA File Converter：请在设置中填写 ODA 路径";

}  // namespace kovela::pipeline
