#pragma once
// Test support: a real engine on an ephemeral loopback port, either inside the
// test process (EngineInProcess) or as a child kovela_core process that a test
// may kill (EngineProcess), plus JSON helpers over cpp-httplib's client.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/records.h"
#include "server/engine_server.h"

namespace kovela::test {

// A fresh folder under the system temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

struct Reply {
    int status = 0;  // 0: no answer at all
    ojson body;      // null when the body is not JSON
};

// JSON calls with the headers the real client sends.
class EngineClient {
public:
    explicit EngineClient(int port);
    Reply get(const std::string& path);
    Reply post(const std::string& path, const ojson& body);
    Reply postRaw(const std::string& path, const std::string& body, const httplib::Headers& headers = {});
    int port() const { return m_port; }

private:
    int m_port;
    httplib::Client m_client;
};

class EngineInProcess {
public:
    // dataDir: the engine's data folder (templates, snapshots, caches).
    explicit EngineInProcess(const std::filesystem::path& dataDir);
    ~EngineInProcess();
    int port() const { return m_port; }
    EngineClient client() const { return EngineClient(m_port); }

private:
    std::unique_ptr<server::EngineServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// kovela_core --port 0 --port-file F as a child, with XDG_DATA_HOME set and a
// pipe on its standard input (closing it ends the engine).
class EngineProcess {
public:
    explicit EngineProcess(const std::filesystem::path& xdgDataHome);
    ~EngineProcess();
    int port() const { return m_port; }
    EngineClient client() const { return EngineClient(m_port); }
    void kill9();            // SIGKILL, then reap
    void closeStdin();       // the client went away
    bool waitExit(int timeoutMs);  // true when the process has ended
    int pid() const { return m_pid; }

private:
    int m_pid = -1;
    int m_stdinFd = -1;
    int m_port = 0;
};

// Polls until pred() holds or the time runs out; answers pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

// Writes n small part drawings "<prefix>_<i>.dxf" (drawing number DN-<prefix>-<i>) into dir.
std::vector<std::string> writePartDrawings(const std::filesystem::path& dir, const std::string& prefix, int n);

// A DXF the reader refuses (a coordinate that is no number), its folder made
// when missing; answers the path.
std::filesystem::path writeBrokenDxf(const std::filesystem::path& file);

// A task request with the client's keys and defaults.
ojson taskRequest(const std::string& id, const std::vector<std::string>& files, const std::string& outputPath);

// Polls progress until the status is final; answers that status ("" on time-out).
std::string waitForTaskEnd(EngineClient& client, const std::string& id, int timeoutMs = 60000);

}  // namespace kovela::test
