// Templates by kind and name, the shared library, and templates used by a task.

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "templates/template_store.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the reply, so the vector comparisons below check the length and sequence of
// the list as well as its names. It does not look at the status, so a caller that cares asserts it
// first.
std::vector<std::string> names(const Reply& list) {
    std::vector<std::string> out;
    for (const auto& t : list.body["templates"]) out.push_back(t["name"]);
    return out;
}

// Walks one title_bar template through save, list and delete, with a dxf_bom template beside it to
// show that listing filters by kind. The saves and the deletion use ASSERT because the later
// checks mean nothing without them.
TEST(TemplateApi, SaveListDeleteAndDir) {
    TempDir data;
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();

    ojson config = {{"mode", "region_text"}, {"anchor", "lt_pct"}, {"region", {1.5, 2, 30, 40}},
                    {"field_map", {{"图号", "图号"}}}};
    ASSERT_EQ(client.post("/api/templates/save", {{"name", "标题栏A"}, {"type", "title_bar"}, {"config", config}}).status, 200);
    ASSERT_EQ(client.post("/api/templates/save", {{"name", "bom1"}, {"type", "dxf_bom"}, {"config", {{"region", {0, 0, 1, 1}}}}}).status, 200);

    Reply list = client.get("/api/templates/list?type=title_bar");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(names(list), std::vector<std::string>{"标题栏A"});
    EXPECT_EQ(list.body["templates"][0]["config"], config);  // key order kept
    EXPECT_EQ(names(client.get("/api/templates/list?type=dxf_bom")), std::vector<std::string>{"bom1"});
    // A known kind with nothing saved gives an empty list, not an error; the unknown kind at the
    // end of this test is the contrast.
    EXPECT_TRUE(names(client.get("/api/templates/list?type=ocr")).empty());

    Reply dir = client.get("/api/templates/dir");
    ASSERT_EQ(dir.status, 200);
    EXPECT_TRUE(fs::is_directory(dir.body["dir"].get<std::string>()));

    // Deletion is asked for by name alone; the request carries no kind.
    ASSERT_EQ(client.post("/api/templates/delete", {{"name", "标题栏A"}}).status, 200);
    EXPECT_TRUE(names(client.get("/api/templates/list?type=title_bar")).empty());
    // Repeating the deletion must fail with 404 and name the template, so a caller can tell "gone
    // already" from "just deleted".
    Reply again = client.post("/api/templates/delete", {{"name", "标题栏A"}});
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.body["detail"], "模板不存在：标题栏A");

    // An unknown kind has to be refused with 400, because an empty list would look the same as a
    // kind without templates.
    Reply badType = client.get("/api/templates/list?type=nope");
    EXPECT_EQ(badType.status, 400);
}

TEST(TemplateApi, SharedFolderMergesWithLocalWinningAndRefusesUnreachableFolders) {
    TempDir data;
    TempDir shared;
    {
        // Fills the folder through the store directly, before the engine is told about it, as
        // another user of the share would.
        TemplateStore other(shared.path());
        other.save("ocr", "共享模板", {{"title_region", {1, 2, 3, 4}}, {"from", "shared"}});
        other.save("ocr", "同名", {{"title_region", {1, 2, 3, 4}}, {"from", "shared"}});
    }
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    ASSERT_EQ(client.post("/api/templates/save",
                          {{"name", "同名"}, {"type", "ocr"}, {"config", {{"title_region", {5, 6, 7, 8}}, {"from", "local"}}}})
                  .status, 200);

    Reply set = client.post("/api/share/config", {{"dir", shared.str()}});
    ASSERT_EQ(set.body["success"], true) << set.body.dump();
    Reply list = client.get("/api/templates/list?type=ocr");
    // Three templates are stored, two shared and one local, but 同名 exists on both sides and counts
    // once, so 2 are expected. The size is asserted first because the loop below would pass on an
    // empty list.
    ASSERT_EQ(list.body["templates"].size(), 2u) << list.body.dump();
    for (const auto& t : list.body["templates"])
        EXPECT_EQ(t["config"]["from"], t["name"] == "同名" ? "local" : "shared") << t.dump();

    // The subfolder "missing" is never created. The refusal is reported through success and error
    // in the body, which is what gets checked here rather than the status.
    Reply unreachable = client.post("/api/share/config", {{"dir", (shared.path() / "missing").string()}});
    EXPECT_EQ(unreachable.body["success"], false);
    EXPECT_NE(unreachable.body["error"].get<std::string>().find("不可访问"), std::string::npos);
    // The refused folder did not replace the working one.
    EXPECT_EQ(client.get("/api/templates/list?type=ocr").body["templates"].size(), 2u);

    ASSERT_EQ(client.post("/api/share/config", {{"dir", ""}}).body["success"], true);
    // Only the local template is left, so merging did not copy the shared ones into the local
    // folder, and the local 同名 survived the time it was merged.
    EXPECT_EQ(names(client.get("/api/templates/list?type=ocr")), std::vector<std::string>{"同名"});
}

TEST(TemplateApi, TheSharedFolderHoldsFromTheEngineStartAndSharedOnlyTemplatesDeleteThere) {
    TempDir data;
    TempDir shared;
    TemplateStore(shared.path()).save("title_bar", "共享甲", {{"from", "shared"}});
    TemplateStore(shared.path()).save("title_bar", "共享乙", {{"from", "shared"}});
    {
        // The inner scope destroys this first engine, so the next one can know the share only from
        // what was kept under the data folder.
        EngineInProcess engine(data.path());
        ASSERT_EQ(engine.client().post("/api/share/config", {{"dir", shared.str()}}).body["success"], true);
    }
    // A new engine lists the shared templates before anyone tells it the folder again.
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    // The order is part of the check: 甲 was saved first, yet 乙 is listed first, which agrees with
    // code point order (U+4E59 before U+7532).
    EXPECT_EQ(names(client.get("/api/templates/list?type=title_bar")), (std::vector<std::string>{"共享乙", "共享甲"}));

    // No local template has this name, so the deletion reaches the shared folder. The reply must
    // say so, in deleted_from and in the message with the folder's path, since other users of the
    // share lose the template too.
    Reply deleted = client.post("/api/templates/delete", {{"name", "共享甲"}});
    ASSERT_EQ(deleted.status, 200) << deleted.body.dump();
    EXPECT_EQ(deleted.body["deleted_from"], "shared");
    EXPECT_EQ(deleted.body["message"], "模板仅存在于共享目录，已从共享目录删除：共享甲（" + shared.str() + "）");
    EXPECT_FALSE(fs::exists(shared.path() / "title_bar" / "共享甲.json"));
    EXPECT_EQ(names(client.get("/api/templates/list?type=title_bar")), std::vector<std::string>{"共享乙"});

    // A share out of reach at the start drops out of the list and comes back with it.
    fs::rename(shared.path(), shared.str() + ".away");
    {
        EngineInProcess restarted(data.path());
        EngineClient c = restarted.client();
        EXPECT_TRUE(names(c.get("/api/templates/list?type=title_bar")).empty());
        // The folder returns while this engine is running, with no restart and no new share/config
        // call, so the next list request has to notice it by itself.
        fs::rename(shared.str() + ".away", shared.path());
        EXPECT_EQ(names(c.get("/api/templates/list?type=title_bar")), std::vector<std::string>{"共享乙"});
    }
}

TEST(TemplateApi, TaskSkipsDeletedTemplatesAndUsesTheRest) {
    TempDir data;
    TempDir work;
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    // A region template around the sample title block's drawing-number cell.
    ojson tpl = {{"mode", "region_text"}, {"anchor", "lt_pt"}, {"region", {229, 9, 411, 67}},
                 {"field_map", {{"图号", {"图号"}}, {"零件名称", {"零件名称"}}}}};
    ASSERT_EQ(client.post("/api/templates/save", {{"name", "区域模板"}, {"type", "title_bar"}, {"config", tpl}}).status, 200);
    auto files = writePartDrawings(work.path(), "t", 1);
    ojson req = taskRequest("tpl", files, "");
    // The missing name comes first on purpose: the task must step over it and go on to the second,
    // not stop at the first failure.
    req["title_bar_template"] = {"已删除的模板", "区域模板"};
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    // Starting only launches the task, so the results are read after it has ended as "done".
    ASSERT_EQ(waitForTaskEnd(client, "tpl"), "done");
    Reply recs = client.get("/api/results/tpl");
    ASSERT_EQ(recs.body["records"].size(), 1u);
    EXPECT_EQ(recs.body["records"][0]["used_template"], "区域模板") << recs.body.dump();
    // The value follows from the arguments of writePartDrawings: prefix "t" and the first index 0
    // give DN-t-0.
    EXPECT_EQ(recs.body["records"][0]["fields"]["图号"], "DN-t-0");
    // Skipping must not be silent: the log has to mention the template that was not found.
    EXPECT_NE(client.get("/api/task/log/tpl").body.dump().find("已删除的模板"), std::string::npos);
}

}  // namespace
}  // namespace kovela::test
