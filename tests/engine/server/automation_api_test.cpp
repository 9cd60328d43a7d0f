// What the engine does with drawings on its own: the after-task actions on a
// finished task's sources, and the hot folder that parses what arrives.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <cstdlib>
#include <sstream>

#include "engine_fixture.h"
#include "platform/folder_menu.h"
#include "samples/sample_drawings.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so two files compare equal only when they match byte for byte. A file that
// cannot be opened yields an empty string, and a missing file then shows up as a failed comparison
// or search in the caller.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the parent folders first, because an ofstream does not create them. The stream is a
// temporary that closes at the end of its statement, so the drawing is complete on disk before the
// path is returned.
fs::path writeDrawing(const fs::path& p, const std::string& number) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << samplePartDxf(number, "零件");
    return p;
}

// Flattens the log array to one string for substring searches. dump() leaves Chinese text
// unescaped by default, so messages can be searched for as they stand.
std::string logText(EngineClient& client, const std::string& id) {
    return client.get("/api/task/log/" + id + "?since=0").body["logs"].dump();
}

// Member order matters here: the engine is built on data.path(), so the folder must exist first.
// Destruction runs in reverse, which stops the engine before its data and the drawings are
// deleted.
class Automation : public ::testing::Test {
protected:
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
};

// One task carries four sources: a plain number, a number shaped like a path, a reserved Windows
// device name and an unreadable drawing. The task must still end as "done", with the file actions
// already finished, because the checks follow without a further wait.
TEST_F(Automation, AfterTaskRenamesCopiesAndQuarantinesWithoutOverwriting) {
    fs::path src = work.path() / "src";
    std::vector<std::string> files = {
        writeDrawing(src / "one.dxf", "DN-7").string(),
        writeDrawing(src / "two.dxf", "../../etc/x").string(),
        writeDrawing(src / "three.dxf", "CON").string(),
        writeBrokenDxf(src / "broken.dxf").string(),
    };
    fs::path ok = work.path() / "ok";
    fs::path quarantine = work.path() / "隔离";
    fs::create_directories(ok);
    // Takes the name that the copy of one.dxf would get, so the copy has to become "DN-7 (2).dxf".
    std::ofstream(ok / "DN-7.dxf") << "someone else's file";

    ojson request = taskRequest("a1a1a1a1a1a1a1a1", files, "");
    // The spaces around the copy folder must be trimmed. Used as given, the path would name some
    // other place and the checks on the ok folder would fail.
    request["extra"]["after_task"] = {{"copy_success_dir", "  " + ok.string() + " "},
                                      {"move_fail_dir", quarantine.string()},
                                      {"rename_by_drawing", true}};
    ASSERT_EQ(client.post("/api/drawing/start", request).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "a1a1a1a1a1a1a1a1"), "done");

    // Sources renamed in place after their numbers, made safe for file names.
    EXPECT_TRUE(fs::exists(src / "DN-7.dxf"));
    // The number ../../etc/x turns into _.._etc_x: both leading dots are gone and each slash is an
    // underscore, so the name can no longer point to another folder.
    EXPECT_TRUE(fs::exists(src / "_.._etc_x.dxf"));
    // CON is reserved as a device name on Windows, whatever extension follows it, hence the
    // underscore in front.
    EXPECT_TRUE(fs::exists(src / "_CON.dxf"));
    EXPECT_FALSE(fs::exists(work.path() / "etc"));
    // Copies beside, never over, what the folder already held.
    EXPECT_EQ(slurp(ok / "DN-7.dxf"), "someone else's file");
    // Comparing with the renamed source shows that the copy carries the new name and the same
    // bytes.
    EXPECT_EQ(slurp(ok / "DN-7 (2).dxf"), slurp(src / "DN-7.dxf"));
    EXPECT_TRUE(fs::exists(ok / "_.._etc_x.dxf"));
    // The failed source moved to quarantine, nothing of it copied.
    EXPECT_TRUE(fs::exists(quarantine / "broken.dxf"));
    EXPECT_FALSE(fs::exists(src / "broken.dxf"));
    EXPECT_FALSE(fs::exists(ok / "broken.dxf"));

    // Records name every source where it now is.
    Reply records = client.get("/api/results/a1a1a1a1a1a1a1a1");
    // The set drops duplicates, so a size of four proves that the records name four different
    // files. Together with the existence check in the loop, it rules out records that still hold a
    // name from before the renaming or the move.
    std::set<std::string> paths;
    for (const auto& r : records.body["records"]) {
        std::string f = r["file"];
        EXPECT_TRUE(fs::exists(f)) << f;
        EXPECT_EQ(r["file_name"], fs::path(f).filename().string());
        paths.insert(f);
    }
    EXPECT_EQ(paths.size(), 4u);
    EXPECT_TRUE(paths.count((quarantine / "broken.dxf").string()));

    std::string logs = logText(client, "a1a1a1a1a1a1a1a1");
    EXPECT_NE(logs.find("已按图号重命名"), std::string::npos);
    EXPECT_NE(logs.find("已移动解析失败文件"), std::string::npos);
}

// The after-task actions are extras: when one goes wrong, the task still counts as done and
// successful, the source stays where it was, and the log tells what failed.
TEST_F(Automation, AfterTaskFailuresAreLoggedAndNeverFailTheTask) {
    fs::path src = work.path() / "src";
    std::vector<std::string> files = {writeDrawing(src / "one.dxf", "DN-1").string()};
    // The copy folder cannot be made: a file sits where it should be.
    std::ofstream(work.path() / "blocked") << "x";
    // A path below a regular file cannot be created whatever rights the process has, so the
    // failure does not depend on who runs the test.
    ojson request = taskRequest("b2b2b2b2b2b2b2b2", files, "");
    request["extra"]["after_task"] = {{"copy_success_dir", (work.path() / "blocked" / "sub").string()},
                                      {"rename_by_drawing", 1}};  // only true switches renaming on
    ASSERT_EQ(client.post("/api/drawing/start", request).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "b2b2b2b2b2b2b2b2"), "done");
    // The end status and the stored result are separate answers, so both are checked.
    EXPECT_EQ(client.get("/api/task/result/b2b2b2b2b2b2b2b2").body["result"]["success"], true);
    EXPECT_TRUE(fs::exists(src / "one.dxf"));
    EXPECT_NE(logText(client, "b2b2b2b2b2b2b2b2").find("复制解析成功文件失败"), std::string::npos);
}

class HotFolderApi : public Automation {
protected:
    fs::path watched() { return work.path() / "watch"; }

    // Builds a configuration that the engine accepts and makes the watched folder too, since a
    // missing one is refused. The success and failure folders lie inside the watched folder while
    // recursive is on, so moved files stay within the watcher's reach and it has to skip them. The
    // short settle time keeps the tests quick.
    ojson config() {
        fs::create_directories(watched());
        return {{"folder", watched().string()}, {"recursive", true}, {"output_dir", ""},
                {"success_dir", (watched() / "done").string()}, {"fail_dir", (watched() / "failed").string()},
                {"export_format", "json"}, {"enable_bom", false}, {"parsing_mode", "attribute_block"},
                {"settle_seconds", 0.3}};
    }
    ojson status() { return client.get("/api/hotfolder/status").body; }
    // Adds both outcomes, so a wait on this count ends however a file turned out. A test that
    // cares about the outcome looks at the moved files or at "succeeded" itself.
    std::uint64_t handled() {
        ojson s = status();
        return s.value("succeeded", 0ull) + s.value("failed", 0ull);
    }
};

// Each case spoils a single key of a valid configuration, so the error can only come from that
// key. A refusal arrives as HTTP 200 with success false and a message, not as an HTTP error.
TEST_F(HotFolderApi, RefusesBadConfigurations) {
    ojson base = config();
    struct Case {
        const char* key;
        ojson value;
        const char* error;
    } cases[] = {
        {"folder", "   ", "请填写监听文件夹"},
        {"folder", (work.path() / "missing").string(), "监听文件夹不存在"},
        {"export_format", "pdf", "不支持的导出格式"},
        {"parsing_mode", "magic", "不支持的解析模式"},
        {"success_dir", watched().string(), "不能是监听文件夹本身"},
        {"recursive", "yes", "类型错误"},
    };
    for (const auto& c : cases) {
        ojson body = base;
        body[c.key] = c.value;
        Reply r = client.post("/api/hotfolder/start", body);
        ASSERT_EQ(r.status, 200) << c.key;
        EXPECT_EQ(r.body["success"], false) << c.key;
        EXPECT_NE(r.body.value("error", "").find(c.error), std::string::npos) << c.key << ": " << r.body.dump();
    }
    // A refused start must leave nothing running, so one check after all the cases is enough.
    EXPECT_EQ(status()["watching"], false);
}

TEST_F(HotFolderApi, ParsesExportsAndMovesWhatArrives) {
    Reply r = client.post("/api/hotfolder/start", config());
    ASSERT_EQ(r.body["success"], true) << r.body.dump();

    writeDrawing(watched() / "sub" / "a.dxf", "HF-1");
    writeBrokenDxf(watched() / "b.dxf");
    ASSERT_TRUE(waitFor([&] { return handled() == 2; }, 30000)) << status().dump();

    // Sources moved, keeping their sub-folder; results written into the watched folder.
    EXPECT_TRUE(fs::exists(watched() / "done" / "sub" / "a.dxf"));
    EXPECT_TRUE(fs::exists(watched() / "failed" / "b.dxf"));
    EXPECT_NE(slurp(watched() / "a.json").find("HF-1"), std::string::npos);
    EXPECT_TRUE(fs::exists(watched() / "b.json"));

    // The success folder lies inside the watched one and is never read again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(handled(), 2u);
    EXPECT_FALSE(fs::exists(watched() / "a (2).json"));
    std::string log = slurp(data.path() / "logs" / "engine.log");
    EXPECT_NE(log.find("热文件夹已移动成功文件"), std::string::npos) << log;
    // The broken drawing never ends as a drawing does: read after a while anyway.
    EXPECT_NE(log.find("缺少结束标记"), std::string::npos) << log;

    // Stopping ends the watch: a later arrival stays untouched.
    client.post("/api/hotfolder/stop", ojson::object());
    EXPECT_EQ(status()["watching"], false);
    writeDrawing(watched() / "late.dxf", "HF-2");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(fs::exists(watched() / "late.dxf"));
    EXPECT_FALSE(fs::exists(watched() / "late.json"));
}

// The settle time must start again whenever the file grows. Pieces come every 0.3 seconds against
// a settle time of 0.8, and writing takes longer than 0.8 seconds in all, so a watcher that
// counted from the first sighting would pick the file up too early.
TEST_F(HotFolderApi, WaitsForAFileStillBeingWritten) {
    ojson cfg = config();
    cfg["settle_seconds"] = 0.8;
    ASSERT_EQ(client.post("/api/hotfolder/start", cfg).body["success"], true);

    // Written in pieces, more often than the settle time: never read half-written.
    std::string whole = samplePartDxf("HF-GROW", "零件");
    fs::path p = watched() / "grow.dxf";
    // The added 1 keeps the step above zero and the pieces at six or fewer. With 6000 bytes the
    // step is 1001: five full pieces and a last one of 995.
    std::size_t step = whole.size() / 6 + 1;
    for (std::size_t at = 0; at < whole.size(); at += step) {
        std::ofstream(p, std::ios::binary | std::ios::app) << whole.substr(at, step);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // This also holds after the last piece, since only 0.3 of the 0.8 seconds have passed by
        // then.
        ASSERT_EQ(handled(), 0u) << "handled while still growing";
    }
    ASSERT_TRUE(waitFor([&] { return handled() == 1; }, 30000));
    EXPECT_EQ(status()["succeeded"], 1);
    EXPECT_TRUE(fs::exists(watched() / "done" / "grow.dxf"));
    EXPECT_NE(slurp(watched() / "grow.json").find("HF-GROW"), std::string::npos);
}

// Lines of the engine's log that contain the text.
std::size_t logCount(const fs::path& dataDir, const std::string& text) {
    std::string log = slurp(dataDir / "logs" / "engine.log");
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

TEST_F(HotFolderApi, AnOutputFolderThatGoesIsMadeAgainOrTheWatchStopsSayingWhy) {
    const fs::path out = work.path() / "out";
    ojson cfg = config();
    cfg["output_dir"] = out.string();
    ASSERT_EQ(client.post("/api/hotfolder/start", cfg).body["success"], true);
    writeDrawing(watched() / "a.dxf", "OUT-1");
    ASSERT_TRUE(waitFor([&] { return handled() == 1; }, 30000)) << status().dump();
    EXPECT_TRUE(fs::exists(out / "a.json"));

    fs::remove_all(out);
    writeDrawing(watched() / "b.dxf", "OUT-2");
    ASSERT_TRUE(waitFor([&] { return handled() == 2; }, 30000)) << status().dump();
    EXPECT_NE(slurp(out / "b.json").find("OUT-2"), std::string::npos);
    EXPECT_EQ(logCount(data.path(), "结果输出目录已不存在，已重新创建"), 1u);

    // A file where the folder was: it cannot be made again, and the watch
    // ends saying so; the drawing stays where it arrived.
    fs::remove_all(out);
    std::ofstream(out) << "not a folder";
    writeDrawing(watched() / "c.dxf", "OUT-3");
    ASSERT_TRUE(waitFor([&] { return status()["watching"] == false; }, 30000)) << status().dump();
    EXPECT_NE(status().value("problem", "").find("结果输出目录已不存在，且无法重新创建"), std::string::npos)
        << status().dump();
    EXPECT_TRUE(fs::exists(watched() / "c.dxf"));
    EXPECT_EQ(logCount(data.path(), "同名文件过多"), 0u);
}

TEST_F(HotFolderApi, AMissingWatchedFolderIsToldOnceAndWatchedAgainWhenItReturns) {
    ASSERT_EQ(client.post("/api/hotfolder/start", config()).body["success"], true);
    fs::remove_all(watched());
    ASSERT_TRUE(waitFor([&] { return !status().value("problem", "").empty(); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // four more scans
    EXPECT_EQ(logCount(data.path(), "热文件夹不存在"), 1u);
    EXPECT_EQ(status()["watching"], true);

    writeDrawing(watched() / "back.dxf", "BACK-1");
    ASSERT_TRUE(waitFor([&] { return handled() == 1; }, 30000)) << status().dump();
    EXPECT_EQ(status().value("problem", "x"), "");
    EXPECT_EQ(logCount(data.path(), "热文件夹已恢复"), 1u);
}

TEST_F(HotFolderApi, ACopyThatPausesIsReadOnlyOnceWhole) {
    ojson cfg = config();
    cfg["settle_seconds"] = 0.5;  // a half-written file is given up on only after 7.5 s of stillness
    ASSERT_EQ(client.post("/api/hotfolder/start", cfg).body["success"], true);
    // Three fifths written, then a stall far longer than the settle time.
    const std::string whole = samplePartDxf("HF-STALL", "零件");
    const fs::path p = watched() / "stall.dxf";
    std::ofstream(p, std::ios::binary) << whole.substr(0, whole.size() * 3 / 5);
    ASSERT_TRUE(waitFor([&] { return logCount(data.path(), "等待文件写入完成") == 1; }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(handled(), 0u) << "read half-written";
    std::ofstream(p, std::ios::binary | std::ios::app) << whole.substr(whole.size() * 3 / 5);
    ASSERT_TRUE(waitFor([&] { return handled() == 1; }, 30000));
    EXPECT_EQ(status()["succeeded"], 1);
    EXPECT_NE(slurp(watched() / "stall.json").find("HF-STALL"), std::string::npos);
}

TEST_F(HotFolderApi, AWatchStartedAgainSkipsWhatWasHandledAndUnchanged) {
    // No move folders: every drawing stays where it arrived.
    const fs::path out = work.path() / "results";
    ojson cfg = config();
    cfg["output_dir"] = out.string();
    cfg["success_dir"] = "";
    cfg["fail_dir"] = "";
    ASSERT_EQ(client.post("/api/hotfolder/start", cfg).body["success"], true);
    writeDrawing(watched() / "a.dxf", "KEEP-A");
    writeDrawing(watched() / "b.dxf", "KEEP-B");
    ASSERT_TRUE(waitFor([&] { return handled() == 2; }, 30000)) << status().dump();
    client.post("/api/hotfolder/stop", ojson::object());
    EXPECT_NE(slurp(data.path() / "hotfolder" / "done_files.json").find("sha256"), std::string::npos);

    // Another engine on the same data folder: drawings are handled in name
    // order, so when "c" is done, "a" and "b" would have been handled before it.
    {
        EngineInProcess second{data.path()};
        EngineClient other = second.client();
        ASSERT_EQ(other.post("/api/hotfolder/start", cfg).body["success"], true);
        writeDrawing(watched() / "c.dxf", "KEEP-C");
        ASSERT_TRUE(waitFor([&] { return other.get("/api/hotfolder/status").body.value("succeeded", 0) == 1; }, 30000));
        other.post("/api/hotfolder/stop", ojson::object());
    }
    EXPECT_TRUE(fs::exists(out / "c.json"));
    EXPECT_EQ(logCount(data.path(), "跳过此前已处理且未改动的文件 2 个"), 1u);
    EXPECT_FALSE(fs::exists(out / "a (2).json"));
    EXPECT_FALSE(fs::exists(out / "b (2).json"));

    // Touched but the same bytes: still done. New content: handled again.
    ASSERT_EQ(client.post("/api/hotfolder/start", cfg).body["success"], true);
    fs::last_write_time(watched() / "a.dxf", fs::last_write_time(watched() / "a.dxf") + std::chrono::hours(1));
    writeDrawing(watched() / "b.dxf", "KEEP-B2");
    ASSERT_TRUE(waitFor([&] { return handled() == 1; }, 30000)) << status().dump();
    writeDrawing(watched() / "d.dxf", "KEEP-D");
    ASSERT_TRUE(waitFor([&] { return handled() == 2; }, 30000)) << status().dump();
    EXPECT_NE(slurp(out / "b (2).json").find("KEEP-B2"), std::string::npos);
    EXPECT_FALSE(fs::exists(out / "a (2).json"));
    EXPECT_FALSE(fs::exists(out / "c (2).json"));
}

}  // namespace
}  // namespace kovela::test

namespace kovela::test {
namespace {

// The folder action in the user's data folder, with a client path holding
// every character the quoting rules care about; run for real by the shell and
// by GLib's desktop-entry launcher.
class FolderMenuApi : public Automation {
protected:
    fs::path home() { return work.path() / "xdg"; }
    // The engine runs inside this process, so it sees the variable. It is already listening when
    // SetUp runs, so the folder has to be looked up after the engine has started.
    void SetUp() override { ::setenv("XDG_DATA_HOME", home().c_str(), 1); }
    // Without this, later tests in the same process would inherit a path whose folder has been
    // deleted.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // A stand-in client at a hostile path that records its arguments.
    fs::path writeRecorder(const fs::path& record, const std::string& folderName = "it's \"100%\" $HOME `x` back\\slash") {
        fs::path dir = work.path() / "Program Files" / folderName;
        fs::create_directories(dir);
        fs::path exe = dir / "cadkovela";
        // Written aside and renamed, so a reader never sees half of it.
        std::ofstream(exe) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
                           << ".part' && mv '" << record.string() << ".part' '" << record.string() << "'\n";
        // A newly written file is not executable, and neither the shell nor a launcher could start
        // it without this.
        fs::permissions(exe, fs::perms::owner_all, fs::perm_options::add);
        return exe;
    }
    // The old record goes first, so whatever is read belongs to this command. A launcher may
    // return before the client has run, hence the wait. If nothing arrives within 10 seconds the
    // result is an empty string, which fails the caller's comparison.
    static std::string runAndRecord(const std::string& command, const fs::path& record) {
        fs::remove(record);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        waitFor([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 10000);
        return slurp(record);
    }
};

TEST_F(FolderMenuApi, InstallsEntriesThatOpenTheFolderAndRemovesOnlyThem) {
    fs::path record = work.path() / "args.txt";
    fs::path exe = writeRecorder(record);
    fs::path folder = work.path() / "图纸 folder";
    fs::create_directories(folder);

    Reply r = client.post("/api/contextmenu/install", {{"exe", exe.string()}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    fs::path script = home() / "nautilus" / "scripts" / "CADKovela解析";
    fs::path entry = home() / "applications" / "kovela-open-folder.desktop";
    for (const fs::path& p : {script, entry, home() / "kio/servicemenus/kovela-open-folder.desktop",
                              home() / "nemo/actions/kovela-open-folder.nemo_action"})
        EXPECT_TRUE(fs::exists(p)) << p;

    const std::string expected = "--open\n" + folder.string() + "\n";
    EXPECT_EQ(runAndRecord("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS='" + folder.string() + "\n' sh '" + script.string() + "'",
                           record),
              expected);

    // GLib checks that the program exists before it expands "%%", so a client
    // path with a percent sign cannot pass its launcher; everything else must.
    if (std::system("command -v gio >/dev/null 2>&1") == 0) {
        fs::path exe2 = writeRecorder(record, "it's \"quoted\" $HOME `x` back\\slash");
        ASSERT_EQ(client.post("/api/contextmenu/install", {{"exe", exe2.string()}}).body["success"], true);
        EXPECT_EQ(runAndRecord("gio launch '" + entry.string() + "' '" + folder.string() + "'", record), expected);
    }

    // A file of the user's own beside ours stays; ours go.
    fs::path mine = home() / "applications" / "mine.desktop";
    std::ofstream(mine) << "[Desktop Entry]\nName=mine\n";
    ASSERT_EQ(client.post("/api/contextmenu/uninstall", ojson::object()).body["success"], true);
    EXPECT_FALSE(fs::exists(script));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(mine));
}

// Two layers of escaping add up. Inside the quotes a double quote, backtick, dollar or backslash
// takes a backslash, and then every backslash is doubled for the string value. So a double quote
// gets two backslashes before it, and a single backslash becomes four. A percent sign is doubled,
// because it otherwise starts a field code.
TEST(FolderMenuQuoting, FollowsTheDesktopEntryRules) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/opt/cad/bin", R"("/opt/cad/bin")"},
        {"/a b/100%", R"("/a b/100%%")"},
        {R"(/x"y`z$w)", R"("/x\\"y\\`z\\$w")"},
        {R"(C:\bin)", R"("C:\\\\bin")"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopExecArgument(c.in), c.out) << c.in;
    // Nothing can be escaped inside single quotes, so the text is closed, an escaped quote is
    // added and the quotes are opened again.
    EXPECT_EQ(shellQuoted("it's"), R"('it'\''s')");
}

// Registration is all or nothing: a target that belongs to the user, or a
// write that fails, leaves every file manager as it was.
TEST_F(FolderMenuApi, RegistersAllEntriesOrNone) {
    const fs::path exe1 = writeRecorder(work.path() / "r1.txt", "first");
    const fs::path exe2 = writeRecorder(work.path() / "r2.txt", "second");
    const fs::path entry = home() / "applications" / "kovela-open-folder.desktop";
    const fs::path nemo = home() / "nemo" / "actions" / "kovela-open-folder.nemo_action";
    const std::vector<fs::path> before = {entry, home() / "kio/servicemenus/kovela-open-folder.desktop",
                                          home() / "nautilus" / "scripts" / "CADKovela解析"};

    // The user's own file under the last target's name: nothing is written.
    fs::create_directories(nemo.parent_path());
    std::ofstream(nemo) << "[Nemo Action]\nName=mine\n";
    Reply refused = client.post("/api/contextmenu/install", {{"exe", exe1.string()}});
    EXPECT_EQ(refused.body["success"], false);
    EXPECT_NE(refused.body.value("error", "").find("已存在同名文件"), std::string::npos) << refused.body.dump();
    for (const fs::path& p : before) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_EQ(slurp(nemo), "[Nemo Action]\nName=mine\n");
    fs::remove(nemo);

    // Registered under the name the help tells the user to look for; an
    // entry of an earlier version under its old name goes.
    const fs::path former = home() / "nautilus" / "scripts" / "用 CADKovela 解析";
    fs::create_directories(former.parent_path());
    std::ofstream(former) << "#!/bin/sh\n# kovela-folder-action\n";
    ASSERT_EQ(client.post("/api/contextmenu/install", {{"exe", exe1.string()}}).body["success"], true);
    EXPECT_NE(slurp(entry).find("Name=CADKovela解析\n"), std::string::npos);
    EXPECT_NE(slurp(nemo).find("Name=CADKovela解析\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(former));
    std::vector<std::string> installed;
    for (const fs::path& p : before) installed.push_back(slurp(p));

    // A write that fails part way (the last target's folder cannot be made)
    // undoes the ones before it: the earlier registration stays whole.
    fs::remove_all(home() / "nemo");
    std::ofstream(home() / "nemo") << "a file where a folder belongs\n";
    Reply failed = client.post("/api/contextmenu/install", {{"exe", exe2.string()}});
    EXPECT_EQ(failed.body["success"], false);
    EXPECT_NE(failed.body.value("error", "").find("已撤销"), std::string::npos) << failed.body.dump();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(slurp(before[i]), installed[i]) << before[i];

    // And with nothing registered before, nothing is left behind.
    ASSERT_EQ(client.post("/api/contextmenu/uninstall", ojson::object()).body["success"], true);
    EXPECT_EQ(client.post("/api/contextmenu/install", {{"exe", exe2.string()}}).body["success"], false);
    for (const fs::path& p : before) EXPECT_FALSE(fs::exists(p)) << p;
}

// Refusals cover a relative client path, a client that does not exist, and an entry file that the
// engine did not write.
TEST_F(FolderMenuApi, RefusesMissingClientsAndForeignFiles) {
    EXPECT_EQ(client.post("/api/contextmenu/install", {{"exe", "relative/cadkovela"}}).body["success"], false);
    Reply missing = client.post("/api/contextmenu/install", {{"exe", (work.path() / "nope").string()}});
    EXPECT_NE(missing.body.value("error", "").find("客户端程序不存在"), std::string::npos);

    // The user's own file under our name is never overwritten nor removed.
    fs::path theirs = home() / "applications" / "kovela-open-folder.desktop";
    fs::create_directories(theirs.parent_path());
    std::ofstream(theirs) << "[Desktop Entry]\nName=theirs\n";
    // The client exists this time, so the refusal below can only come from the foreign entry file.
    fs::path exe = writeRecorder(work.path() / "r.txt");
    EXPECT_EQ(client.post("/api/contextmenu/install", {{"exe", exe.string()}}).body["success"], false);
    client.post("/api/contextmenu/uninstall", ojson::object());
    EXPECT_EQ(slurp(theirs), "[Desktop Entry]\nName=theirs\n");
}

}  // namespace
}  // namespace kovela::test
