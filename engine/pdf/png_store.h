#pragma once
// Rendered pages for the preview, kept in the engine's render folder. A page
// is rendered once per file version (path, size, modification time), page and
// scale; asking again returns the file already there. Only files inside that
// folder are ever handed out again.

#include <filesystem>
#include <optional>
#include <string>

namespace kovela::pdf {

inline constexpr double kMinPreviewScale = 0.1;
inline constexpr double kMaxPreviewScale = 8.0;

// The PNG of page `page` (from 0) at scale × 72 dpi. Throws PdfError with a
// reason for the user (broken, encrypted, no such page, scale out of range).
std::filesystem::path renderPagePng(const std::string& pdfPath, int page, double scale,
                                    const std::filesystem::path& renderDir);

// The rendered PNG that `requested` names, when it lies inside renderDir once
// every link and ".." is resolved; nothing otherwise.
std::optional<std::filesystem::path> renderedFile(const std::filesystem::path& renderDir, const std::string& requested);

}  // namespace kovela::pdf
