// kovela_core as the client runs it: port file, health, end of stdin, and a
// kill in the middle of a task followed by a resume in a new engine.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine_fixture.h"
#include "read_back.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Runs the engine as a separate process and checks from the outside how it starts, ends and
// recovers. The pipe on its standard input stands for the client's life: closing it must end the
// process, even with a request still open. What survives a process is kept under the XDG data
// folder, so a second engine started on the same folder finds the snapshot of a killed one and can
// resume it. Each test declares that folder before the engine, so the folder outlives the process
// using it.
TEST(EngineProcess, AnswersHealthAndEndsWhenStdinCloses) {
    TempDir xdg;
    EngineProcess engine(xdg.path());
    EngineClient client = engine.client();
    Reply health = client.get("/api/health");
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(health.body["status"], "ok");
    EXPECT_EQ(health.body["version"], "1.2.0");
    ASSERT_TRUE(health.body["memory"].is_object());
    EXPECT_TRUE(health.body["memory"]["swap_enabled"].is_boolean());
    EXPECT_GT(health.body["memory"]["total_mb"].get<std::int64_t>(), 0);
    EXPECT_GE(health.body["memory"]["available_mb"].get<std::int64_t>(), 0);

    engine.closeStdin();
    EXPECT_TRUE(engine.waitExit(5000)) << "the engine outlived its client";
}

TEST(EngineProcess, EndsWhenStdinClosesEvenWithARequestThatDoesNotFinish) {
    // A model service that takes the connection and never answers: the
    // engine's call to it would hold its handler for ten minutes.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialization leaves the port at 0, so bind picks a free one; getsockname below reads
    // back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Nothing ever calls accept. The kernel still completes connections from the backlog, so the
    // engine can connect and send its request, then waits for an answer that does not come.
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string service = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/v1";

    TempDir xdg;
    EngineProcess engine(xdg.path());
    // The post blocks until the engine answers or goes away, so it needs its own thread and its
    // own client. Port and address are captured by value.
    std::thread caller([port = engine.port(), service] {
        EngineClient(port).post("/api/ai/test", {{"api_key", "k"}, {"base_url", service}, {"model", "m"},
                                                 {"timeout_seconds", 600}});
    });
    ASSERT_TRUE(waitFor([&] { return EngineClient(engine.port()).get("/api/health").status == 200; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the call reach the service
    engine.closeStdin();
    // The limit of 60 seconds is far below the 600 the request allows, so leaving in time proves
    // the engine did not sit out the pending call.
    EXPECT_TRUE(engine.waitExit(60000)) << "the engine outlived its client";
    // The post returns once the engine's end breaks its connection. A std::thread must be joined
    // before it is destroyed, or the test program terminates.
    caller.join();
    ::close(silent);
}

TEST(EngineProcess, WithoutArgumentsPrintsUsage) {
    ProcessResult r = runProcess({KOVELA_CORE_EXE});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--port"), std::string::npos) << r.err;
    // 70000 is above 65535, the highest port number, and gets the same exit code as missing
    // arguments.
    ProcessResult bad = runProcess({KOVELA_CORE_EXE, "--port", "70000"});
    EXPECT_EQ(bad.exitCode, 2);
}

TEST(EngineProcess, KilledDuringATaskResumesInANewEngineWithEveryFileDoneOnce) {
    TempDir xdg;
    TempDir work;
    // Enough files that the kill at about 10 percent lands in the middle of the task, with some
    // finished and many still open.
    auto files = writePartDrawings(work.path(), "k", 300);
    std::string out = (work.path() / "out.xlsx").string();
    std::string id = "0123456789abcdef";

    {
        EngineProcess first(xdg.path());
        EngineClient client = first.client();
        ASSERT_EQ(client.post("/api/drawing/start", taskRequest(id, files, out)).status, 200);
        // A reply without a progress value counts as 0, so polling simply goes on until the task
        // reports at least 10.
        ASSERT_TRUE(waitFor([&] {
            return client.get("/api/task/progress/" + id).body.value("progress", 0.0) >= 10.0;
        }));
        // SIGKILL leaves no chance to save anything on the way out, so whatever the next engine
        // finds was already on disk.
        first.kill9();
    }

    EngineProcess second(xdg.path());
    EngineClient client = second.client();
    Reply listed = client.get("/api/snapshots");
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body["snapshots"].size(), 1u) << listed.body.dump();
    const ojson& snap = listed.body["snapshots"][0];
    EXPECT_EQ(snap["task_id"], id);
    EXPECT_EQ(snap["task_name"], "任务1");
    EXPECT_EQ(snap["files"].size(), files.size());
    EXPECT_GT(snap["start_time"].get<double>(), 1.0);
    std::size_t finished = 0;
    // Cached files count as finished along with parsed ones, since neither should need parsing
    // after the resume.
    for (auto& [path, state] : snap["file_status"].items())
        if (state == "done" || state == "cached") ++finished;
    // Both bounds are needed for the test to mean something: with none finished there is nothing
    // to carry over, with all finished nothing to resume.
    EXPECT_GE(finished, 1u);
    EXPECT_LT(finished, files.size());

    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", id}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, id, 120000), "done");

    // Every file has exactly one record, and the resumed run parsed only the
    // files the snapshot did not hold.
    Reply recs = client.get("/api/results/" + id);
    ASSERT_EQ(recs.body["records"].size(), files.size());
    // Counting per path catches a file recorded twice while another is lost, which the total alone
    // would miss.
    std::multiset<std::string> perFile;
    for (const auto& r : recs.body["records"]) perFile.insert(r["file"].get<std::string>());
    for (const auto& f : files) EXPECT_EQ(perFile.count(f), 1u) << f;
    std::size_t parsedNow = 0;
    Reply logs = client.get("/api/task/log/" + id + "?since=0");
    for (const auto& l : logs.body["logs"])
        if (l["message"].get<std::string>().rfind("解析完成：", 0) == 0 &&
            l["message"].get<std::string>().find(".dxf") != std::string::npos)
            ++parsedNow;
    // If 30 of the 300 files were finished at the kill, exactly 270 parse messages are expected;
    // more would mean that finished files were parsed again.
    EXPECT_EQ(parsedNow, files.size() - finished);

    ojson result = client.get("/api/task/result/" + id).body["result"];
    EXPECT_EQ(result["success"], true);
    // The result covers the whole task, including the files finished before the kill.
    EXPECT_EQ(result["success_count"], static_cast<int>(files.size()));
    EXPECT_TRUE(fs::exists(out));
    // A task that completes leaves no snapshot behind, which is also why the discard below finds
    // nothing.
    EXPECT_EQ(client.get("/api/snapshots").body["snapshots"].size(), 0u);

    // Discarding: unknown snapshots are refused with a detail.
    Reply gone = client.post("/api/snapshots/discard", {{"task_id", id}});
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body["detail"], "快照不存在：" + id);
}

TEST(EngineProcess, DiscardRemovesAStoppedTasksSnapshot) {
    TempDir xdg;
    TempDir work;
    auto files = writePartDrawings(work.path(), "d", 200);
    EngineProcess engine(xdg.path());
    EngineClient client = engine.client();
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("disc", files, "")).status, 200);
    ASSERT_EQ(client.post("/api/task/stop", {{"task_id", "disc"}}).status, 200);
    // The stop request is only accepted at first. Waiting for the final status makes sure the task
    // has ended before its snapshot is listed and discarded.
    ASSERT_EQ(waitForTaskEnd(client, "disc"), "stopped");
    // Unlike a completed task, a stopped one keeps its snapshot so that it can be resumed.
    ASSERT_EQ(client.get("/api/snapshots").body["snapshots"].size(), 1u);
    ASSERT_EQ(client.post("/api/snapshots/discard", {{"task_id", "disc"}}).status, 200);
    EXPECT_EQ(client.get("/api/snapshots").body["snapshots"].size(), 0u);
    // Checks the disk as well as the list: the snapshot's own folder, named after the task id,
    // must be gone too.
    EXPECT_FALSE(fs::exists(xdg.path() / "kovela" / "snapshots" / "disc"));
}

}  // namespace
}  // namespace kovela::test
