#pragma once
// What every route group shares: the data folder, the task runtime and the
// template store. Owned by EngineServer; routes hold references to it.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "hotfolder/hot_folder.h"
#include "server/engine_log.h"
#include "tasks/task_manager.h"

namespace kovela {
class TemplateStore;
class HotFolder;
}

namespace kovela::server {

struct ServerContext {
    std::filesystem::path dataDir;
    std::string version;
    std::unique_ptr<TaskManager> tasks;
    std::shared_ptr<TemplateStore> templates;
    std::atomic<int> port{0};

    std::unique_ptr<EngineLog> log;
    // Declared last so it stops watching before the services it uses go.
    std::unique_ptr<HotFolder> hotFolder;
};

}  // namespace kovela::server
