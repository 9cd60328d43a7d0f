#include <gtest/gtest.h>

#include "labels/synonyms.h"

namespace kovela::labels {
namespace {

// The library is kept per thread between parses: a task with other synonyms,
// or with none, must never read with the previous task's.
TEST(SynonymsWith, FollowsTheSynonymsOfEachParse) {
    const ojson first = {{"图号", {"BAUTEIL KENNUNG"}}};
    const ojson second = {{"材料", {"BAUTEIL KENNUNG"}}};
    const ojson none = ojson::object();

    EXPECT_EQ(synonymsWith(first)->fieldOf("Bauteil Kennung"), std::optional<std::string>("图号"));
    EXPECT_EQ(synonymsWith(first)->fieldOf("材质"), std::optional<std::string>("材料"));  // built-in labels kept
    EXPECT_EQ(synonymsWith(second)->fieldOf("Bauteil Kennung"), std::optional<std::string>("材料"));
    EXPECT_FALSE(synonymsWith(none)->isLabel("Bauteil Kennung"));
    EXPECT_EQ(synonymsWith(none).get(), &builtInSynonyms());
    EXPECT_EQ(synonymsWith(first)->fieldOf("Bauteil Kennung"), std::optional<std::string>("图号"));

    // One held by a parse outlives the next parse's different synonyms.
    auto held = synonymsWith(first);
    synonymsWith(second);
    EXPECT_EQ(held->fieldOf("Bauteil Kennung"), std::optional<std::string>("图号"));
}

}  // namespace
}  // namespace kovela::labels
