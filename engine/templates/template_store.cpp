#include "template_store.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/atomic_file.h"
#include "common/json_reader.h"
#include "common/time_text.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".json";
// A template is a few kilobytes; a synonym library with thousands of words well under a megabyte.
constexpr std::size_t kMaxTemplateFileBytes = 16 * 1024 * 1024;

// Listing runs before every task: a file that cannot be read is reported on
// the engine's error stream once per run, not on every list.
void warnSkippedOnce(const fs::path& file, const std::string& why) {
    static std::mutex mutex;
    static std::set<fs::path> warned;
    std::lock_guard lock(mutex);
    if (warned.insert(file).second) std::fprintf(stderr, "kovela_core: 模板文件已跳过：%s\n", why.c_str());
}


struct StoredTemplate {
    ojson config;
    std::string name;  // the "name" the file carries, empty for a bare configuration
};

// A stored file holds {"name", "type", "config", "updated_at"}; a file placed in
// a shared folder by hand may hold just the configuration object.
StoredTemplate loadTemplate(const fs::path& file) {
    // Bounded: a shared folder is writable by anyone on the LAN, and one file
    // nested a million deep must not take down every colleague's engine.
    JsonProblem why;
    auto read = readJsonFile(file, &why, kMaxTemplateFileBytes);
    if (!read) throw TemplateError("模板文件无法读取：" + pathToUtf8(file) + "：" + why.text);
    ojson& doc = *read;
    if (!doc.is_object()) throw TemplateError("模板文件不是有效的 JSON 对象：" + pathToUtf8(file));
    auto cfg = doc.find("config");
    auto type = doc.find("type");
    if (cfg != doc.end() && type != doc.end() && type->is_string()) {
        if (!cfg->is_object()) throw TemplateError("模板文件的 config 不是对象：" + pathToUtf8(file));
        auto name = doc.find("name");
        std::string stored = name != doc.end() && name->is_string() ? name->get<std::string>() : std::string();
        return {std::move(*cfg), std::move(stored)};
    }
    return {std::move(doc), {}};
}

// Linux file names hold at most 255 bytes, and a 100-character Chinese name is
// 300. Long names are stored under a shortened stem made unique by a hash of
// the full name, which the file itself carries.
std::string fileStemFor(const std::string& name) {
    constexpr std::size_t kMaxPlainBytes = 180, kKeptBytes = 150;
    if (name.size() <= kMaxPlainBytes) return name;
    // For "a" followed by 99 three-byte characters (298 bytes), byte 150 is the last byte of a
    // character, so the cut steps back to 148, where that character starts.
    std::size_t cut = kKeptBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    // At most 150 + 1 + 16 = 167 bytes, which is under the plain limit, so a shortened stem passed
    // through this function again stays as it is.
    return name.substr(0, cut) + "~" + hex;
}

// The template name a file in a kind's folder stands for, or empty when the
// file is not a template (temporary files, names no store would write).
std::string nameForFile(const std::string& stem, const StoredTemplate& stored) {
    // Either way the returned name maps back to this stem, so find() reaches the same file for a
    // name that list() gave. A file copied from a.json to b.json still carries "a" and is
    // therefore listed as "b".
    if (!stored.name.empty() && isValidTemplateName(stored.name) && fileStemFor(stored.name) == stem) return stored.name;
    // A stem over 180 bytes is left out here, because find() would look for it under its shortened
    // form.
    if (isValidTemplateName(stem) && fileStemFor(stem) == stem) return stem;
    return {};
}

fs::path templateFile(const fs::path& root, const std::string& type, const std::string& name) {
    return root / pathFromUtf8(type) / pathFromUtf8(fileStemFor(name) + kExtension);
}

// Adds every readable template of one kind under `root` to `out`, replacing
// entries of the same name (so the folder read last wins).
void collect(const fs::path& root, const std::string& type, std::map<std::string, TemplateRef>& out) {
    std::error_code ec;
    fs::directory_iterator it(root / pathFromUtf8(type), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() != kExtension || !it->is_regular_file(ec)) continue;
        const std::string stem = pathToUtf8(file.stem());
        if (stem.empty()) continue;
        try {
            StoredTemplate stored = loadTemplate(file);
            const std::string name = nameForFile(stem, stored);
            if (!name.empty()) out[name] = TemplateRef{name, std::move(stored.config)};
        } catch (const TemplateError& e) {
            // A broken file stays on disk for the user to repair; listing goes on.
            warnSkippedOnce(file, e.what());
        }
    }
}

}  // namespace

TemplateStore::TemplateStore(fs::path root, fs::path sharedSetting)
    : m_root(std::move(root)), m_sharedSetting(std::move(sharedSetting)) {
    std::error_code ec;
    for (const auto& kind : templateKinds()) fs::create_directories(m_root / kind, ec);
    if (m_sharedSetting.empty()) return;
    std::optional<ojson> doc = readJsonFile(m_sharedSetting);
    if (doc && doc->is_object() && doc->contains("dir") && (*doc)["dir"].is_string())
        m_shared = pathFromUtf8((*doc)["dir"].get<std::string>());
}

fs::path TemplateStore::sharedRoot() const {
    // The path is copied out under the lock, so callers can read a slow network folder without
    // blocking setSharedDir().
    std::lock_guard lock(m_mutex);
    return m_shared;
}

std::vector<TemplateRef> TemplateStore::list(const std::string& type) const {
    checkTemplateKind(type);
    std::map<std::string, TemplateRef> merged;
    // The shared folder is read first so that the local entries overwrite it.
    if (fs::path shared = sharedRoot(); !shared.empty()) collect(shared, type, merged);
    collect(m_root, type, merged);
    std::vector<TemplateRef> out;
    out.reserve(merged.size());
    for (auto& [name, ref] : merged) out.push_back(std::move(ref));
    return out;
}

std::optional<ojson> TemplateStore::find(const std::string& type, const std::string& name) const {
    checkTemplateKind(type);
    // An invalid name counts as not found instead of throwing as in save(), and it never becomes
    // part of a path.
    if (!isValidTemplateName(name)) return std::nullopt;
    // The local root comes first because here the first hit wins, the reverse of the order in
    // list(). If that file cannot be parsed, the exception ends the search and the shared folder
    // is not tried.
    std::vector<fs::path> roots{m_root};
    if (fs::path shared = sharedRoot(); !shared.empty()) roots.push_back(shared);
    for (const auto& root : roots) {
        const fs::path file = templateFile(root, type, name);
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return loadTemplate(file).config;
    }
    return std::nullopt;
}

void TemplateStore::save(const std::string& type, const std::string& name, const ojson& config) {
    checkTemplateKind(type);
    checkTemplateName(name);
    if (!config.is_object()) throw TemplateError("模板配置必须是 JSON 对象");
    ojson doc;
    doc["name"] = name;
    doc["type"] = type;
    doc["config"] = config;
    doc["updated_at"] = nowIsoUtc();
    std::error_code ec;
    fs::create_directories(m_root / type, ec);
    try {
        writeFileAtomic(templateFile(m_root, type, name), doc.dump(-1, ' ', false, ojson::error_handler_t::replace));
    } catch (const std::runtime_error& e) {
        throw TemplateError(std::string("模板保存失败：") + e.what());
    }
}

RemovedTemplate TemplateStore::remove(const std::string& name) {
    checkTemplateName(name);
    RemovedTemplate removed;
    for (const auto& kind : templateKinds()) {
        std::error_code ec;
        const fs::path file = templateFile(m_root, kind, name);
        if (fs::remove(file, ec)) removed.local = true;
        else if (ec) throw TemplateError("模板删除失败：" + pathToUtf8(file) + "：" + ec.message());
    }
    const fs::path shared = sharedRoot();
    if (shared.empty()) return removed;
    std::vector<fs::path> inShared;
    for (const auto& kind : templateKinds()) {
        std::error_code ec;
        const fs::path file = templateFile(shared, kind, name);
        if (fs::is_regular_file(file, ec)) inShared.push_back(file);
    }
    if (removed.local) {
        removed.sharedRemains = !inShared.empty();
        return removed;
    }
    for (const fs::path& file : inShared) {
        std::error_code ec;
        if (!fs::remove(file, ec) && ec)
            throw TemplateError("模板仅存在于共享目录，无法从共享目录删除：" + pathToUtf8(file) + "：" + ec.message());
        removed.shared = true;
    }
    return removed;
}

std::string TemplateStore::dir() const { return pathToUtf8(m_root); }

void TemplateStore::setSharedDir(const std::string& path) {
    fs::path shared;
    if (!path.empty()) {
        shared = pathFromUtf8(path);
        std::error_code ec;
        bool readable = fs::is_directory(shared, ec);
        if (readable) {
            fs::directory_iterator probe(shared, ec);
            readable = !ec;
        }
        if (!readable) throw TemplateError("共享模板目录不可访问：" + path);
    }
    std::lock_guard lock(m_mutex);
    if (!m_sharedSetting.empty()) {
        ojson doc;
        doc["dir"] = pathToUtf8(shared);
        try {
            writeFileAtomic(m_sharedSetting, doc.dump(2, ' ', false, ojson::error_handler_t::replace));
        } catch (const std::runtime_error& e) {
            throw TemplateError(std::string("共享模板目录设置无法保存：") + e.what());
        }
    }
    m_shared = std::move(shared);
}

std::string TemplateStore::sharedDir() const { return pathToUtf8(sharedRoot()); }

ojson TemplateStore::synonyms() const {
    ojson merged = ojson::object();
    std::map<std::string, std::set<std::string>> seen;
    for (const auto& ref : list("synonym")) {
        for (auto it = ref.config.begin(); it != ref.config.end(); ++it) {
            std::vector<std::string> labels;
            if (it->is_string()) labels.push_back(it->get<std::string>());
            else if (it->is_array())
                for (const auto& e : *it)
                    if (e.is_string()) labels.push_back(e.get<std::string>());
            // The field is added before its labels, so one whose value holds no strings still
            // appears, with an empty array.
            if (!merged.contains(it.key())) merged[it.key()] = ojson::array();
            // Templates arrive sorted by name. If the first gives "qty": "数量" and the second
            // "qty": ["数量", "件数"], the result is ["数量", "件数"].
            for (auto& label : labels)
                if (seen[it.key()].insert(label).second) merged[it.key()].push_back(label);
        }
    }
    return merged;
}

std::vector<TemplateRef> TemplateStore::resolveSelection(const ojson& selection, const std::string& type) const {
    checkTemplateKind(type);
    std::vector<std::string> names;
    if (selection.is_string()) {
        if (!selection.get<std::string>().empty()) names.push_back(selection.get<std::string>());
    } else if (selection.is_array()) {
        for (const auto& e : selection) {
            if (!e.is_string()) throw TemplateError("模板选择必须是名称或名称列表（" + type + "）");
            names.push_back(e.get<std::string>());
        }
    } else if (!selection.is_null()) {
        throw TemplateError("模板选择必须是名称或名称列表（" + type + "）");
    }

    std::vector<TemplateRef> out;
    std::set<std::string> taken;
    std::string unknown;
    for (const auto& name : names) {
        // The first mention fixes the position: ["b", "a", "b"] resolves to b, then a.
        if (!taken.insert(name).second) continue;
        if (auto config = find(type, name)) {
            out.push_back(TemplateRef{name, std::move(*config)});
        } else {
            // The loop goes on after a missing name so that one message can list several.
            unknown += (unknown.empty() ? "" : "、") + name;
        }
    }
    if (!unknown.empty()) throw TemplateError("找不到模板（" + type + "）：" + unknown);
    return out;
}

}  // namespace kovela
