// The places levels show: enough of them, spread out in the order, recorded in the templates.
#include "scene_kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content_builder.h"
#include "level_planner.h"
#include "level_rules.h"
#include "template_file.h"

using namespace levelgen;

TEST(SceneKinds, EachCategoryHasSixtyDistinctlyNamedPlaces) {
  std::set<std::string> all;
  for (Style s : {Style::Anime, Style::Lifestyle}) {
    const auto& kinds = SceneKinds(s);
    EXPECT_GE(kinds.size(), 60u) << StyleName(s);
    std::set<std::string> names;
    for (const SceneKind& k : kinds) {
      const std::string n = k.name;
      EXPECT_TRUE(names.insert(n).second) << "twice: " << n;
      EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << n;
      EXPECT_GE(k.appeal, 1);
      EXPECT_LE(k.appeal, 10);
    }
  }
}

TEST(SceneKinds, OrderSpreadsKindsOutAndStartsWithTheMostInviting) {
  for (Style s : {Style::Anime, Style::Lifestyle})
    for (uint64_t seed : {uint64_t(ContentBuilder::kDefaultSeed), uint64_t(7)}) {
      SCOPED_TRACE(std::string(StyleName(s)) + " seed " + std::to_string(seed));
      const auto& kinds = SceneKinds(s);
      const std::vector<int> order = SceneOrder::Make(s, seed, LevelRules::kLevelCount);
      ASSERT_EQ(order.size(), size_t(LevelRules::kLevelCount));
      std::map<int, int> last, count;
      for (int i = 0; i < int(order.size()); ++i) {
        if (last.count(order[size_t(i)])) EXPECT_GE(i - last[order[size_t(i)]], SceneOrder::kMinGap) << "level " << i;
        last[order[size_t(i)]] = i;
        ++count[order[size_t(i)]];
      }
      // Every kind is used, none much more than another.
      EXPECT_EQ(count.size(), kinds.size());
      for (const auto& [k, n] : count) {
        EXPECT_LE(n, LevelRules::kLevelCount / int(kinds.size()) + 1) << kinds[size_t(k)].name;
        EXPECT_LE(n, 5) << kinds[size_t(k)].name;
      }
      // The first round shows each kind once, the more inviting ones first.
      for (size_t i = 1; i < kinds.size(); ++i)
        EXPECT_GE(kinds[size_t(order[i - 1])].appeal, kinds[size_t(order[i])].appeal) << "level " << i;
      // The order of the first levels does not depend on how many are asked for.
      const std::vector<int> first = SceneOrder::Make(s, seed, 20);
      EXPECT_TRUE(std::equal(first.begin(), first.end(), order.begin()));
    }
  // Different seeds give different orders after the first round.
  EXPECT_NE(SceneOrder::Make(Style::Anime, 1, 250), SceneOrder::Make(Style::Anime, 2, 250));
}

TEST(SceneKinds, TemplatesRecordTheSceneOfEachLevel) {
  for (Style s : {Style::Anime, Style::Lifestyle})
    for (int index : {0, 1, 137}) {
      const LevelPlan plan = LevelPlanner::Plan(s, index, ContentBuilder::kDefaultSeed);
      const LevelTemplate t = ContentBuilder::TemplateOf(plan);
      EXPECT_EQ(t.scene, SceneOrder::ForLevel(s, ContentBuilder::kDefaultSeed, index).name);
      CategoryTemplates cat;
      cat.category = StyleName(s);
      cat.levels = {t};
      const std::string json = TemplateFile::ToJson(cat);
      EXPECT_NE(json.find("\"scene\":\"" + t.scene + "\""), std::string::npos);
      EXPECT_TRUE(TemplateFile::FromJson(json).levels.at(0) == t);
    }
  // Levels made from photos have no scene and write none.
  CategoryTemplates photos;
  photos.category = "Photos";
  photos.levels = {LevelTemplate{0, "", 1280, 960, 180, {}}};
  const std::string json = TemplateFile::ToJson(photos);
  EXPECT_EQ(json.find("scene"), std::string::npos);
  EXPECT_EQ(TemplateFile::FromJson(json).levels.at(0).scene, "");
}
