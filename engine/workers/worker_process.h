#pragma once
// A long-lived helper program (a nodejs worker) that the engine starts and
// speaks to over its standard input and output, for libraries that have no
// C or C++ interface here (the OCR models' runtime, the DWG reader).
//
// Framing, both directions: a message is a 4-byte little-endian length and
// that many bytes of JSON (the header), then a 4-byte little-endian length
// and that many bytes of payload (may be zero). The worker's first message is
// {"ready": true, ...} once it has loaded what it needs; every request gets
// exactly one reply, in order. A reply {"error": "..."} is a refusal of that
// request alone; the worker stays usable unless it exits.
//
// Start-up is paid once: the process lives until the engine ends it. When it
// dies, hangs past a request's time-out or breaks the framing, the request in
// flight fails and the next request starts a new process.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovela::workers {

struct WorkerMessage {
    nlohmann::json header;
    std::string payload;
};

enum class WorkerFault {
    CannotStart,  // no runtime, no script, or no ready message in time
    TimedOut,     // no reply within the request's time-out; the process is ended
    Crashed,      // the process exited or closed its output mid-request
    Protocol,     // a malformed frame; the process is ended
    Refused,      // the worker answered {"error": ...}; it stays running
    Cancelled,    // the caller's cancel flag was set; the process is ended
};

class WorkerError : public std::runtime_error {
public:
    WorkerError(WorkerFault fault, const std::string& what) : std::runtime_error(what), m_fault(fault) {}
    WorkerFault fault() const { return m_fault; }

private:
    WorkerFault m_fault;
};

struct WorkerSetup {
    std::string name;               // "ocr", "dwg": used in messages
    std::vector<std::string> argv;  // argv[0] the runtime (nodejs), then the script and its arguments
    std::chrono::milliseconds startTimeout{20000};
    std::chrono::milliseconds requestTimeout{30000};
};

class WorkerProcess {
public:
    explicit WorkerProcess(WorkerSetup setup);
    ~WorkerProcess();  // ends the child and reaps it
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Sends one request and waits for its reply; starts the worker first when
    // none runs. Throws WorkerError. Calls are serialised per process.
    // timeout 0 means the setup's requestTimeout.
    WorkerMessage call(const WorkerMessage& request, std::chrono::milliseconds timeout = {},
                       const std::atomic<bool>* cancel = nullptr);

    // Ends the current process (if any); the next call starts a fresh one. For
    // workers whose library state is not to be trusted after a failed request.
    void restart();

    bool running() const;
    // How many processes this object has started, for tests and logs.
    int starts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where the worker programs live: <folder of kovela_core>/workers/<name>/main.js,
// or KOVELA_WORKERS_DIR/<name>/main.js. The runtime: KOVELA_NODE, else "nodejs"
// or "node" on PATH. Empty when not found.
std::string workerScript(const std::string& name);
std::string nodeRuntime();

}  // namespace kovela::workers
