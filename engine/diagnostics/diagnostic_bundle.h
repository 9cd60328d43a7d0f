#pragma once
// The diagnostic package: one zip with what a maintainer needs to see why
// something went wrong on a user's machine, without the drawings themselves.
// It holds engine.json (version, data folder, memory, the tasks), one log per
// task, the snapshot listing, the engine's own log and the client's *.log files.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kovela {

class TaskManager;

// A package that could not be made; the message is shown to the user.
class DiagnosticError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DiagnosticSources {
    std::filesystem::path dataDir;    // the package goes to <dataDir>/diagnostics/
    std::string version;
    const TaskManager* tasks = nullptr;
    std::filesystem::path engineLog;  // left out when empty or missing
    std::string clientLogsDir;        // UTF-8; none when empty
};

// Writes the package atomically and answers its path. Throws DiagnosticError.
std::filesystem::path writeDiagnosticBundle(const DiagnosticSources& sources);

}  // namespace kovela
