/*
 * Compares a path's lower-cased extension, dot included, with kDrawingExtensions: "Plan.DXF"
 * matches ".dxf", a name without an extension matches nothing.
 */
#include "common/drawing_files.h"

#include "common/atomic_file.h"
#include "common/plain_text.h"

namespace kovela {

std::string lowerExtension(const std::filesystem::path& file) {
    return asciiLower(pathToUtf8(file.extension()));
}

bool isDrawingFile(const std::filesystem::path& file) {
    const std::string ext = lowerExtension(file);
    for (const char* known : kDrawingExtensions)
        if (ext == known) return true;
    return false;
}

}  // namespace kovela
