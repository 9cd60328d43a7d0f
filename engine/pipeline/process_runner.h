#pragma once
// Runs a child program from an argument vector (never through a shell) and
// waits for it with a time-out. Output is discarded; only the outcome counts.

#include <atomic>
#include <string>
#include <vector>

namespace kovela::pipeline {

struct ProcessOutcome {
    bool started = false;
    bool timedOut = false;
    bool cancelled = false;
    int exitCode = -1;       // valid when started and neither timed out nor cancelled
    std::string error;       // why it could not start
};

// argv[0] is the program path. The child (with everything it started) is
// killed when the time-out passes or *cancel becomes true.
ProcessOutcome runProcess(const std::vector<std::string>& argv, int timeoutSec,
                          const std::atomic<bool>* cancel = nullptr);

}  // namespace kovela::pipeline
