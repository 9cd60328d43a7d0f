/*
 * Keeps a JSON list of handled drawings, keyed by path, with size, time and content hash. The
 * constructor loads it, contains() and remember() work on the map in memory, and save() writes it
 * back. Changes only set m_dirty, so they reach the disk when the caller next calls save(). There
 * is no locking, so one thread has to own the object.
 */
#include "hotfolder/done_files.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/json_reader.h"
#include "common/records.h"
#include "tasks/hash_cache.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// More than any folder a person watches; the oldest-named go beyond it.
constexpr std::size_t kMaxRemembered = 200000;

std::int64_t ticksOf(fs::file_time_type t) { return static_cast<std::int64_t>(t.time_since_epoch().count()); }

}  // namespace

DoneFiles::DoneFiles(fs::path listFile) : m_listFile(std::move(listFile)) {
    if (m_listFile.empty()) return;
    // The list is ours, but it sits in a folder others can write: read it
    // through the bounded reader like every other file the engine reads.
    std::optional<ojson> read = readJsonFile(m_listFile);
    if (!read) return;
    const ojson& doc = *read;
    if (!doc.is_object() || !doc.contains("files") || !doc["files"].is_array()) return;
    for (const ojson& e : doc["files"]) {
        if (!e.is_object()) continue;
        auto path = e.find("path"), size = e.find("size"), mtime = e.find("mtime"), hash = e.find("sha256");
        // One malformed entry is passed over and the rest still load. The time may be negative,
        // since the file clock's epoch is up to the implementation, so it only has to be an
        // integer.
        if (path == e.end() || !path->is_string() || size == e.end() || !size->is_number_unsigned() ||
            mtime == e.end() || !mtime->is_number_integer() || hash == e.end() || !hash->is_string())
            continue;
        // Files gone since are forgotten.
        std::error_code ec;
        if (!fs::exists(pathFromUtf8(path->get<std::string>()), ec)) {
            m_dirty = true;
            continue;
        }
        m_entries[path->get<std::string>()] = {size->get<std::uintmax_t>(), mtime->get<std::int64_t>(),
                                               hash->get<std::string>()};
    }
}

bool DoneFiles::contains(const fs::path& file, std::uintmax_t size, fs::file_time_type mtime) {
    auto it = m_entries.find(pathToUtf8(file));
    // Cheapest test first: the file is hashed only when the size matches and the time does not.
    if (it == m_entries.end() || it->second.size != size) return false;
    if (it->second.mtime == ticksOf(mtime)) return true;
    auto hash = sha256OfFile(file);
    if (!hash || *hash != it->second.sha256) return false;
    // Taking over the new time spares the next call the hash.
    it->second.mtime = ticksOf(mtime);
    m_dirty = true;
    return true;
}

void DoneFiles::remember(const fs::path& file, std::uintmax_t size, fs::file_time_type mtime) {
    auto hash = sha256OfFile(file);
    if (!hash) return;  // unreadable now: nothing to compare against later
    // Only a new path makes the map grow, so updating a known one evicts nothing.
    if (m_entries.size() >= kMaxRemembered && !m_entries.count(pathToUtf8(file))) m_entries.erase(m_entries.begin());
    m_entries[pathToUtf8(file)] = {size, ticksOf(mtime), *hash};
    m_dirty = true;
}

void DoneFiles::save() {
    if (!m_dirty || m_listFile.empty()) return;
    ojson files = ojson::array();
    for (const auto& [path, e] : m_entries)
        files.push_back({{"path", path}, {"size", e.size}, {"mtime", e.mtime}, {"sha256", e.sha256}});
    ojson doc;
    doc["files"] = std::move(files);
    std::error_code ec;
    fs::create_directories(m_listFile.parent_path(), ec);
    writeFileAtomic(m_listFile, doc.dump(-1, ' ', false, ojson::error_handler_t::replace));
    // Reached only when the write succeeded; after a throw the flag stays set and the next save()
    // tries again.
    m_dirty = false;
}

}  // namespace kovela
