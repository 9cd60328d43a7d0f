/*
 * Turns the rows of a ledger into a list of existing drawings and a list of entries that could not
 * be found. For each sheet it picks a path column, a number column or both, then resolves every
 * data row, trying the path cell first and the number only when the path gives nothing. One folder
 * index, one cache of resolved cells and the sets that suppress duplicates are shared by all
 * sheets of a call, so a drawing named on two sheets is listed once. The index walks the disk only
 * when a direct lookup is not enough.
 */
#include "ledger/ledger_paths.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "common/plain_text.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// How many rows from the top may hold the header (title rows often come first).
constexpr std::size_t kHeaderSearchRows = 20;
// A bare name is searched below the ledger's folder; this bounds the walk.
constexpr std::size_t kMaxIndexedFiles = 200000;

std::string trimmed(const std::string& s) {
    std::string out = trimBlank(s);
    // Full-width blanks around Chinese headers.
    while (out.rfind("\xE3\x80\x80", 0) == 0) out.erase(0, 3);
    while (out.size() >= 3 && out.compare(out.size() - 3, 3, "\xE3\x80\x80") == 0) out.resize(out.size() - 3);
    return out;
}

// Header text folded for matching: lower case, no blanks, underscores or colons.
std::string headerKey(const std::string& s) {
    // "Drawing No." becomes "drawingno". Dropping single bytes cannot damage Chinese text, because
    // UTF-8 uses no ASCII bytes inside longer characters.
    std::string out;
    for (unsigned char c : asciiLower(trimmed(s)))
        if (c != ' ' && c != '_' && c != '-' && c != ':' && c != '.') out.push_back(static_cast<char>(c));
    for (const char* colon : {"\xEF\xBC\x9A"}) {  // full-width colon
        for (std::size_t at; (at = out.find(colon)) != std::string::npos;) out.erase(at, 3);
    }
    return out;
}

bool isPathHeader(const std::string& cell) {
    // Entries must be spelled as headerKey leaves its result, in lower case and without blanks or
    // separators; "file_name" could never match here.
    static const std::set<std::string> keys = {"路径", "文件路径", "图纸路径", "完整路径", "文件名", "文件名称", "图纸文件",
                                               "文件", "图纸文件名", "path", "filepath", "fullpath", "file",
                                               "filename", "drawingfile", "drawingpath"};
    return keys.count(headerKey(cell)) != 0;
}

bool isNumberHeader(const std::string& cell) {
    static const std::set<std::string> keys = {"图号", "图纸编号", "图纸号", "零件图号", "代号", "drawingno",
                                               "drawingnumber", "dwgno", "partno", "partnumber"};
    return keys.count(headerKey(cell)) != 0;
}

bool hasDrawingExtension(const std::string& s) { return isDrawingFile(pathFromUtf8(trimmed(s))); }

struct Columns {
    std::size_t firstDataRow = 0;
    std::optional<std::size_t> path;
    std::optional<std::size_t> number;
};

// The first row with a known header wins, and both columns are taken from that same row. Within it
// the leftmost match of each kind counts. A header in row index 2 makes firstDataRow 3; without a
// header it stays 0, so the first row is read as data.
Columns findColumns(const LedgerSheet& sheet) {
    Columns cols;
    for (std::size_t r = 0; r < sheet.size() && r < kHeaderSearchRows; ++r) {
        for (std::size_t c = 0; c < sheet[r].size(); ++c) {
            if (!cols.path && isPathHeader(sheet[r][c])) cols.path = c;
            if (!cols.number && isNumberHeader(sheet[r][c])) cols.number = c;
        }
        if (cols.path || cols.number) {
            cols.firstDataRow = r + 1;
            return cols;
        }
    }
    // No header: the column whose cells most often end in a drawing extension.
    std::map<std::size_t, std::size_t> hits;
    for (const LedgerRow& row : sheet)
        for (std::size_t c = 0; c < row.size(); ++c)
            if (hasDrawingExtension(row[c])) ++hits[c];
    std::size_t best = 0, bestHits = 0;
    // The map runs from the lowest column up and the comparison is strict, so on equal counts the
    // leftmost column is kept.
    for (auto [c, n] : hits)
        if (n > bestHits) best = c, bestHits = n;
    if (bestHits > 0) cols.path = best;
    return cols;
}

// Files below the ledger's folder by lower-case name, built on first need.
class FolderIndex {
public:
    explicit FolderIndex(fs::path root) : m_root(std::move(root)) {}

    // The walk is put off until a lookup needs it; a ledger whose path cells all resolve directly
    // never pays for it.
    const std::multimap<std::string, fs::path>& byName() {
        if (!m_built) build();
        return m_byName;
    }

private:
    void build() {
        // Set before the walk, so that a folder that cannot be read leaves an empty or partial
        // index and is not walked again for every row.
        m_built = true;
        std::error_code ec;
        fs::recursive_directory_iterator it(m_root, fs::directory_options::skip_permission_denied, ec), end;
        std::size_t seen = 0;
        // The limit counts every entry visited, folders included, and not just the files stored.
        for (; !ec && it != end && seen < kMaxIndexedFiles; it.increment(ec), ++seen) {
            std::error_code e2;
            if (it->is_directory(e2) && pathToUtf8(it->path().filename()).rfind('.', 0) == 0) {
                it.disable_recursion_pending();  // hidden folders hold no ledger drawings
                continue;
            }
            if (it->is_regular_file(e2)) m_byName.emplace(asciiLower(pathToUtf8(it->path().filename())), it->path());
        }
    }

    fs::path m_root;
    bool m_built = false;
    std::multimap<std::string, fs::path> m_byName;
};

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Every existing drawing a path cell names (usually one).
std::vector<fs::path> resolvePathCell(const std::string& cell, const fs::path& folder, FolderIndex& index) {
    // Returns at most one path. Candidates are tried as written, absolute or relative to the
    // ledger's folder, before the index is asked. A cell without a drawing extension gives one
    // candidate per known extension, and their order in kDrawingExtensions decides which wins.
    fs::path p = pathFromUtf8(cell);
    std::vector<std::string> names;
    if (hasDrawingExtension(cell)) names.push_back(cell);
    else
        for (const char* e : kDrawingExtensions) names.push_back(cell + e);  // a file name column without extensions
    for (const std::string& n : names) {
        fs::path candidate = pathFromUtf8(n);
        if (candidate.is_absolute()) {
            if (isFile(candidate)) return {candidate};
            continue;
        }
        if (isFile(folder / candidate)) return {folder / candidate};
    }
    // A bare name: the first file of that name below the ledger's folder.
    if (!p.has_parent_path()) {
        // The index is keyed by lower-case name, so this step ignores ASCII case. Among files of
        // equal name the one met first in the walk is taken.
        for (const std::string& n : names) {
            auto range = index.byName().equal_range(asciiLower(n));
            if (range.first != range.second) return {range.first->second};
        }
    }
    return {};
}

// Drawings whose file name is the number, or starts with it and a separator.
std::vector<fs::path> drawingsNamedAfter(const std::string& number, FolderIndex& index) {
    std::string key = asciiLower(number);
    std::vector<fs::path> found;
    const auto& byName = index.byName();
    // Names sharing a prefix are neighbours in the sorted index, so the scan starts at the first
    // candidate and ends at the first name without the prefix.
    for (auto it = byName.lower_bound(key); it != byName.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
        const auto& [name, path] = *it;
        if (!hasDrawingExtension(name)) continue;
        std::string rest = name.substr(key.size());
        // For the number "a-1", "a-1.dwg" leaves ".dwg" and is exact, and "a-1_b.dwg" is accepted
        // for its separator. "a-10.dwg" leaves "0.dwg" and is rejected, so a longer number is not
        // mistaken for this one.
        bool exact = rest.find('.') == 0 && rest.find('.', 1) == std::string::npos;
        bool separated = !rest.empty() && (rest[0] == '_' || rest[0] == ' ' || rest[0] == '-');
        if (exact || separated) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

LedgerDrawings ledgerDrawings(const std::vector<LedgerSheet>& sheets, const fs::path& ledgerFolder) {
    LedgerDrawings out;
    FolderIndex index(ledgerFolder);
    std::set<fs::path> taken;
    std::set<std::string> missingSeen;
    std::map<std::string, std::vector<fs::path>> resolved;
    bool anyColumn = false;
    auto add = [&](const fs::path& p) {
        std::error_code ec;
        // Duplicates are judged by the resolved path, so "x/../a.dwg" and "a.dwg" count as one
        // file where x is a plain folder. The output keeps the path as found, only tidied.
        fs::path key = fs::weakly_canonical(p, ec);
        if (ec) key = p;
        if (taken.insert(key).second) out.files.push_back(pathToUtf8(p.lexically_normal()));
    };
    for (const LedgerSheet& sheet : sheets) {
        Columns cols = findColumns(sheet);
        if (!cols.path && !cols.number) continue;
        anyColumn = true;
        for (std::size_t r = cols.firstDataRow; r < sheet.size(); ++r) {
            const LedgerRow& row = sheet[r];
            // Rows may be shorter than the header row; a missing cell is treated as empty.
            std::string path = cols.path && *cols.path < row.size() ? trimmed(row[*cols.path]) : std::string();
            std::string number = cols.number && *cols.number < row.size() ? trimmed(row[*cols.number]) : std::string();
            std::vector<fs::path> found;
            if (path.empty() && number.empty()) continue;
            if (!path.empty()) {
                // Ledgers repeat names (one row per sheet of a drawing): resolve each once.
                auto hit = resolved.find(path);
                // Failed lookups are cached as well, as an empty list, so a repeated missing name
                // is not searched again.
                if (hit == resolved.end()) hit = resolved.emplace(path, resolvePathCell(path, ledgerFolder, index)).first;
                found = hit->second;
            }
            if (found.empty() && !number.empty()) found = drawingsNamedAfter(number, index);
            // A row is reported under its path text when it has one, even if its number was tried
            // too.
            if (found.empty() && missingSeen.insert(path.empty() ? number : path).second)
                out.missing.push_back(path.empty() ? number : path);
            for (const fs::path& f : found) add(f);
        }
    }
    // Sheets without a usable column are skipped above; the import fails only when that holds for
    // all of them.
    if (!anyColumn) throw LedgerError("台账中未找到图纸路径列（路径、文件名或图号）");
    return out;
}

LedgerDrawings importLedger(const fs::path& ledgerFile) {
    std::vector<LedgerSheet> sheets = readLedgerSheets(ledgerFile);
    std::error_code ec;
    // Made absolute first, because a bare ledger name such as "list.csv" has an empty parent path.
    fs::path folder = fs::absolute(ledgerFile, ec).parent_path();
    return ledgerDrawings(sheets, folder);
}

}  // namespace kovela
