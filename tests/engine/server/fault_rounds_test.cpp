// State that must survive the engine being killed at any moment: a task's
// snapshot, a saved template, a written export. Each test kills a real
// kovela_core with SIGKILL at random points, twenty rounds, and checks that
// nothing is lost, torn or reported written when it is not.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <fstream>
#include <unistd.h>

#include "engine_fixture.h"
#include "read_back.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// One round is one engine process from start to kill. The first test needs at least 3, or its
// check on the number of kills cannot pass.
constexpr int kRounds = 20;

std::chrono::milliseconds randomPause(std::mt19937& rng, int lo, int hi) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(lo, hi)(rng));
}

double taskProgress(EngineClient& client, const std::string& id) {
    const Reply r = client.get("/api/task/progress/" + id);
    return r.status == 200 ? r.body.value("progress", 0.0) : 0.0;
}

bool taskRunning(EngineClient& client, const std::string& id) {
    const Reply r = client.get("/api/task/progress/" + id);
    return r.status == 200 && r.body.value("status", std::string()) == "running";
}

// One task over 1000 drawings is handed from engine to engine: round 0 starts it, each later round
// resumes it from the snapshot found in xdg, and a last engine lets it finish. Then the records
// are counted by file.
TEST(FaultRounds, TaskKilledAgainAndAgainStillDoesEveryFileOnce) {
    TempDir xdg;
    TempDir work;
    auto files = writePartDrawings(work.path(), "f", 1000);
    const std::string id = "feedfacefeedface";
    std::mt19937 rng(20261215);
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        EngineProcess engine(xdg.path());
        EngineClient client = engine.client();
        if (round == 0) {
            ojson request = taskRequest(id, files, (work.path() / "out.xlsx").string());
            request["extra"]["concurrency"] = 2;
            const Reply started = client.post("/api/drawing/start", request);
            ASSERT_EQ(started.status, 200) << "round " << round << ": " << started.body.dump();
        } else {
            Reply listed = client.get("/api/snapshots");
            if (listed.body["snapshots"].empty()) break;  // the last round's task ran out before its kill
            const Reply resumed = client.post("/api/snapshots/resume", {{"task_id", id}});
            ASSERT_EQ(resumed.status, 200) << "round " << round << ": " << resumed.body.dump() << " after "
                                           << listed.body.dump().substr(0, 400);
        }
        // Killed once the task has done a few more files, however fast this
        // machine parses them: a pause of fixed length let a fast engine end
        // the whole task before the third kill.
        const double start = taskProgress(client, id);
        // The draw is a number of files, turned into percent: with 1000 files and 10 drawn, a
        // start of 12.0 gives a target of 12.0 + 100 * 10 / 1000 = 13.0. Twenty rounds ask for at
        // most 20 * 3.0 = 60 points, which leaves work for the engine that finishes the task.
        const double target = start + 100.0 * std::uniform_int_distribution<int>(3, 30)(rng) / double(files.size());
        // Also leaves when the task is no longer running, since its progress might then never
        // reach the target.
        while (taskProgress(client, id) < target && taskRunning(client, id))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.kill9();
        ++kills;
    }
    // The loop may break early, and a run with hardly a kill would prove nothing.
    EXPECT_GE(kills, 3);

    EngineProcess engine(xdg.path());
    EngineClient client = engine.client();
    if (!client.get("/api/snapshots").body["snapshots"].empty()) {
        const Reply resumed = client.post("/api/snapshots/resume", {{"task_id", id}});
        ASSERT_EQ(resumed.status, 200) << resumed.body.dump();
        ASSERT_EQ(waitForTaskEnd(client, id, 180000), "done");
        std::map<std::string, int> seen;
        const Reply results = client.get("/api/results/" + id);
        // Both checks below are needed: a lost file makes the map smaller, while a file recorded
        // twice leaves its size alone and shows only in the count.
        for (const auto& r : results.body["records"]) ++seen[r["file"].get<std::string>()];
        EXPECT_EQ(seen.size(), files.size()) << results.status << " " << results.body.dump().substr(0, 300) << "\n"
                                             << client.get("/api/task/log/" + id + "?since=0").body.dump().substr(0, 3000);
        for (const auto& [file, n] : seen) EXPECT_EQ(n, 1) << file;
        // The output path was sent once, in round 0, and the resumes name only the task, so a
        // workbook here shows that the path came through the snapshots too.
        ojson book = readBack("xlsx", (work.path() / "out.xlsx").string());
        EXPECT_NE(book.dump().find("DN-f-499"), std::string::npos);
    }
}

// A thread saves ever higher versions of one template while the engine is killed under it; the
// next round's engine then shows what is on disk.
TEST(FaultRounds, TemplateSavesKilledReadBackWhole) {
    TempDir xdg;
    std::mt19937 rng(7);
    // Big enough that a write takes a while; every version is uniform, so a
    // torn file would show as a mixed or short list.
    auto config = [](int version) {
        ojson labels = ojson::array();
        for (int i = 0; i < 4000; ++i) labels.push_back("v" + std::to_string(version));
        return ojson{{"mode", "attribute_block"}, {"block_name", ""}, {"region", nullptr}, {"field_map", {{"图号", labels}}}};
    };
    int lastAcknowledged = -1;
    // Declared outside the loop so the numbers keep rising over the rounds. Each round's thread
    // alone touches it, and that thread is joined before the next one starts.
    int version = 0;
    for (int round = 0; round < kRounds; ++round) {
        EngineProcess engine(xdg.path());
        EngineClient client = engine.client();
        // What the previous rounds left: the acknowledged version or a later one, whole.
        Reply list = client.get("/api/templates/list?type=title_bar");
        ASSERT_EQ(list.status, 200);
        if (lastAcknowledged >= 0) {
            ASSERT_EQ(list.body["templates"].size(), 1u);
            const ojson& labels = list.body["templates"][0]["config"]["field_map"]["图号"];
            ASSERT_EQ(labels.size(), 4000u) << "torn template in round " << round;
            std::string v = labels[0];
            int read = std::stoi(v.substr(1));
            // Later is fine, since a save can reach the disk while the kill takes its reply: with
            // 12 acknowledged and 13 written, 13 is read and passes. Reading 11 would mean an
            // acknowledged save was lost.
            EXPECT_GE(read, lastAcknowledged);
            for (const auto& l : labels) ASSERT_EQ(l, v);
        }
        std::atomic<bool> stop{false};
        std::atomic<int> acknowledged{lastAcknowledged};
        std::thread saver([&, port = engine.port()] {
            EngineClient c(port);
            while (!stop) {
                int mine = ++version;
                Reply r = c.post("/api/templates/save", {{"name", "t"}, {"type", "title_bar"}, {"config", config(mine)}});
                if (r.status == 200) acknowledged = mine;
            }
        });
        std::this_thread::sleep_for(randomPause(rng, 50, 300));
        // The kill comes before stop, so the thread is still sending when the engine dies. The
        // other way round, it could finish its last save first and the kill would hit an idle
        // engine.
        engine.kill9();
        stop = true;
        saver.join();
        // Read after the join, when the thread can no longer change it. A round without an
        // acknowledged save keeps the earlier number.
        lastAcknowledged = acknowledged;
    }
    EXPECT_GT(lastAcknowledged, 0);
}

TEST(FaultRounds, ExportsKilledNeverReportAFileThatIsNotWhole) {
    TempDir xdg;
    TempDir work;
    auto files = writePartDrawings(work.path(), "e", 5);
    std::mt19937 rng(99);
    std::vector<std::string> reported;
    for (int round = 0; round < kRounds; ++round) {
        EngineProcess engine(xdg.path());
        EngineClient client = engine.client();
        const std::string id = "e0e0e0e0e0e0e0" + std::to_string(10 + round);
        ASSERT_EQ(client.post("/api/drawing/start", taskRequest(id, files, "")).status, 200);
        ASSERT_EQ(waitForTaskEnd(client, id), "done");
        std::atomic<bool> stop{false};
        std::mutex m;
        std::thread exporter([&, port = engine.port()] {
            EngineClient c(port);
            for (int n = 0; !stop; ++n) {
                // Eight names in turn: from the ninth export of a round on, an earlier file is
                // being replaced, so the kill can hit a replacement as well as a first write. The
                // round number keeps other rounds' files out of it.
                std::string path = (work.path() / ("r" + std::to_string(round) + "_" + std::to_string(n % 8) + ".json")).string();
                Reply r = c.post("/api/export", {{"task_id", id}, {"format", "json"}, {"path", path}, {"options", ojson::object()}});
                if (r.status == 200 && r.body.value("success", false)) {
                    std::lock_guard lock(m);
                    reported.push_back(path);
                }
            }
        });
        std::this_thread::sleep_for(randomPause(rng, 20, 200));
        engine.kill9();
        stop = true;
        exporter.join();
    }
    ASSERT_FALSE(reported.empty());
    // Every file reported written is there and whole; an export cut short left
    // either the previous whole file or none, never a truncated one.
    for (const auto& entry : fs::directory_iterator(work.path())) {
        // Looks at every export in the folder, including those whose reply never came; files of
        // other kinds are passed over.
        if (entry.path().extension() != ".json") continue;
        ojson j = ojson::parse(slurp(entry.path().string()), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << entry.path();
        EXPECT_EQ(j["records"].size(), 5u) << entry.path();
    }
    for (const auto& p : reported) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace
}  // namespace kovela::test

#include <sys/mount.h>

namespace kovela::test {
namespace {

// A small tmpfs where writes run out of space; skipped where the test may not mount one.
class FullDisk {
public:
    FullDisk(const fs::path& at, const char* size) : m_at(at) {
        fs::create_directories(at);
        std::string opts = std::string("size=") + size;
        m_mounted = ::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~FullDisk() {
        if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Fills the file system up to `leave` bytes.
    void fill(std::size_t leave) {
        // Stops when less than one more block would fit above the reserve: with leave 2048 that is
        // at 2048 + 4096 = 6144 bytes available or fewer. Each block is flushed so that the next
        // look at the free space counts it.
        std::ofstream f(m_at / "filler", std::ios::binary);
        std::string block(4096, 'x');
        while (fs::space(m_at).available > leave + block.size() && f.write(block.data(), block.size())) f.flush();
    }

private:
    fs::path m_at;
    bool m_mounted = false;
};

TEST(DiskFull, ExportFailsClearlyAndKeepsTheEarlierFile) {
    TempDir data;
    TempDir work;
    // Only the export folder is on the small disk; the engine's data folder stays outside, so the
    // task itself is not disturbed.
    FullDisk disk(work.path() / "full", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    auto files = writePartDrawings(work.path(), "d", 40);
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("d1d1d1d1d1d1d1d1", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "d1d1d1d1d1d1d1d1"), "done");

    std::string keep = (work.path() / "full" / "keep.json").string();
    auto exportTo = [&](const std::string& path) {
        return client.post("/api/export", {{"task_id", "d1d1d1d1d1d1d1d1"}, {"format", "json"}, {"path", path},
                                           {"options", ojson::object()}});
    };
    ASSERT_EQ(exportTo(keep).body["success"], true);
    std::string before = slurp(keep);
    disk.fill(2048);

    // One path replaces a file and the other creates one, since the two can leave different things
    // behind.
    for (const std::string& path : {keep, (work.path() / "full" / "new.json").string()}) {
        Reply r = exportTo(path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], false) << path;
        EXPECT_FALSE(r.body.value("error", "").empty());
    }
    EXPECT_EQ(slurp(keep), before);  // the earlier export is untouched
    EXPECT_FALSE(fs::exists(work.path() / "full" / "new.json"));
}

TEST(DiskFull, SnapshotsThatCannotBeWrittenNeverCostResults) {
    TempDir work;
    FullDisk disk(work.path() / "data", "512k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // Here the engine's own data folder is on the small disk, while the drawings are not. It
    // starts before the fill, so starting up has the whole 512k.
    EngineInProcess engine(work.path() / "data");
    EngineClient client = engine.client();
    disk.fill(4096);
    auto files = writePartDrawings(work.path(), "s", 30);
    Reply start = client.post("/api/drawing/start", taskRequest("d2d2d2d2d2d2d2d2", files, ""));
    ASSERT_EQ(start.status, 200) << start.body.dump();
    ASSERT_EQ(waitForTaskEnd(client, "d2d2d2d2d2d2d2d2"), "done");
    EXPECT_EQ(client.get("/api/results/d2d2d2d2d2d2d2d2").body["records"].size(), files.size());
    std::string logs = client.get("/api/task/log/d2d2d2d2d2d2d2d2?since=0").body.dump();
    // Shows that the disk really was too full for a snapshot; without it the checks above could
    // pass on a disk with room.
    EXPECT_NE(logs.find("快照写入失败"), std::string::npos) << logs.substr(0, 400);
}

}  // namespace
}  // namespace kovela::test
