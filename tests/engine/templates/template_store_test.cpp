// The template library on disk: names that must stay inside the folder, the
// shared-folder merge, atomic saves, selections of a task or command line.

#include <gtest/gtest.h>

#include <fstream>

#include "templates/template_store.h"
#include "../export/sample_records.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> names(const std::vector<TemplateRef>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs) out.push_back(r.name);
    return out;
}

// Every file below `root`, relative, sorted: shows stray files a test did not expect.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    // Directory iteration has no set order, so without the sort the comparisons would depend on
    // the file system.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TemplateStore, SaveListFindRemove) {
    TempDir dir;
    TemplateStore store(dir.path() / "templates");
    EXPECT_EQ(store.dir(), (dir.path() / "templates").string());
    // A known kind with nothing saved lists as empty; an unknown kind throws, as the next test
    // shows.
    EXPECT_TRUE(store.list("title_bar").empty());

    const ojson cfg = {{"mode", "region_text"}, {"region", {1, 2, 3, 4}}, {"field_map", {{"图号", {"图号", "DWG NO"}}}}};
    store.save("title_bar", "样例OCR模板", cfg);
    store.save("title_bar", "A模板", {{"mode", "attribute_block"}});
    // The same name under another kind is a separate template, until remove takes both.
    store.save("ocr", "样例OCR模板", {{"title_region", {0, 0, 1, 1}}});
    store.save("title_bar", "A模板", {{"mode", "attribute_block"}, {"block_name", "TB"}});  // replaces

    // Sorted by name: A模板 was saved second but comes first, and saving it twice leaves one entry.
    EXPECT_EQ(names(store.list("title_bar")), (std::vector<std::string>{"A模板", "样例OCR模板"}));
    auto found = store.find("title_bar", "样例OCR模板");
    ASSERT_TRUE(found);
    // find returns the configuration alone, without the name, type and time that the file on disk
    // also holds.
    EXPECT_EQ(*found, cfg);
    // With sorted keys field_map would come first.
    EXPECT_EQ(found->begin().key(), "mode");  // key order kept
    EXPECT_EQ(store.find("title_bar", "A模板")->at("block_name"), "TB");
    EXPECT_FALSE(store.find("dxf_bom", "样例OCR模板"));
    // find answers a name with a path in it with nothing, whereas save and remove throw for it.
    EXPECT_FALSE(store.find("title_bar", "../x"));

    // The file on disk carries its name and kind beside the configuration.
    std::ifstream in(dir.path() / "templates/title_bar/样例OCR模板.json");
    ojson doc = ojson::parse(in);
    EXPECT_EQ(doc["name"], "样例OCR模板");
    EXPECT_EQ(doc["type"], "title_bar");
    EXPECT_TRUE(doc["updated_at"].is_string());

    EXPECT_TRUE(store.remove("样例OCR模板").local);  // from every kind at once
    EXPECT_FALSE(store.find("title_bar", "样例OCR模板"));
    EXPECT_FALSE(store.find("ocr", "样例OCR模板"));
    // Removing what is no longer there is not an error; the result just reports that nothing was
    // deleted.
    EXPECT_FALSE(store.remove("样例OCR模板").any());
    EXPECT_EQ(filesUnder(dir.path() / "templates"), std::vector<std::string>{"title_bar/A模板.json"});
}

TEST(TemplateStore, NamesCannotLeaveTheTemplateFolder) {
    TempDir dir;
    TemplateStore store(dir.path() / "templates");
    // Each row pairs a name with the exact message, so the order of the checks matters too: "../x"
    // breaks two rules and must report the separator. The name with a NUL needs its length given,
    // or the string would end at "nul" and be accepted.
    const std::pair<std::string, std::string> refused[] = {
        {"", "模板名称不能为空"},
        {"../x", "模板名称不能包含路径分隔符 / 或 \\"},
        {"a/b", "模板名称不能包含路径分隔符 / 或 \\"},
        {"\\x", "模板名称不能包含路径分隔符 / 或 \\"},
        {"..", "模板名称不能包含 .."},
        {"a..b", "模板名称不能包含 .."},
        {".", "模板名称不能是 ."},
        {"tab\tname", "模板名称不能包含控制字符"},
        {std::string("nul\0x", 5), "模板名称不能包含控制字符"},
        {"bad\xFFutf8", "模板名称不是有效的 UTF-8 文本"},
        {std::string(300, 'n'), "模板名称过长（最多 100 个字符）"},
        {std::string(101, 'n'), "模板名称过长（最多 100 个字符）"},
    };
    for (const auto& [name, message] : refused) {
        // Names the row in a failure message, since all rows share the same assertions.
        SCOPED_TRACE(name);
        try {
            // The kind and the configuration are valid, so only the name can be the reason for a
            // refusal.
            store.save("title_bar", name, ojson::object());
            ADD_FAILURE() << "saved";
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.what(), message);
        }
        // remove applies the same name rules instead of reporting that nothing was found.
        EXPECT_THROW(store.remove(name), TemplateError);
    }
    std::string hundredChinese;
    for (int i = 0; i < 100; ++i) hundredChinese += "模";
    // 100 characters are 300 bytes, more than a Linux file name holds.
    EXPECT_NO_THROW(store.save("title_bar", hundredChinese, {{"long", true}}));
    EXPECT_EQ(store.find("title_bar", hundredChinese)->at("long"), true);
    // Dropping three bytes removes one character and leaves 99. The shorter name must not find the
    // longer one, even though the full name cannot serve as a file name.
    EXPECT_FALSE(store.find("title_bar", hundredChinese.substr(3)));
    // Only "." and names containing ".." are refused for their dots. A leading dot is allowed, so
    // the listing cannot skip temporary files by that dot alone.
    EXPECT_NO_THROW(store.save("title_bar", ".hidden-looking", ojson::object()));

    EXPECT_EQ(names(store.list("title_bar")), (std::vector<std::string>{".hidden-looking", hundredChinese}));
    EXPECT_TRUE(store.remove(hundredChinese).local);

    // The kind becomes a folder name as well, so it is checked like the name; a configuration must
    // be an object, not an array.
    EXPECT_THROW(store.save("../title_bar", "x", ojson::object()), TemplateError);
    EXPECT_THROW(store.save("title_bar", "x", ojson::array({1, 2})), TemplateError);
    EXPECT_THROW(store.list("nope"), TemplateError);
    // Nothing was written outside the kinds' folders.
    for (const auto& f : filesUnder(dir.path())) EXPECT_EQ(f.rfind("templates/title_bar/", 0), 0u) << f;
}

TEST(TemplateStore, SharedFolderMergesAndLocalWins) {
    TempDir dir;
    const fs::path shared = dir.path() / "share";
    // A shared folder has the same layout as a local one, so a second store can fill it.
    TemplateStore other(shared);  // another workstation wrote these
    other.save("title_bar", "公共", {{"from", "shared"}});
    other.save("title_bar", "同名", {{"from", "shared"}});
    fs::create_directories(shared / "title_bar");
    std::ofstream(shared / "title_bar/手写.json") << R"({"mode": "region_text"})";  // bare configuration
    std::ofstream(shared / "title_bar/坏文件.json") << "{not json";

    TemplateStore store(dir.path() / "local");
    store.save("title_bar", "同名", {{"from", "local"}});
    store.save("title_bar", "本地", {{"from", "local"}});
    EXPECT_EQ(store.sharedDir(), "");
    store.setSharedDir(shared.string());
    EXPECT_EQ(store.sharedDir(), shared.string());

    const auto list = store.list("title_bar");
    // 同名 exists in both folders but is listed once, and the broken file is left out without
    // failing the whole list.
    EXPECT_EQ(names(list), (std::vector<std::string>{"公共", "同名", "手写", "本地"}));
    EXPECT_EQ(list[1].config["from"], "local");
    EXPECT_EQ(store.find("title_bar", "公共")->at("from"), "shared");
    // With no name or type inside, the whole document is the configuration and the file name
    // supplies the template's name.
    EXPECT_EQ(*store.find("title_bar", "手写"), (ojson{{"mode", "region_text"}}));
    // The list passes over a broken file, but asking for it by name throws, so the caller learns
    // that it exists and cannot be used.
    EXPECT_THROW(store.find("title_bar", "坏文件"), TemplateError);

    // Only in the shared folder: deleted there. Local too: the local one goes
    // and the shared one shows in its place.
    RemovedTemplate sharedOnly = store.remove("公共");
    EXPECT_TRUE(sharedOnly.shared);
    EXPECT_FALSE(sharedOnly.local);
    EXPECT_FALSE(fs::exists(shared / "title_bar/公共.json"));
    RemovedTemplate both = store.remove("同名");
    EXPECT_TRUE(both.local);
    // Tells the caller that the name still resolves after the removal, now to the shared template.
    EXPECT_TRUE(both.sharedRemains);
    EXPECT_EQ(store.find("title_bar", "同名")->at("from"), "shared");

    store.setSharedDir("");
    // The local 同名 was deleted above, so without the shared folder only 本地 is left.
    EXPECT_EQ(names(store.list("title_bar")), (std::vector<std::string>{"本地"}));
    EXPECT_FALSE(store.remove("手写").any());  // the shared folder is no longer in use
}

TEST(TemplateStore, UnreachableSharedFolderIsRefusedAndKeepsTheOldOne) {
    TempDir dir;
    TemplateStore store(dir.path() / "local");
    // A valid folder is set first, so that the refusals below have a setting to keep.
    store.setSharedDir(dir.path().string());
    const std::string missing = (dir.path() / "no such share").string();
    try {
        store.setSharedDir(missing);
        ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.what(), "共享模板目录不可访问：" + missing);
    }
    std::ofstream(dir.path() / "a_file") << "x";
    // A path that exists but is a file is refused like a missing one.
    EXPECT_THROW(store.setSharedDir((dir.path() / "a_file").string()), TemplateError);
    EXPECT_EQ(store.sharedDir(), dir.path().string());

    // A share that disappears later only drops its templates from the list.
    store.setSharedDir((dir.path() / "local").string());
    // The folder has to exist while it is being set, because setSharedDir refuses a missing one.
    // It is removed only afterwards, to imitate a share that drops out.
    fs::create_directories(dir.path() / "gone");
    store.setSharedDir((dir.path() / "gone").string());
    fs::remove(dir.path() / "gone");
    store.save("bom", "p", {{"bom_region", {0, 0, 1, 1}}});
    // Both the save and the list work on the local folder alone, without throwing.
    EXPECT_EQ(names(store.list("bom")), std::vector<std::string>{"p"});
}

TEST(TemplateStore, SavesLeaveNoTemporaryFiles) {
    TempDir dir;
    TemplateStore store(dir.path());
    // Twenty saves over three names: t0 is last written with i = 18, t1 with 19 and t2 with 17.
    // That is where the 19 checked at the end comes from.
    for (int i = 0; i < 20; ++i) store.save("dxf_bom", "t" + std::to_string(i % 3), {{"region", {i, 0, 1, 1}}});
    EXPECT_EQ(filesUnder(dir.path() / "dxf_bom"), (std::vector<std::string>{"t0.json", "t1.json", "t2.json"}));
    // A temporary file from a killed writer is never listed as a template.
    std::ofstream(dir.path() / "dxf_bom/.t0.json.tmp-1-1") << "{";
    EXPECT_EQ(names(store.list("dxf_bom")), (std::vector<std::string>{"t0", "t1", "t2"}));
    EXPECT_EQ(store.find("dxf_bom", "t1")->at("region")[0], 19);
}

TEST(TemplateStore, SynonymsMergeEveryLibrary) {
    TempDir dir;
    TemplateStore store(dir.path());
    // A value may be a list or a single text; the single 名称 comes out as a list of one.
    store.save("synonym", "a", {{"图号", {"零件图号", "DWG NO"}}, {"零件名称", "名称"}});
    // DWG NO is already known from the first library and is not repeated, and the number 3 is
    // dropped because it is not text. New words go after those already there.
    store.save("synonym", "b", {{"图号", {"DWG NO", "图样代号"}}, {"材料", {"材质", 3}}});
    const ojson expected = {{"图号", {"零件图号", "DWG NO", "图样代号"}}, {"零件名称", {"名称"}}, {"材料", {"材质"}}};
    EXPECT_EQ(store.synonyms(), expected);
}

TEST(TemplateStore, ResolveSelectionKeepsOrderAndNamesTheUnknown) {
    TempDir dir;
    TemplateStore store(dir.path());
    store.save("title_bar", "甲", {{"n", 1}});
    store.save("title_bar", "乙", {{"n", 2}});

    // No selection gives an empty list, not an error.
    EXPECT_TRUE(store.resolveSelection(nullptr, "title_bar").empty());
    EXPECT_TRUE(store.resolveSelection("", "title_bar").empty());
    // A plain string counts as one name.
    EXPECT_EQ(names(store.resolveSelection("乙", "title_bar")), std::vector<std::string>{"乙"});
    // The order is that of the selection, and a repeated name counts at its first place.
    EXPECT_EQ(names(store.resolveSelection({"乙", "甲", "乙"}, "title_bar")), (std::vector<std::string>{"乙", "甲"}));
    try {
        // Unlike resolveTaskTemplates, which warns and goes on, this refuses the whole selection.
        // The message gathers every unknown name, so they can be corrected in one go, and leaves
        // out 甲, which exists. The name with a path in it is reported as unknown too, not with the
        // message save gives.
        store.resolveSelection({"甲", "丙", "../etc/passwd"}, "title_bar");
        ADD_FAILURE() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_STREQ(e.what(), "找不到模板（title_bar）：丙、../etc/passwd");
    }
    // 甲 exists, but as a title_bar template; names are looked up within the given kind only.
    EXPECT_THROW(store.resolveSelection({"甲"}, "ocr"), TemplateError);
    EXPECT_THROW(store.resolveSelection(3, "title_bar"), TemplateError);
    // One entry that is not text refuses the whole list, although 甲 is valid.
    EXPECT_THROW(store.resolveSelection({"甲", 3}, "title_bar"), TemplateError);
}

}  // namespace
}  // namespace kovela
