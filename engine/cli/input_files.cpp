/*
 * Expands command-line paths into an ordered list without duplicates. Inputs keep their order and
 * each folder's files are sorted, so the same inputs over an unchanged tree give the same list,
 * which runParse needs when it deals out shards by index.
 */
#include "input_files.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/atomic_file.h"
#include "common/drawing_files.h"

namespace kovela::cli {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> drawingsUnder(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && isDrawingFile(it->path())) found.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::string> expandInputs(const std::vector<std::string>& inputs) {
    std::vector<std::string> out;
    std::set<fs::path> seen;
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        fs::path normal = fs::absolute(p, ec).lexically_normal();
        if (ec) normal = p.lexically_normal();
        // Comparing normalised paths makes a/../b.dxf and b.dxf one drawing.
        if (seen.insert(normal).second) out.push_back(pathToUtf8(normal));
    };
    for (const auto& input : inputs) {
        const fs::path p = pathFromUtf8(input);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& f : drawingsUnder(p)) add(f);
        } else {
            add(p);
        }
    }
    return out;
}

}  // namespace kovela::cli
