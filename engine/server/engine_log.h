#pragma once
// The engine's own log: what the engine did on its own account (the hot
// folder), one line per event, appended to <data>/logs/engine.log and echoed
// on standard error. Task logs stay with their tasks.

#include <filesystem>
#include <mutex>
#include <string>

namespace kovela::server {

class EngineLog {
public:
    explicit EngineLog(std::filesystem::path file);
    void write(const std::string& level, const std::string& message);
    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    std::mutex m_mutex;
};

}  // namespace kovela::server
