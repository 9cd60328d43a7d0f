#pragma once
// The engine's template library: one JSON file per template under
// <root>/<type>/<name>.json, holding {"name", "type", "config", "updated_at"}.
// An optional shared folder with the same layout (typically a network share)
// is merged in when listing; a local template wins over a shared one of the
// same name. Saves go to the local folder only, atomically; deleting a template
// that exists only in the shared folder deletes it there. The shared folder
// setting is kept in a file of its own, so it holds from the engine's start.
//
// Safe to use from several threads: files are replaced by rename and the
// shared-folder setting is guarded.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "template_name.h"

namespace kovela {

// What a delete did.
struct RemovedTemplate {
    bool local = false;          // removed from the local library
    bool shared = false;         // it existed only in the shared folder, and was removed there
    bool sharedRemains = false;  // a shared template of that name now shows in its place
    bool any() const { return local || shared; }
};

class TemplateStore {
public:
    // Creates the root folder and one folder per kind if they are missing.
    // sharedSetting: the file that keeps the shared folder across starts (none:
    // the setting lasts as long as the store). A kept folder is used even when
    // it cannot be reached now (a share that comes back later).
    explicit TemplateStore(std::filesystem::path root, std::filesystem::path sharedSetting = {});

    // Templates of one kind, local and shared merged, sorted by name.
    // Files that cannot be read or parsed are skipped (and left in place).
    std::vector<TemplateRef> list(const std::string& type) const;

    // The configuration of the local template, else of the shared one; none
    // when neither exists. Throws TemplateError for an unknown type or a file
    // that cannot be parsed.
    std::optional<ojson> find(const std::string& type, const std::string& name) const;

    // Throws TemplateError for an unknown type, an invalid name, a configuration
    // that is not an object, or a failed write.
    void save(const std::string& type, const std::string& name, const ojson& config);

    // Removes the name from every local kind; when no local template has the
    // name, from every kind of the shared folder. Throws TemplateError for an
    // invalid name or a file that cannot be removed (naming it).
    RemovedTemplate remove(const std::string& name);

    std::string dir() const;

    // Empty clears. Throws TemplateError("共享模板目录不可访问：" + path) for a
    // folder that does not exist or cannot be listed, and TemplateError when
    // the setting cannot be kept; the old folder then stays.
    void setSharedDir(const std::string& path);
    std::string sharedDir() const;

    // Every "synonym" template merged into one object: field -> list of labels,
    // labels de-duplicated in order of first appearance.
    ojson synonyms() const;

    // The templates a task or a command line names, in the given order.
    // selection: null or "" (none), a name, or an array of names (duplicates
    // count once). Throws TemplateError("找不到模板（<type>）：a、b") listing
    // every unknown name, and TemplateError for a selection of another JSON type.
    std::vector<TemplateRef> resolveSelection(const ojson& selection, const std::string& type) const;

private:
    std::filesystem::path sharedRoot() const;

    std::filesystem::path m_root;
    std::filesystem::path m_sharedSetting;
    mutable std::mutex m_mutex;
    std::filesystem::path m_shared;  // guarded by m_mutex
};

}  // namespace kovela
