#include "server/server_main.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/atomic_file.h"
#include "common/engine_stop.h"
#include "common/data_dir.h"
#include "server/engine_server.h"

namespace kovela {

namespace {

void printUsage() {
    std::fprintf(stderr,
                 "用法：kovela_core --port <端口> [--port-file <文件>]\n"
                 "      kovela_core parse <文件或目录…> -o result.xlsx [--bom] [--template 名称…]\n"
                 "  --port 0       由系统选择空闲端口（仅监听 127.0.0.1）\n"
                 "  --port-file F  端口号写入文件 F；标准输入关闭时引擎自动退出\n");
}

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // end == text catches text without a number and *end catches a tail, as in "80a". Values
    // beyond long are clamped by strtol and fail the range test. On failure port is left as it
    // was.
    if (!end || *end != '\0' || end == text || v < 0 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

std::mutex s_serverMutex;
server::EngineServer* s_server = nullptr;  // cleared before the server goes away

// Long enough for running work to notice the stop and the server to close;
// work that does not end by then is cut off with the process.
constexpr std::chrono::seconds kExitGrace{10};

// Blocks until stdin reaches end of file, then stops the server. Long work
// (a block expansion, a task's parse) sees the engine-wide stop and ends
// early; whatever still runs after the grace period does not keep an orphan
// engine alive: every file the engine writes is replaced whole or not at all.
void watchStdin() {
    char buf[256];
    while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
    }
    requestEngineStop();
    std::thread([] {
        std::this_thread::sleep_for(kExitGrace);
        std::fprintf(stderr, "kovela_core: work still running %lld s after the client left; exiting\n",
                     static_cast<long long>(kExitGrace.count()));
        std::_Exit(0);
    }).detach();
    std::lock_guard lock(s_serverMutex);
    if (s_server) s_server->stop();
}

struct ServerRegistration {
    explicit ServerRegistration(server::EngineServer* srv) {
        std::lock_guard lock(s_serverMutex);
        s_server = srv;
    }
    ~ServerRegistration() {
        std::lock_guard lock(s_serverMutex);
        s_server = nullptr;
    }
};

}  // namespace

int runServer(int argc, char** argv) {
    // -1 means that no port was given, since 0 is a valid request for a free one.
    int port = -1;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A trailing "--port" without a value fails the second test and ends up as an unknown
        // argument.
        if (a == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], port)) {
                std::fprintf(stderr, "kovela_core: 端口无效：%s\n", argv[i]);
                printUsage();
                return 2;
            }
        } else if (a == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else if (a == "--help" || a == "-h") {
            printUsage();
            return 0;
        } else {
            std::fprintf(stderr, "kovela_core: 未知参数：%s\n", a.c_str());
            printUsage();
            return 2;
        }
    }
    if (port < 0) {
        printUsage();
        return 2;
    }
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up mid-reply must not end the engine
#endif

    try {
        server::EngineServer srv(engineDataDir());
        // Declared after srv and so destroyed before it, also when bind throws.
        ServerRegistration registration(&srv);
        int bound = srv.bind(port);
        if (!portFile.empty()) {
            // Writes the bound port, which differs from the requested one for --port 0. It must
            // happen before listen, which blocks.
            writeFileAtomic(pathFromUtf8(portFile), std::to_string(bound));
            // Detached: a blocking read cannot be interrupted, and the process
            // ends right after the server stops anyway.
            std::thread(watchStdin).detach();
        }
        std::fprintf(stderr, "kovela_core: listening on 127.0.0.1:%d\n", bound);
        bool ok = srv.listen();
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kovela_core: %s\n", e.what());
        return 1;
    }
}

}  // namespace kovela
