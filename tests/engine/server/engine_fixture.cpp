/*
 * Runs an engine for the tests, either on a thread of the test process or as a child process, and
 * talks to it over local HTTP. Both ways ask for port 0 so that parallel runs do not collide, and
 * learn the real port from bind() or from a file the child writes. The child form can be killed or
 * lose its stdin, which a thread cannot. Waiting is done by polling through waitFor, and the
 * remaining helpers write drawings and build the task requests sent to the engine.
 */
#include "engine_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "samples/sample_drawings.h"

#ifndef KOVELA_CORE_EXE
#error "KOVELA_CORE_EXE must name the engine executable"
#endif

namespace kovela::test {

namespace fs = std::filesystem;

TempDir::TempDir() { m_path = makeFreshTempDir("kovela_test_"); }

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of a destructor, which would
    // end the test program.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

EngineClient::EngineClient(int port) : m_port(port), m_client("127.0.0.1", port) {
    m_client.set_connection_timeout(5, 0);
    m_client.set_read_timeout(30, 0);
}

namespace {

// Never throws on a bad answer. Without a response the reply keeps its default values, and a body
// that is not JSON becomes null.
Reply toReply(const httplib::Result& res) {
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.body = ojson::parse(res->body, nullptr, false);
    if (r.body.is_discarded()) r.body = nullptr;
    return r;
}

}  // namespace

Reply EngineClient::get(const std::string& path) { return toReply(m_client.Get(path.c_str())); }

Reply EngineClient::post(const std::string& path, const ojson& body) {
    return toReply(m_client.Post(path.c_str(), body.dump(), "application/json; charset=utf-8"));
}

Reply EngineClient::postRaw(const std::string& path, const std::string& body, const httplib::Headers& headers) {
    return toReply(m_client.Post(path.c_str(), headers, body, "application/json"));
}

EngineInProcess::EngineInProcess(const fs::path& dataDir)
    : m_server(std::make_unique<server::EngineServer>(dataDir)) {
    // Binding comes before the thread starts, because the health poll below needs the port number.
    m_port = m_server->bind(0);
    m_thread = std::thread([this] { m_server->listen(); });
    waitFor([this] { return EngineClient(m_port).get("/api/health").status == 200; }, 5000);
}

EngineInProcess::~EngineInProcess() {
    // stop() lets listen() return so that the join can finish. The server is destroyed last, since
    // the thread uses it until then.
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

EngineProcess::EngineProcess(const fs::path& xdgDataHome) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, and the counter separates
    // engines within one of them.
    fs::path portFile = fs::temp_directory_path() /
                        ("kovela_port_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".txt");
    fs::remove(portFile);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    std::string exe = KOVELA_CORE_EXE;
    std::string pf = portFile.string();
    // putenv keeps the pointer instead of copying the text, so the string has to stay alive until
    // execl replaces the child.
    std::string xdg = "XDG_DATA_HOME=" + xdgDataHome.string();
    m_pid = fork();
    if (m_pid == 0) {
        dup2(pipeFds[0], 0);
        close(pipeFds[0]);
        // The child must drop its copy of the write end. While it held one, closing the parent's
        // end would never bring end of input on its stdin.
        close(pipeFds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        putenv(xdg.data());
        execl(exe.c_str(), exe.c_str(), "--port", "0", "--port-file", pf.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffers inherited from
        // the test process.
        _exit(127);
    }
    close(pipeFds[0]);
    m_stdinFd = pipeFds[1];
    // The file may not exist yet or may still be empty; reading a number then fails and the poll
    // goes on.
    bool ok = waitFor([&] {
        std::ifstream in(portFile);
        int p = 0;
        if (in >> p && p > 0) {
            m_port = p;
            return true;
        }
        return false;
    }, 10000);
    fs::remove(portFile);
    if (!ok) throw std::runtime_error("engine did not write its port file");
}

EngineProcess::~EngineProcess() {
    if (m_pid > 0) kill9();
    if (m_stdinFd >= 0) close(m_stdinFd);
}

void EngineProcess::kill9() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // Collects the ended child so that no zombie remains. Setting the id to -1 afterwards turns a
    // second call into a no-op.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void EngineProcess::closeStdin() {
    if (m_stdinFd >= 0) close(m_stdinFd);
    m_stdinFd = -1;
}

bool EngineProcess::waitExit(int timeoutMs) {
    if (m_pid <= 0) return true;
    bool ended = waitFor([&] {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs. The call that reports the
        // end also reaps it, so the id must not be used again.
        return waitpid(m_pid, &status, WNOHANG) == m_pid;
    }, timeoutMs);
    if (ended) m_pid = -1;
    return ended;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline counts a condition that came true during the final sleep,
    // and tests it once even with a timeout of 0.
    return pred();
}

std::vector<std::string> writePartDrawings(const fs::path& dir, const std::string& prefix, int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        std::string number = "DN-" + prefix + "-" + std::to_string(i);
        fs::path p = dir / (prefix + "_" + number + ".dxf");
        std::ofstream(p, std::ios::binary) << samplePartDxf(number, "零件" + std::to_string(i));
        files.push_back(p.string());
    }
    return files;
}

fs::path writeBrokenDxf(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // Group code 10 is the start x of the line and needs a number, so the word there makes the
    // file unreadable.
    std::ofstream(file, std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n";
    return file;
}

// Gives the settings most tests share; a test then changes single keys, such as after_task, before
// posting.
ojson taskRequest(const std::string& id, const std::vector<std::string>& files, const std::string& outputPath) {
    ojson extra;
    extra["oda_path"] = "";
    extra["oda_version"] = "ACAD2018";
    extra["oda_timeout"] = 60;
    extra["oda_retries"] = 1;
    extra["concurrency"] = 1;
    extra["corrupted_policy"] = "warn";
    extra["hash_cache"] = false;
    extra["bom_per_file_sheet"] = false;
    extra["ocr_scale"] = 2.0;
    extra["ocr_lang"] = "chi_sim+eng";
    extra["ocr_denoise"] = true;
    extra["ocr_keep_temp"] = false;
    extra["after_task"] = ojson::object();
    ojson r;
    r["task_id"] = id;
    r["task_name"] = "任务1";
    r["files"] = files;
    r["output_path"] = outputPath;
    r["source_type"] = "auto";
    r["parsing_mode"] = "attribute_block";
    r["enable_bom"] = true;
    r["title_bar_template"] = nullptr;
    r["dxf_bom_template"] = nullptr;
    r["pdf_bom_template"] = nullptr;
    r["ocr_template"] = nullptr;
    r["extra"] = extra;
    return r;
}

// An answer other than 200 keeps the poll going, so a task that is not yet known is not mistaken
// for an ended one. On timeout the result is empty, which matches no end status.
std::string waitForTaskEnd(EngineClient& client, const std::string& id, int timeoutMs) {
    std::string status;
    waitFor([&] {
        Reply r = client.get("/api/task/progress/" + id);
        if (r.status != 200) return false;
        status = r.body.value("status", std::string());
        return status != "running" && status != "paused";
    }, timeoutMs);
    return status == "running" || status == "paused" ? std::string() : status;
}

}  // namespace kovela::test
