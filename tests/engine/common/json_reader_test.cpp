// The bounded JSON reader: limits refuse before anything deep is built, large
// objects keep their order and their repeated keys behave as before.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "common/json_reader.h"

namespace kovela {
namespace {

std::string nested(int depth, char open, char close, const std::string& inner = "0") {
    std::string key = open == '{' ? "\"k\":" : "";
    std::string s;
    for (int i = 0; i < depth; ++i) s += std::string(1, open) + key;
    s += inner;
    s.append(static_cast<std::size_t>(depth), close);
    return s;
}

TEST(JsonReader, DepthLimitRefusesBeforeBuilding) {
    struct Case {
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {nested(63, '[', ']'), true},
        {nested(64, '[', ']'), true},
        {nested(65, '[', ']'), false},
        {nested(64, '{', '}'), true},
        {nested(65, '{', '}'), false},
        // The shape that overflowed the stack: a deep value, then a second key.
        {"{\"a\":" + nested(200000, '[', ']') + ",\"b\":0}", false},
        {nested(1000000, '{', '}'), false},
    };
    for (const auto& c : cases) {
        JsonProblem why;
        auto v = readJson(c.text, &why);
        EXPECT_EQ(v.has_value(), c.ok) << c.text.size();
        if (!c.ok) {
            EXPECT_EQ(why.kind, JsonProblem::Kind::TooDeep);
            EXPECT_EQ(why.text, "JSON 嵌套超过 64 层");
        }
    }
}

TEST(JsonReader, MemberLimitAndSyntaxErrorsSayWhy) {
    const JsonLimits small{64, 3};
    JsonProblem why;
    EXPECT_TRUE(readJson(R"({"a":1,"b":2,"c":3,"a":4})", &why, small));  // a repeat is no new member
    EXPECT_FALSE(readJson(R"({"a":1,"b":2,"c":3,"d":4})", &why, small));
    EXPECT_EQ(why.kind, JsonProblem::Kind::TooManyMembers);
    EXPECT_EQ(why.text, "JSON 对象的成员超过 3 个");
    EXPECT_TRUE(why.overLimit());

    for (const char* bad : {"{", "{\"a\":1} x", "[1,]", "", "{\"a\" 1}"}) {
        EXPECT_FALSE(readJson(bad, &why)) << bad;
        EXPECT_EQ(why.kind, JsonProblem::Kind::Syntax) << bad;
        EXPECT_FALSE(why.overLimit());
    }
}

TEST(JsonReader, LargeObjectsKeepOrderAndLastValueOfRepeatedKeys) {
    // 100,000 keys (the limit), each written twice: a linear key search would take minutes.
    std::string text = "{";
    const int n = 99999;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i + pass * n) + ",";
    text += "\"end\":[1,{\"x\":null}]}";
    auto v = readJson(text);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), static_cast<std::size_t>(n + 1));
    auto it = v->begin();
    EXPECT_EQ(it.key(), "k0");
    EXPECT_EQ(*it, n);  // the first place, the last value
    EXPECT_EQ((*v)["k99998"], 2 * n - 1);
    EXPECT_EQ((*v)["end"][1]["x"], nullptr);
    EXPECT_EQ(std::prev(v->end()).key(), "end");

    // The same for a small object, below the size that gets an index.
    auto small = readJson(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->dump(), R"({"b":3,"a":2})");
    auto plain = readPlainJson(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->dump(), R"({"a":2,"b":3})");
}

TEST(JsonReader, FilesOverTheSizeLimitOrMissingAreRefused) {
    const auto file = std::filesystem::temp_directory_path() / ("json_reader_test_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary);
        out << R"({"name": "模板", "deep": )" << nested(100, '[', ']') << "}";
    }
    JsonProblem why;
    EXPECT_FALSE(readJsonFile(file, &why));
    EXPECT_EQ(why.kind, JsonProblem::Kind::TooDeep);
    EXPECT_FALSE(readJsonFile(file, &why, 16));
    EXPECT_EQ(why.kind, JsonProblem::Kind::TooLarge);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << R"({"name": "模板"})";
    }
    auto ok = readJsonFile(file, &why);
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)["name"], "模板");
    std::filesystem::remove(file);
    EXPECT_FALSE(readJsonFile(file, &why));
    EXPECT_EQ(why.kind, JsonProblem::Kind::Unreadable);
}

}  // namespace
}  // namespace kovela
