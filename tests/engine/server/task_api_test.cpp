// Parsing tasks over the wire: start to records, corrupted files, the hash
// cache, pause / continue / stop, validation and request checks.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine_fixture.h"
#include "read_back.h"
#include "samples/sample_drawings.h"
#include "tasks/task_manager.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

std::string slurpFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test has one engine and an empty data folder to itself, so task ids and snapshot counts do
// not carry over between tests. Within a test the engine is shared by its tasks. The members are
// declared in the order they depend on each other.
class TaskApi : public ::testing::Test {
protected:
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
};

TEST_F(TaskApi, RunsTaskFromStartToRecordsAndWorkbook) {
    auto files = writePartDrawings(work.path(), "a", 3);
    // Second in the list, so the run has to carry on past the broken file to reach the two good
    // drawings after it.
    files.insert(files.begin() + 1, writeBrokenDxf(work.path() / "broken.dxf").string());
    std::string out = (work.path() / "结果.xlsx").string();

    Reply start = client.post("/api/drawing/start", taskRequest("00112233aabbccdd", files, out));
    ASSERT_EQ(start.status, 200) << start.body.dump();
    ASSERT_EQ(waitForTaskEnd(client, "00112233aabbccdd"), "done");

    Reply progress = client.get("/api/task/progress/00112233aabbccdd");
    EXPECT_EQ(progress.body["progress"], 100.0);

    Reply result = client.get("/api/task/result/00112233aabbccdd");
    ASSERT_EQ(result.status, 200);
    const ojson& r = result.body["result"];
    // The task counts as a success with a failed file in it: 3 + 1 = 4 files, under the policy
    // that only warns.
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(r["status"], "done");
    EXPECT_EQ(r["file_count"], 4);
    EXPECT_EQ(r["success_count"], 3);
    EXPECT_EQ(r["fail_count"], 1);
    EXPECT_EQ(r["output_path"], out);
    EXPECT_EQ(r["version"], "1.2.0");

    Reply records = client.get("/api/results/00112233aabbccdd");
    ASSERT_EQ(records.status, 200);
    std::set<std::string> numbers;
    int failed = 0;
    for (const auto& rec : records.body["records"]) {
        if (rec["status"] == "failed") {
            ++failed;
            EXPECT_FALSE(rec["fail_reason"].get<std::string>().empty());
        } else {
            numbers.insert(rec["fields"].value("图号", ""));
        }
    }
    EXPECT_EQ(failed, 1);  // corrupted_policy "warn" keeps the failed record
    EXPECT_EQ(numbers, (std::set<std::string>{"DN-a-0", "DN-a-1", "DN-a-2"}));

    // The workbook holds whatever finished, read by an independent reader.
    ASSERT_TRUE(fs::exists(out));
    ojson book = readBack("xlsx", out);
    std::string all = book.dump();
    for (const auto& n : numbers) EXPECT_NE(all.find(n), std::string::npos) << n;

    // Logs: millisecond times, levels, the failed file as a warning, paged by "since".
    Reply logs = client.get("/api/task/log/00112233aabbccdd?since=0");
    ASSERT_EQ(logs.status, 200);
    const ojson& lines = logs.body["logs"];
    ASSERT_GE(lines.size(), 5u);
    // 1'600'000'000'000 ms after the epoch is September 2020. A time in seconds, about 1.7
    // billion, would fall far below, so the unit is checked along with the value.
    EXPECT_GT(lines[0]["time"].get<std::int64_t>(), 1'600'000'000'000);
    bool warned = false;
    for (const auto& l : lines)
        if (l["level"] == "warning" && l["message"].get<std::string>().find("broken.dxf") != std::string::npos)
            warned = true;
    EXPECT_TRUE(warned);
    // "since" is the index of the first line returned: with 5 lines, since=4 gives the last one
    // alone. The task has ended, so the log is expected to stand still between the two requests.
    Reply rest = client.get("/api/task/log/00112233aabbccdd?since=" + std::to_string(lines.size() - 1));
    ASSERT_EQ(rest.body["logs"].size(), 1u);
    EXPECT_EQ(rest.body["logs"][0], lines.back());
    EXPECT_EQ(client.get("/api/task/log/00112233aabbccdd?since=9999").body["logs"].size(), 0u);

    // A task that ran to its end leaves no snapshot.
    EXPECT_EQ(client.get("/api/snapshots").body["snapshots"].size(), 0u);
}

TEST_F(TaskApi, EndedTasksGiveBackTheirWorkerThreads) {
    // An ended task's workers must be joined: a returned thread that is never
    // joined keeps its stack, and a long-running engine grew by every task it ran.
    // The runtime's own count of unjoined threads says so whatever the machine's
    // allocator or core count do to the process's memory map.
    auto files = writePartDrawings(work.path(), "t", 2);
    int n = 0;
    // One task at a time, each waited for before the next, so a start finds the earlier tasks
    // ended.
    auto runOne = [&] {
        char id[17];
        std::snprintf(id, sizeof id, "%016x", ++n);
        ASSERT_EQ(client.post("/api/drawing/start", taskRequest(id, files, "")).status, 200);
        ASSERT_EQ(waitForTaskEnd(client, id), "done");
    };
    for (int i = 0; i < 30; ++i) runOne();
    // Each start joins the workers of the tasks that ended before it, so only the
    // last task's one worker (concurrency 1) may still wait for its join;
    // unjoined ones would be 30.
    EXPECT_LE(TaskManager::unjoinedWorkerThreads(), 1u);
}

TEST_F(TaskApi, CorruptedPolicyDecidesWhatHappensToABrokenFile) {
    struct Case {
        const char* policy;
        const char* status;
        bool success;
        std::size_t records;   // records of the task
        std::size_t snapshots; // snapshots left behind
    };
    // Each task has three files with the broken one second. "warn" keeps 2 good records and 1
    // failed; "skip" keeps just the 2 good ones; "error" ends at the second file, so the 1 record
    // is the first drawing's and a snapshot is left to resume from.
    const Case cases[] = {
        {"warn", "done", true, 3, 0},
        {"skip", "done", true, 2, 0},
        {"error", "failed", false, 1, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        // The counter goes into both the file names and the task id, as the cases share one engine
        // and one work folder.
        auto files = writePartDrawings(work.path(), std::string("p") + std::to_string(n), 2);
        files.insert(files.begin() + 1, writeBrokenDxf(work.path() / "broken.dxf").string());
        std::string id = "policy" + std::to_string(n++);
        ojson req = taskRequest(id, files, "");
        req["extra"]["corrupted_policy"] = c.policy;
        ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
        ASSERT_EQ(waitForTaskEnd(client, id), c.status);
        ojson result = client.get("/api/task/result/" + id).body["result"];
        EXPECT_EQ(result["success"], c.success);
        if (!c.success) {
            EXPECT_NE(result["error"].get<std::string>().find("broken.dxf"), std::string::npos);
        }
        EXPECT_EQ(client.get("/api/results/" + id).body["records"].size(), c.records);
        std::size_t snaps = 0;
        Reply listed = client.get("/api/snapshots");
        for (const auto& s : listed.body["snapshots"])
            if (s["task_id"] == id) ++snaps;
        EXPECT_EQ(snaps, c.snapshots) << listed.body.dump();
    }
}

// A task ended by corrupted_policy "error" leaves a snapshot that can finish:
// the file that ended it is skipped (a failed record), or parsed again when it
// was replaced, or on request.
TEST_F(TaskApi, AnAbortedTaskResumesPastTheFileThatEndedIt) {
    // Gives a null value when the task has no snapshot, which the checks below use to tell that it
    // was removed. Each call lists anew, so it shows the files as they are at that moment.
    auto snapshotOf = [&](const std::string& id) {
        const Reply listed = client.get("/api/snapshots");
        for (const auto& s : listed.body["snapshots"])
            if (s["task_id"] == id) return s;
        return ojson();
    };
    // Runs a task into its broken file and returns that file's path, which the caller may then
    // repair or delete. EXPECT is used because ASSERT returns without a value and would not
    // compile in a lambda that returns one. The id is part of the file names, so each scenario has
    // its own files.
    auto abortedTask = [&](const std::string& id) {
        auto files = writePartDrawings(work.path(), id, 2);
        fs::path broken = writeBrokenDxf(work.path() / id / "broken.dxf");
        files.insert(files.begin() + 1, broken.string());
        ojson req = taskRequest(id, files, "");
        req["extra"]["corrupted_policy"] = "error";
        EXPECT_EQ(client.post("/api/drawing/start", req).status, 200);
        EXPECT_EQ(waitForTaskEnd(client, id), "failed");
        return broken;
    };
    auto statusesOf = [&](const std::string& id) {
        std::multiset<std::string> statuses;
        const Reply records = client.get("/api/results/" + id);
        for (const auto& r : records.body["records"]) statuses.insert(r["status"].get<std::string>());
        return statuses;
    };

    // Unchanged: the listing says what a resume will do, and the resume skips it.
    fs::path broken = abortedTask("abort1");
    ojson snap = snapshotOf("abort1");
    ASSERT_TRUE(snap.is_object());
    EXPECT_EQ(snap["file_status"][broken.string()], "failed");
    EXPECT_EQ(snap["aborting_file"], broken.string());
    EXPECT_EQ(snap["resumable"], true);
    EXPECT_NE(snap.value("resume_note", "").find("继续时将跳过该文件"), std::string::npos) << snap.dump();
    EXPECT_EQ(snap["failed_file_default"], "skip");
    EXPECT_EQ(snap["failed_file_choices"], ojson::array({"skip", "retry"}));
    // No "failed_file" in the request, so the listed default applies, here "skip".
    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort1"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "abort1"), "done");
    // Skipped does not mean forgotten: the file keeps a failed record beside the two good ones.
    EXPECT_EQ(statusesOf("abort1"), (std::multiset<std::string>{"failed", "success", "success"}));
    ojson result = client.get("/api/task/result/abort1").body["result"];
    EXPECT_EQ(result["fail_count"], 1);
    EXPECT_NE(client.get("/api/task/log/abort1?since=0").body.dump().find("已跳过上次导致任务终止的文件"), std::string::npos);
    EXPECT_TRUE(snapshotOf("abort1").is_null());

    // Replaced by a good drawing: parsed again on resume.
    broken = abortedTask("abort2");
    // Written over the same path; the listing taken afterwards has to notice that the file is no
    // longer the one that failed, and its default turns to "retry".
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << samplePartDxf("FIXED-1", "零件");
    ojson changed = snapshotOf("abort2");
    EXPECT_NE(changed.value("resume_note", "").find("已修改，继续时将重新解析"), std::string::npos);
    EXPECT_EQ(changed["failed_file_default"], "retry");
    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort2"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "abort2"), "done");
    EXPECT_EQ(statusesOf("abort2"), (std::multiset<std::string>{"success", "success", "success"}));

    // Asked to retry an unchanged file: it ends the task again, and the snapshot stays.
    abortedTask("abort3");
    // A refused choice must leave the snapshot usable, as the next request resumes from it.
    EXPECT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort3"}, {"failed_file", "maybe"}}).status, 400);
    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort3"}, {"failed_file", "retry"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "abort3"), "failed");
    EXPECT_TRUE(snapshotOf("abort3").is_object());
    // The second failure has not used the snapshot up: asking for "skip" now brings the same task
    // to its end.
    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort3"}, {"failed_file", "skip"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "abort3"), "done");

    // Gone since: skipped, as parsing it again could only end the task again.
    fs::remove(abortedTask("abort5"));
    ojson gone = snapshotOf("abort5");
    EXPECT_NE(gone.value("resume_note", "").find("该文件已不存在"), std::string::npos);
    EXPECT_EQ(gone["failed_file_default"], "skip");
    EXPECT_EQ(gone["failed_file_choices"], ojson::array({"skip"}));
    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "abort5"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "abort5"), "done");
    EXPECT_EQ(statusesOf("abort5"), (std::multiset<std::string>{"failed", "success", "success"}));

    // A snapshot whose stored settings no longer read says it cannot be resumed.
    abortedTask("abort4");
    // The stored request is edited behind the running engine's back. The result is still valid
    // JSON, with a number where "files" should be a list, so it is the settings that fail to read
    // and not the file.
    const fs::path head = data.path() / "snapshots" / "abort4" / "task.json";
    ojson stored = ojson::parse(slurpFile(head));
    stored["request"]["files"] = 42;
    std::ofstream(head, std::ios::binary | std::ios::trunc) << stored.dump();
    ojson unreadable = snapshotOf("abort4");
    EXPECT_EQ(unreadable["resumable"], false);
    EXPECT_NE(unreadable.value("resume_note", "").find("无法续跑"), std::string::npos) << unreadable.dump();
    // The resume refuses with the same words the listing gave, so a client that did not look at
    // "resumable" still learns why.
    Reply refused = client.post("/api/snapshots/resume", {{"task_id", "abort4"}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.value("detail", "").find("无法续跑"), std::string::npos) << refused.body.dump();
}

TEST_F(TaskApi, HashCacheReusesRecordsOfUnchangedFiles) {
    auto files = writePartDrawings(work.path(), "c", 2);
    ojson req = taskRequest("cache1", files, "");
    req["extra"]["hash_cache"] = true;
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "cache1"), "done");

    // Same content under a new name: still a hit, and the record names the new file.
    fs::path moved = work.path() / "moved.dxf";
    fs::copy_file(files[1], moved);
    // The request is reused with a new id, so hash_cache and the other settings that could affect
    // a hit stay the same.
    req["task_id"] = "cache2";
    req["files"] = {files[0], moved.string()};
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "cache2"), "done");
    ojson recs = client.get("/api/results/cache2").body["records"];
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["status"], "cached");
    EXPECT_EQ(recs[1]["status"], "cached");
    // File and fields come from different places: the path is that of this task's copy, the
    // drawing number that of the earlier parse of files[1].
    EXPECT_EQ(recs[1]["file"], moved.string());
    EXPECT_EQ(recs[1]["fields"]["图号"], "DN-c-1");

    // With BOM parsing switched off the key differs: parsed afresh.
    req["task_id"] = "cache3";
    req["enable_bom"] = false;
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "cache3"), "done");
    // The file itself is unchanged, so "success" instead of "cached" can only come from the
    // changed setting.
    EXPECT_EQ(client.get("/api/results/cache3").body["records"][0]["status"], "success");
}

TEST_F(TaskApi, PauseContinueAndStopActBetweenFiles) {
    // Enough files that pause and stop both land while work is left; with a handful the task could
    // be over before the first request.
    auto files = writePartDrawings(work.path(), "s", 400);
    std::string out = (work.path() / "stopped.xlsx").string();
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("ctl", files, out)).status, 200);
    ASSERT_EQ(client.post("/api/task/pause", {{"task_id", "ctl"}}).status, 200);
    EXPECT_EQ(client.get("/api/task/progress/ctl").body["status"], "paused");

    // Paused: at most the file in progress completes, then nothing moves.
    auto progress = [&] { return client.get("/api/task/progress/ctl").body["progress"].get<double>(); };
    double p2 = -1;
    // Two readings 300 ms apart must agree before the value counts as settled. If the file in
    // progress moves it from 2.0 to 2.25 in between, one of 400 files being 0.25, the comparison
    // fails and is tried again.
    ASSERT_TRUE(waitFor([&] {
        double a = progress();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        p2 = progress();
        return a == p2;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(progress(), p2);
    EXPECT_LT(p2, 100.0);

    ASSERT_EQ(client.post("/api/task/continue", {{"task_id", "ctl"}}).status, 200);
    // Progress has to pass p2, not merely the status change, which shows that files are being
    // parsed again.
    ASSERT_TRUE(waitFor([&] { return progress() > p2; }));
    EXPECT_EQ(client.get("/api/task/progress/ctl").body["status"], "running");

    ASSERT_EQ(client.post("/api/task/stop", {{"task_id", "ctl"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "ctl"), "stopped");

    // A stopped task keeps its records, writes them, and stays resumable.
    std::size_t kept = client.get("/api/results/ctl").body["records"].size();
    EXPECT_GT(kept, 0u);
    // Strictly between 0 and 400, so the stop really came in the middle and the resume below has
    // both finished and unfinished files to deal with.
    EXPECT_LT(kept, files.size());
    ojson result = client.get("/api/task/result/ctl").body["result"];
    EXPECT_EQ(result["status"], "stopped");
    EXPECT_EQ(result["success_count"], static_cast<int>(kept));
    EXPECT_TRUE(fs::exists(out));
    ojson snaps = client.get("/api/snapshots").body["snapshots"];
    ASSERT_EQ(snaps.size(), 1u);
    std::size_t done = 0;
    for (auto& [path, state] : snaps[0]["file_status"].items())
        if (state == "done") ++done;
    // The snapshot and the records must agree on what is finished. A file marked done without a
    // record could be lost on resume, and one with a record but not marked could be parsed twice.
    EXPECT_EQ(done, kept);

    ASSERT_EQ(client.post("/api/snapshots/resume", {{"task_id", "ctl"}}).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "ctl"), "done");
    ojson recs = client.get("/api/results/ctl").body["records"];
    ASSERT_EQ(recs.size(), files.size());
    std::set<std::string> seen;
    for (const auto& r : recs) seen.insert(r["file"].get<std::string>());
    // 400 records and 400 different paths together mean one record for each file: with 150 kept,
    // the resume had to add exactly 250.
    EXPECT_EQ(seen.size(), files.size());
    EXPECT_EQ(client.get("/api/snapshots").body["snapshots"].size(), 0u);
}

TEST_F(TaskApi, ValidateAddsTaskWideWarnings) {
    // Two files with one drawing number; the second file's name does not carry it.
    fs::path a = work.path() / "DN-X-1.dxf";
    fs::path b = work.path() / "other_name.dxf";
    std::ofstream(a, std::ios::binary) << samplePartDxf("DN-X-1", "轴");
    std::ofstream(b, std::ios::binary) << samplePartDxf("DN-X-1", "轴");
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("val", {a.string(), b.string()}, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "val"), "done");

    Reply v = client.post("/api/task/validate", {{"task_id", "val"}});
    ASSERT_EQ(v.status, 200);
    EXPECT_EQ(v.body["success"], true);
    ASSERT_EQ(v.body["records"].size(), 2u);
    std::string w0 = v.body["records"][0]["warnings"].dump();
    std::string w1 = v.body["records"][1]["warnings"].dump();
    EXPECT_NE(w0.find("图号重复"), std::string::npos) << w0;
    EXPECT_NE(w1.find("图号重复"), std::string::npos) << w1;
    // Only the second file lacks its number in its name, so this warning must be missing from the
    // first: "DN-X-1.dxf" carries DN-X-1, "other_name.dxf" does not.
    EXPECT_EQ(w0.find("图号与文件名不一致"), std::string::npos) << w0;
    EXPECT_NE(w1.find("图号与文件名不一致"), std::string::npos) << w1;
    int counted = 0;
    for (const auto& r : v.body["records"]) {
        // The reported total covers warnings on the records and those on their BOM rows, so both
        // are added up.
        counted += static_cast<int>(r["warnings"].size());
        for (const auto& row : r["bom"]) counted += static_cast<int>(row["warnings"].size());
    }
    EXPECT_EQ(v.body["warnings"], counted);

    // Checking twice adds nothing.
    EXPECT_EQ(client.post("/api/task/validate", {{"task_id", "val"}}).body["warnings"], counted);

    Reply unknown = client.post("/api/task/validate", {{"task_id", "nope"}});
    // Here an unknown task is told by "success" and "error" in the body, not by "detail" as on the
    // routes of the next test.
    EXPECT_EQ(unknown.body["success"], false);
    EXPECT_EQ(unknown.body["error"], "任务不存在：nope");
}

TEST_F(TaskApi, UnknownTaskIdIs404WithDetail) {
    for (const char* path : {"/api/task/progress/zz", "/api/task/log/zz?since=0", "/api/task/result/zz", "/api/results/zz"}) {
        Reply r = client.get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body["detail"], "任务不存在：zz") << path;
    }
    for (const char* path : {"/api/task/pause", "/api/task/continue", "/api/task/stop"}) {
        Reply r = client.post(path, {{"task_id", "zz"}});
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body["detail"], "任务不存在：zz") << path;
    }
}

TEST_F(TaskApi, StartRequestIsCheckedKeyByKey) {
    std::string file = writePartDrawings(work.path(), "v", 1)[0];
    // change spoils one key of a request that is otherwise good, and detailHas is the key the
    // refusal must name.
    struct Case {
        const char* what;
        std::function<void(ojson&)> change;
        const char* detailHas;
    };
    // Wrong types, wrong values and a missing key are all covered. For concurrency, 0 and 17 are
    // out of range, while 1.5 is refused for not being whole. An id with path parts matters
    // because a snapshot lives in a folder named after its task, such as snapshots/abort4 above.
    const std::vector<Case> cases = {
        {"missing task_id", [](ojson& r) { r.erase("task_id"); }, "task_id"},
        {"task_id with a path", [](ojson& r) { r["task_id"] = "../../etc"; }, "task_id"},
        {"files not a list", [](ojson& r) { r["files"] = "a.dxf"; }, "files"},
        {"files with a number", [](ojson& r) { r["files"] = {1}; }, "files"},
        {"no files", [](ojson& r) { r["files"] = ojson::array(); }, "files"},
        {"enable_bom as text", [](ojson& r) { r["enable_bom"] = "true"; }, "enable_bom"},
        {"template as number", [](ojson& r) { r["ocr_template"] = 3; }, "ocr_template"},
        {"template list with null", [](ojson& r) { r["title_bar_template"] = {"a", nullptr}; }, "title_bar_template"},
        {"extra not an object", [](ojson& r) { r["extra"] = {1, 2}; }, "extra"},
        {"concurrency 0", [](ojson& r) { r["extra"]["concurrency"] = 0; }, "concurrency"},
        {"concurrency 17", [](ojson& r) { r["extra"]["concurrency"] = 17; }, "concurrency"},
        {"concurrency 1.5", [](ojson& r) { r["extra"]["concurrency"] = 1.5; }, "concurrency"},
        {"unknown policy", [](ojson& r) { r["extra"]["corrupted_policy"] = "ignore"; }, "corrupted_policy"},
        {"hash_cache as number", [](ojson& r) { r["extra"]["hash_cache"] = 1; }, "hash_cache"},
        {"ocr_scale as text", [](ojson& r) { r["extra"]["ocr_scale"] = "2"; }, "ocr_scale"},
        {"after_task as list", [](ojson& r) { r["extra"]["after_task"] = ojson::array(); }, "after_task"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's damage does not reach the next.
        ojson req = taskRequest("chk", {file}, "");
        c.change(req);
        Reply r = client.post("/api/drawing/start", req);
        EXPECT_EQ(r.status, 400);
        // value() throws on anything but an object, so this has to be settled first.
        ASSERT_TRUE(r.body.is_object());
        EXPECT_NE(r.body.value("detail", "").find(c.detailHas), std::string::npos) << r.body.dump();
    }
    // Nothing of the refused requests started.
    EXPECT_EQ(client.get("/api/task/progress/chk").status, 404);

    // One name, a list, null: all accepted; a missing template is a warning in the log.
    ojson req = taskRequest("chk", {file}, "");
    req["title_bar_template"] = "不存在的模板";
    req["dxf_bom_template"] = {"甲", "乙"};
    // The same id as in the refused requests, which must therefore not have taken it.
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "chk"), "done");
    // Templates that do not exist do not fail the task; the name in the log is how the user finds
    // out.
    EXPECT_NE(client.get("/api/task/log/chk").body.dump().find("不存在的模板"), std::string::npos);
}

}  // namespace
}  // namespace kovela::test
