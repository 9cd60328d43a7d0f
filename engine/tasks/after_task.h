#pragma once
// What happens to the source drawings when a task has run to its end: each
// successfully parsed source is copied to one folder, each failed one moved to
// a quarantine folder, and sources can take their drawing number as file name.
// A failed action is logged and never fails the task or loses a file.

#include <functional>
#include <string>
#include <vector>

namespace kovela {

struct AfterTaskConfig {
    std::string copySuccessDir;  // empty = no copy
    std::string moveFailDir;     // empty = no move
    bool renameByDrawing = false;

    bool any() const { return !copySuccessDir.empty() || !moveFailDir.empty() || renameByDrawing; }
};

struct SourceOutcome {
    std::string path;           // where the source is now
    bool parsed = false;        // parsed without failure
    std::string drawingNumber;  // first one found; empty when none
};

using AfterTaskLog = std::function<void(const std::string& level, const std::string& message)>;

// Carries the actions out in order: rename, copy of the parsed, move of the
// failed. Answers where each source is afterwards (its old path when it did
// not move), one entry per outcome.
std::vector<std::string> runAfterTask(const AfterTaskConfig& config, const std::vector<SourceOutcome>& sources,
                                      const AfterTaskLog& log);

}  // namespace kovela
