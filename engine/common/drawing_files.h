#pragma once
// Which files the engine reads as drawings, decided by extension alone.

#include <filesystem>
#include <string>

namespace kovela {

inline constexpr const char* kDrawingExtensions[] = {".dxf", ".dwg", ".pdf"};

// The file's extension with its dot, in lower case ("" when it has none).
std::string lowerExtension(const std::filesystem::path& file);

// A .dxf, .dwg or .pdf file, in any case.
bool isDrawingFile(const std::filesystem::path& file);

}  // namespace kovela
