// The worker machinery against a real nodejs process: framing both ways,
// refusals, crashes, hangs, broken frames, cancelling, start-up faults, and
// that every process it starts is reaped.
#include "workers/worker_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace kovela::workers;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A non-empty mode becomes the last argument of the worker script, so the default gives a worker
// with no mode argument. The two timeouts are generous upper bounds; tests that expect a timeout
// pass or set a shorter one.
WorkerSetup testSetup(const std::string& mode = {}) {
    WorkerSetup setup;
    setup.name = "test";
    setup.argv = {nodeRuntime(), KOVELA_TEST_WORKER_JS, KOVELA_WORKER_PROTOCOL_JS};
    if (!mode.empty()) setup.argv.push_back(mode);
    setup.startTimeout = 20s;
    setup.requestTimeout = 60s;
    return setup;
}

WorkerMessage op(const std::string& name) { return WorkerMessage{{{"op", name}}, {}}; }

// Makes a call that is meant to fail and hands back its fault, copying the message to what when
// given. Other exception types pass through to the test. Cases that expect a crash or a refusal
// pass a zero timeout, so zero must not mean that the request expires at once.
WorkerFault faultOf(WorkerProcess& worker, const WorkerMessage& request, std::chrono::milliseconds timeout = {},
                    const std::atomic<bool>* cancel = nullptr, std::string* what = nullptr) {
    try {
        worker.call(request, timeout, cancel);
    } catch (const WorkerError& e) {
        if (what) *what = e.what();
        return e.fault();
    }
    // ADD_FAILURE records the failure without leaving the function, so the Refused below is only a
    // filler: a test expecting Refused still fails if the call succeeds.
    ADD_FAILURE() << "the call succeeded";
    return WorkerFault::Refused;
}

// Being an ordinary call, this starts a process when none is running, which is how the tests bring
// up both the first process and its replacement.
int pidOf(WorkerProcess& worker) { return worker.call(op("pid")).header.at("pid").get<int>(); }

// Signal 0 delivers nothing and only checks that the pid exists. An exited child that nobody has
// waited for still counts as existing, so ESRCH shows that it was reaped as well as dead.
bool processGone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The marker file a hanging request writes once the worker holds it.
struct Marker {
    // The test's own pid keeps concurrent test runs apart. Two markers in one run would share the
    // file.
    fs::path path = fs::temp_directory_path() / ("kovela_worker_marker_" + std::to_string(::getpid()));
    // A file left from before would make waitUntilHeld return before the worker has the request.
    Marker() { fs::remove(path); }
    ~Marker() { fs::remove(path); }
    WorkerMessage hang() const { return WorkerMessage{{{"op", "hang"}, {"marker", path.string()}}, {}}; }
    // Waits for content as well as existence, because a file can be seen after it is created but
    // before the pid is written into it.
    void waitUntilHeld() const {
        while (!fs::exists(path) || fs::file_size(path) == 0) std::this_thread::sleep_for(5ms);
    }
};

TEST(WorkerProcess, RuntimeIsFound) { ASSERT_FALSE(nodeRuntime().empty()) << "nodejs is needed (scripts/install-deps)"; }

TEST(WorkerProcess, CarriesHeadersAndPayloadsBothWaysOnOneProcess) {
    WorkerProcess worker(testSetup());
    std::string payload;
    // Gives 3145745 bytes. Since 131 is odd, each run of 256 steps passes through every byte
    // value: 0, 131, 6, 137 and so on.
    for (int i = 0; i < (3 << 20) + 17; ++i) payload.push_back(static_cast<char>(i * 131 % 256));
    // The explicit length 3 keeps the bytes after the leading NUL; without it the string would be
    // empty.
    for (const std::string& body : {payload, std::string(), std::string("\0\xff\x01", 3)}) {
        WorkerMessage request{{{"op", "echo"}, {"text", "图号 GB/T 13871.1 ✓"}, {"n", 42}}, body};
        WorkerMessage reply = worker.call(request);
        EXPECT_EQ(reply.header.at("echo"), request.header);
        EXPECT_EQ(reply.payload, body);
    }
    EXPECT_EQ(worker.starts(), 1);
    EXPECT_TRUE(worker.running());
}

TEST(WorkerProcess, ARefusalFailsThatRequestAloneAndKeepsTheProcess) {
    WorkerProcess worker(testSetup());
    int pid = pidOf(worker);
    std::string what;
    EXPECT_EQ(faultOf(worker, op("refuse"), {}, nullptr, &what), WorkerFault::Refused);
    EXPECT_NE(what.find("refused on request"), std::string::npos) << what;
    EXPECT_EQ(pidOf(worker), pid);
    EXPECT_EQ(worker.starts(), 1);
}

// Every way a request can break the process: the request fails with its own
// fault, the process is gone and reaped, and the next request runs on a new one.
TEST(WorkerProcess, ABrokenProcessFailsTheRequestAndTheNextStartsAnother) {
    struct Case {
        const char* op;
        std::chrono::milliseconds timeout;
        WorkerFault fault;
        const char* said;
    };
    const Case cases[] = {
        {"crash", 0ms, WorkerFault::Crashed, "crashing on request"},
        {"hang", 300ms, WorkerFault::TimedOut, "no reply in time"},
        {"badframe", 0ms, WorkerFault::Protocol, "malformed reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // A fresh worker for each case makes the count of 2 starts below hold every time.
        WorkerProcess worker(testSetup());
        int pid = pidOf(worker);
        std::string what;
        EXPECT_EQ(faultOf(worker, op(c.op), c.timeout, nullptr, &what), c.fault);
        EXPECT_NE(what.find(c.said), std::string::npos) << what;
        // These two checks must come before the next pidOf, which starts the replacement.
        EXPECT_FALSE(worker.running());
        EXPECT_TRUE(processGone(pid));
        EXPECT_NE(pidOf(worker), pid);
        EXPECT_EQ(worker.starts(), 2);
    }
}

TEST(WorkerProcess, AProcessKilledMidRequestIsReportedAndReplaced) {
    WorkerProcess worker(testSetup());
    Marker marker;
    // The call blocks the test's thread until the process dies, so the kill has to come from
    // another one. The pid is read from the marker, as the worker cannot be asked while it hangs.
    std::thread killer([&] {
        marker.waitUntilHeld();
        std::ifstream in(marker.path);
        int pid = 0;
        in >> pid;
        ::kill(pid, SIGKILL);
    });
    std::string what;
    EXPECT_EQ(faultOf(worker, marker.hang(), {}, nullptr, &what), WorkerFault::Crashed);
    killer.join();
    EXPECT_NE(what.find("killed by signal 9"), std::string::npos) << what;
    EXPECT_EQ(worker.call(op("echo")).header.at("echo").at("op"), "echo");
    EXPECT_EQ(worker.starts(), 2);
}

TEST(WorkerProcess, AProcessThatDiedWhileIdleIsReplacedBeforeTheRequest) {
    WorkerProcess worker(testSetup());
    int pid = pidOf(worker);
    ::kill(pid, SIGKILL);
    while (worker.running()) std::this_thread::sleep_for(5ms);
    // The wait above matters: without it this request could reach the old process before the
    // signal has taken effect.
    EXPECT_NE(pidOf(worker), pid);
    EXPECT_EQ(worker.starts(), 2);
}

TEST(WorkerProcess, CancellingEndsTheRequestInFlight) {
    WorkerProcess worker(testSetup());
    Marker marker;
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        marker.waitUntilHeld();
        cancel = true;
    });
    EXPECT_EQ(faultOf(worker, marker.hang(), {}, &cancel), WorkerFault::Cancelled);
    canceller.join();
    EXPECT_FALSE(worker.running());
    // The flag is still set from the first request, so this one is cancelled before any process is
    // launched.
    EXPECT_EQ(faultOf(worker, op("echo"), {}, &cancel), WorkerFault::Cancelled);
    EXPECT_EQ(worker.starts(), 1) << "a request cancelled before it starts starts nothing";
}

TEST(WorkerProcess, StartUpFaultsAreCannotStart) {
    struct Case {
        const char* mode;
        const char* said;
    };
    const Case cases[] = {
        {"exit", "told to leave at start"},
        {"silent", "no ready message in time"},
        {"not-ready", "not a ready message"},
        {"no-runtime", "cannot run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        WorkerSetup setup = testSetup(c.mode);
        // Only the program path is replaced, so the launch itself fails and the script never sees
        // the mode.
        if (std::string(c.mode) == "no-runtime") setup.argv[0] = "/nonexistent/nodejs";
        // Keeps the silent case from waiting out the 20 seconds of testSetup.
        setup.startTimeout = 500ms;
        WorkerProcess worker(setup);
        std::string what;
        EXPECT_EQ(faultOf(worker, op("echo"), {}, nullptr, &what), WorkerFault::CannotStart);
        EXPECT_NE(what.find(c.said), std::string::npos) << what;
        EXPECT_FALSE(worker.running());
    }
}

TEST(WorkerProcess, EndingAndRestartingReapTheProcess) {
    int first = 0;
    int second = 0;
    {
        WorkerProcess worker(testSetup());
        first = pidOf(worker);
        // Ends the process without launching another; the second start happens only at the next
        // pidOf.
        worker.restart();
        EXPECT_FALSE(worker.running());
        EXPECT_TRUE(processGone(first));
        second = pidOf(worker);
        EXPECT_EQ(worker.starts(), 2);
    }
    // The inner scope has closed, so this checks the destructor's reaping, where the earlier check
    // covered restart.
    EXPECT_TRUE(processGone(second));
    // With WNOHANG, waitpid returns 0 for a child still running and a pid for one that has exited,
    // so -1 means the test process has no children left at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left unreaped";
}

TEST(WorkerLocations, ScriptsAndRuntimeAreLookedUpAsNamed) {
    fs::path dir = fs::temp_directory_path() / ("kovela_workers_dir_" + std::to_string(::getpid()));
    fs::create_directories(dir / "ocr");
    std::ofstream(dir / "ocr" / "main.js") << "// a worker\n";
    ::setenv("KOVELA_WORKERS_DIR", dir.c_str(), 1);
    EXPECT_EQ(workerScript("ocr"), (dir / "ocr" / "main.js").string());
    EXPECT_EQ(workerScript("../ocr"), "");
    EXPECT_EQ(workerScript("nothing-here"), "");
    ::unsetenv("KOVELA_WORKERS_DIR");
    fs::remove_all(dir);

    // Looked up before the override, so that the same path can be named explicitly further down.
    std::string found = nodeRuntime();
    ::setenv("KOVELA_NODE", "/nonexistent/nodejs", 1);
    EXPECT_EQ(nodeRuntime(), "") << "a named runtime that is missing is not swapped for another";
    ::setenv("KOVELA_NODE", found.c_str(), 1);
    EXPECT_EQ(nodeRuntime(), found);
    ::unsetenv("KOVELA_NODE");
}

}  // namespace
