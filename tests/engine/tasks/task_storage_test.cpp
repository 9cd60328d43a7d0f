// What the task runtime keeps on disk: snapshots and the hash cache.

#include <gtest/gtest.h>

#include <fstream>

#include "common/atomic_file.h"
#include "samples/sample_drawings.h"
#include "server/task_request_reader.h"
#include "tasks/hash_cache.h"
#include "tasks/snapshot_store.h"
#include "temp_folder.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// Goes through readTaskRequest, the same reader the SnapshotStore tests hand to the store, so a
// test request has the form the store's own reader gives.
TaskRequest request(const std::string& id, std::vector<std::string> files) {
    ojson body = {{"task_id", id}, {"task_name", "任务7"}, {"files", files}, {"output_path", ""}};
    return server::readTaskRequest(body);
}

Record rec(const std::string& file, const std::string& number) {
    Record r;
    r.file = file;
    // Taken from the path, so "/a.dxf" gives "a.dxf". The cache test relies on this pairing when
    // it checks that a hit changes both values.
    r.fileName = fs::path(file).filename().string();
    r.setField("图号", number);
    return r;
}

// Five files, one case each: indexes 0 and 1 are sound, 2 names the wrong path, 3 is cut short, 4
// is empty. A damaged entry costs only its own file, which goes back to Pending; load still
// succeeds for the rest.
TEST(SnapshotStore, KeepsFinishedFilesAndDistrustsDamagedEntries) {
    TempFolder tmp;
    SnapshotStore store(tmp.path, server::readTaskRequest);
    TaskRequest req = request("t1", {"/a.dxf", "/b.dxf", "/c.dxf", "/d.dxf", "/e.dxf"});
    store.begin(req, 1700000000.5);
    store.saveFile("t1", 0, "/a.dxf", FileState::Done, false, {rec("/a.dxf", "A")});
    store.saveFile("t1", 1, "/b.dxf", FileState::Cached, false, {rec("/b.dxf", "B")});
    store.saveFile("t1", 2, "/other.dxf", FileState::Done, false, {rec("/c.dxf", "C")});  // names another file
    // Written by hand because saveFile only writes whole entries. The stream is a temporary, so it
    // is flushed and closed at the end of the statement, before load reads the folder.
    std::ofstream(tmp.path / "t1" / "files" / "3.json") << "{\"file\": \"/d.dxf\", \"status\": \"do";  // cut short
    std::ofstream(tmp.path / "t1" / "files" / "4.json");  // what a power loss leaves of an entry not yet on the disk

    auto snap = store.load("t1");
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->request.taskName, "任务7");
    EXPECT_DOUBLE_EQ(snap->startTime, 1700000000.5);
    // The list is as long as the request's file list, not the number of usable entries, so an
    // index always means the same file.
    ASSERT_EQ(snap->fileStates.size(), 5u);
    EXPECT_EQ(snap->fileStates[0], FileState::Done);
    EXPECT_EQ(snap->fileStates[1], FileState::Cached);
    EXPECT_EQ(snap->fileStates[2], FileState::Pending);
    EXPECT_EQ(snap->fileStates[3], FileState::Pending);
    EXPECT_EQ(snap->fileStates[4], FileState::Pending);
    ASSERT_EQ(snap->fileRecords[1].size(), 1u);
    EXPECT_EQ(*snap->fileRecords[1][0].field("图号"), "B");

    auto summary = store.summary("t1");
    ASSERT_TRUE(summary);
    // The summary is keyed by path, where the snapshot is keyed by index.
    EXPECT_EQ((*summary)["file_status"]["/b.dxf"], "cached");
    EXPECT_EQ((*summary)["file_status"]["/d.dxf"], "pending");

    // A new task under the same id starts clean.
    store.begin(req, 1700000001);
    // Index 0 was Done before the second begin. An entry left over from the first run would match
    // the same path and pass as finished.
    EXPECT_EQ(store.load("t1")->fileStates[0], FileState::Pending);

    // An id that would step out of the store's folder loads as nothing, although t1 itself exists
    // at this point.
    EXPECT_FALSE(store.load("../t1"));
    store.remove("t1");
    EXPECT_FALSE(store.exists("t1"));
    EXPECT_TRUE(store.ids().empty());
}

// The listing reads each task.json once: entries oldest first, the skipped
// ids and the heads without a file list left out.
TEST(SnapshotStore, ListsSummariesOldestFirstWithoutTheSkipped) {
    TempFolder tmp;
    SnapshotStore store(tmp.path, server::readTaskRequest);
    // Start times run against the order of creation, and the skipped task sits between the two
    // that are listed, so only a sort by start time gives early (100), late (300).
    store.begin(request("late", {"/a.dxf"}), 300);
    store.begin(request("early", {"/b.dxf"}), 100);
    store.begin(request("live", {"/c.dxf"}), 200);
    store.begin(request("nolist", {"/d.dxf"}), 50);
    // Replaces the head with valid JSON that lacks the file list. It keeps start_time 50, which is
    // why ids() below still puts it first while summaries() drops it.
    std::ofstream(tmp.path / "nolist" / "task.json") << R"({"task_id": "nolist", "start_time": 50})";

    // The predicate answers true for an id to skip.
    const auto listed = store.summaries([](const std::string& id) { return id == "live"; });
    std::vector<std::string> ids;
    for (const auto& s : listed) ids.push_back(s["task_id"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(listed[0]["file_status"]["/b.dxf"], "pending");
    EXPECT_EQ(store.ids(), (std::vector<std::string>{"nolist", "early", "live", "late"}));
}

TEST(HashCache, KeyFollowsContentTemplatesAndBomSwitch) {
    TempFolder tmp;
    fs::path a = tmp.path / "a.dxf", b = tmp.path / "b.dxf";
    writeFileAtomic(a, samplePartDxf("X-1", "轴"));
    writeFileAtomic(b, samplePartDxf("X-1", "轴"));
    HashCache cache(tmp.path / "cache", "1.2.0");
    ParseOptions o;
    auto ka = cache.keyFor(a.string(), o);
    ASSERT_TRUE(ka);
    EXPECT_EQ(ka, cache.keyFor(b.string(), o));  // same bytes, another name

    ParseOptions withBom = o;
    withBom.enableBom = true;
    ParseOptions withTemplate = o;
    // The three variants each differ from a neighbour in one thing: the BOM switch, a template
    // added, a number inside that template.
    withTemplate.titleTemplates.push_back({"t", {{"region", {1, 2, 3, 4}}}});
    ParseOptions editedTemplate = withTemplate;
    // The name stays "t" and only the region's first number goes from 1 to 9. A key built from
    // template names alone would miss the edit and serve old results.
    editedTemplate.titleTemplates[0].config["region"][0] = 9;
    EXPECT_NE(ka, cache.keyFor(a.string(), withBom));
    EXPECT_NE(cache.keyFor(a.string(), withTemplate), ka);
    EXPECT_NE(cache.keyFor(a.string(), withTemplate), cache.keyFor(a.string(), editedTemplate));
    // Same folder, same file, same options: only the version differs, so results of one version
    // are not reused by another.
    EXPECT_NE(HashCache(tmp.path / "cache", "1.3.0").keyFor(a.string(), o), ka);

    writeFileAtomic(b, samplePartDxf("X-2", "轴"));
    EXPECT_NE(ka, cache.keyFor(b.string(), o));
    // A file that cannot be read has no key, and the caller gets an empty result to check before
    // using it.
    EXPECT_FALSE(cache.keyFor((tmp.path / "missing.dxf").string(), o));

    EXPECT_FALSE(cache.lookup(*ka, a.string()));
    cache.store(*ka, {rec(a.string(), "X-1")});
    // Stored under a's path but asked for on behalf of b, so the records must come back with b's
    // path and file name, not those of the drawing first parsed.
    auto hit = cache.lookup(*ka, b.string());
    ASSERT_TRUE(hit);
    EXPECT_EQ((*hit)[0].status, "cached");
    EXPECT_EQ((*hit)[0].file, b.string());
    EXPECT_EQ((*hit)[0].fileName, "b.dxf");

    // The well-known SHA-256 value for "abc", in lowercase hex.
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace kovela
