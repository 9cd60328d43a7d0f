#pragma once
// What every route group shares: the data folder, the task runtime and the
// template store. Owned by EngineServer; routes hold references to it.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "tasks/task_manager.h"

namespace kovela {
class TemplateStore;
}

namespace kovela::server {

struct ServerContext {
    std::filesystem::path dataDir;
    std::string version;
    std::unique_ptr<TaskManager> tasks;
    std::shared_ptr<TemplateStore> templates;
    std::atomic<int> port{0};

    // The converter of the most recent task, for previews of DWG files
    // (the preview call itself carries no converter settings).
    std::mutex odaMutex;
    std::string odaPath;
    std::string odaVersion = "ACAD2018";
    int odaTimeout = 120;
};

}  // namespace kovela::server
