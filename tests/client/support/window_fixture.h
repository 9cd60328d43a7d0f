#pragma once
// A main window for tests, in a sandboxed home, with every modal question
// answered by script: either against a scripted loopback engine or against the
// real engine started from the build's program folder.
#include <QString>
#include <memory>

#include "scripted_server.h"
#include "services/process_communicator.h"
#include "test_support.h"
#include "ui/main_state.h"
#include "ui/main_window.h"

namespace kovela::test {

struct ScriptedWindow {
    Sandbox box;
    ScriptedServer server;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    ScriptedPrompter* prompter;

    ScriptedWindow() {
        auto p = std::make_unique<ScriptedPrompter>();
        prompter = p.get();
        window->setPrompter(std::move(p));
        window->communicator()->attachForTesting(server.serverPort());
        server.route("/api/health", {200, "application/json", R"({"status":"ok","memory":{"swap_enabled":true}})"});
    }
    MainState* state() const { return window->state(); }
};

struct EngineWindow {
    Sandbox box;
    std::unique_ptr<MainWindow> window;
    ScriptedPrompter* prompter;

    // `binDir` holds kovela_core; the engine keeps its data inside the sandbox.
    EngineWindow(const QString& binDir, int width, int height) {
        qputenv("XDG_DATA_HOME", box.path("engine-data").toUtf8());
        window = std::make_unique<MainWindow>();
        auto p = std::make_unique<ScriptedPrompter>();
        prompter = p.get();
        window->setPrompter(std::move(p));
        window->communicator()->setClientDir(binDir);
        window->resize(width, height);
        window->show();
    }
    ~EngineWindow() {
        window->state()->activeTasks.clear();
        wait(window->communicator()->stopBackend());
    }
    MainState* state() const { return window->state(); }
};

}  // namespace kovela::test
