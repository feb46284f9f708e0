// The herd registry: what a stored "TamedAllies" and "ChildCount" bring back, where the herd
// stands after a restore, the saved list's order and the maintenance actions.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/herd/TamedAllies.h"
#include "tests/game/herd/HerdScene.h"

namespace herdtest {
namespace {

using Registry = HerdScene;

// Lists the indexes of the tamed candidates. Walking the list in order makes the result ascending,
// so expected lists must be ascending too.
std::vector<int> Tamed(const AllyController& r) {
  std::vector<int> ids;
  for (std::size_t i = 0; i < r.allies.size(); ++i) {
    if (r.allies[i]->ally) ids.push_back(int(i));
  }
  return ids;
}

// Builds just over a megabyte of repeated entries. With six candidates only 0 and 5 are valid;
// "x", "-3" and a number too large for 64 bits must be dropped, which leaves {0, 5}.
std::string Huge() {
  std::string s = "5";
  while (s.size() < (1u << 20)) s += ",0,5,x,-3,100000000000000000000";
  return s;
}

TEST_F(Registry, RestoreBringsBackTheStoredCandidatesOnlyAndLogsBadEntriesOnce) {
  struct Case {
    const char* what;
    std::string stored;  // "TamedAllies"; "-" leaves it out
    int children;
    std::vector<int> tamed;
    int babies;
    bool logged;
  };
  // The missing key case has to stay first: the data folder is kept between starts, so a
  // "TamedAllies" written by an earlier case would still be stored.
  const Case cases[] = {
      {"missing key", "-", 0, {}, 0, false},
      {"empty text", "", 0, {}, 0, false},
      {"the index it holds, not the first candidate", "3", 0, {3}, 0, false},
      {"several, as older builds wrote them", "0,2,3", 0, {0, 2, 3}, 0, false},
      {"out of order and repeated: ascending, each once", "4,1,4", 0, {1, 4}, 0, true},
      {"not decimal", "a,b", 0, {}, 0, true},
      {"out of range", "999", 0, {}, 0, true},
      {"negative", "-1", 0, {}, 0, true},
      {"a trailing separator", "2,", 0, {2}, 0, true},
      {"a megabyte of text", Huge(), 0, {0, 5}, 0, true},
      {"babies from the first candidates, tamed or not", "", 2, {}, 2, false},
      {"more babies stored than candidates", "1", 9, {1}, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start([&](eng::Prefs& p) {
      if (c.stored != "-") p.setString("TamedAllies", c.stored);
      p.setInt("ChildCount", c.children);
    });
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(Tamed(*registry), c.tamed);
    EXPECT_EQ(int(registry->babies.size()), c.babies);
    // Counts lines that name either key, so a bad list and a bad count are held to the same limit
    // of one line.
    const auto lines = std::count_if(logs.lines().begin(), logs.lines().end(), [](const std::string& l) {
      return l.find("TamedAllies") != std::string::npos || l.find("ChildCount") != std::string::npos;
    });
    EXPECT_EQ(lines, c.logged ? 1 : 0) << logs.joined();
    EXPECT_FALSE(logs.has("failed")) << "the start sequence ran to its end: " << logs.joined();
    // "-" is also the default asked for here, so the missing key case compares equal only if the
    // restore did not create the key.
    EXPECT_EQ(eng::prefs().getString("TamedAllies", "-"), c.stored) << "a restore writes nothing";
    // The log capture belongs to the fixture and outlives a start, so lines left in it would be
    // counted in the next case.
    logs.clear();
  }
}

TEST_F(Registry, ACandidateRestoredFromItsIndexCannotBeTamedTwice) {
  Start([](eng::Prefs& p) {
    p.setString("TamedAllies", "4");
    p.setInt("AllyCount", 1);
    p.setInt("PlayerLevel", 15);
  });
  Ally* four = candidate(4);
  ASSERT_TRUE(four->ally);
  // The stored text "4" is an index, not a number of companions; candidate 0 must stay untamed.
  EXPECT_FALSE(candidate(0)->ally);
  player->Interractable_Enter(four);
  player->AddAlly();
  EXPECT_EQ(StaticData::ally_info->AllyCount(), 1) << "it is a companion: the button breeds, it does not tame";
}

TEST_F(Registry, TheRestoredHerdStandsInTwoRowsBehindThePlayerOnTheGround) {
  Start([](eng::Prefs& p) {
    p.setString("TamedAllies", "0,1,2,3,4,5");
    p.setInt("ChildCount", 3);
  });
  const eng::Transform& pt = player->transform();
  for (int j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    // The row is 25 m behind the player with 15 m between places, and index 2 is straight behind:
    // index 0 stands 30 m to the left, index 5 stands 45 m to the right.
    const eng::vec3 want = pt.position() - pt.forward() * 25.f + pt.right() * (float(j - 2) * 15.f);
    const eng::vec3 at = candidate(j)->transform().position();
    EXPECT_NEAR(at.x, want.x, 1e-3f);
    EXPECT_NEAR(at.z, want.z, 1e-3f);
  }
  // Height comes from the ground under each place, so neighbours in one row can differ by 10 m.
  EXPECT_NEAR(candidate(0)->transform().position().y, 10, 1e-3f) << "on the mound, not inside it";
  EXPECT_NEAR(candidate(1)->transform().position().y, 0, 1e-3f) << "on the ground, not 5 up";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const eng::vec3 at = registry->babies[std::size_t(i)]->transform().position();
    // Babies are offset along the world axes: 0, 10 and 20 m in x, and 50 m back in z.
    EXPECT_NEAR(at.x, pt.position().x + float(i) * 10.f, 1e-3f);
    EXPECT_NEAR(at.z, pt.position().z - 50.f, 1e-3f);
    EXPECT_NEAR(at.y, 0, 1e-3f);
  }
  // Gives the herd time to move and settle, as a bad starting height may only show up after some
  // steps.
  seconds(3);
  for (int j = 0; j < 6; ++j) EXPECT_GT(candidate(j)->transform().position().y, -0.01f) << "none falls through";
}

TEST_F(Registry, BabiesAreMadeFromTheFirstCandidates) {
  Start([](eng::Prefs& p) { p.setInt("ChildCount", 2); });
  ASSERT_EQ(registry->babies.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    Ally* baby = registry->babies[std::size_t(k)].get();
    EXPECT_EQ(baby->gameObject()->name(), "Child");
    EXPECT_TRUE(baby->ally);
    EXPECT_TRUE(baby->child_flag);
    EXPECT_FLOAT_EQ(baby->transform().localScale().x, 0.5f);
    EXPECT_TRUE(candidate(k)->child_flag) << "its parent has bred";
    EXPECT_FALSE(candidate(k)->ally) << "but is not tamed by it";
  }
  // Two babies mark exactly the first two candidates as parents; the third can still breed.
  EXPECT_FALSE(candidate(2)->child_flag);
}

TEST_F(Registry, TamingSavesTheHerdsIndexesInListOrder) {
  Start([](eng::Prefs& p) { p.setString("TamedAllies", "0,1"); });
  candidate(4)->AddToHerd();
  // There is no explicit save here: joining the herd has to update the stored list by itself.
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), "0,1,4");
}

TEST_F(Registry, MaintenanceActionsChangeTheCountsInMemoryToo) {
  Start([](eng::Prefs& p) {
    p.setInt("AllyCount", 2);
    p.setInt("ChildCount", 1);
  });
  registry->MaxAllies();
  // Save writes the counts held in memory. Had the action changed only the store, this would put
  // back the seeded 2 and 1.
  StaticData::Save();  // any later save of progress
  EXPECT_EQ(eng::prefs().getInt("AllyCount"), 5);
  EXPECT_EQ(eng::prefs().getInt("ChildCount"), 3);
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), "0,1,2,3,4");

  registry->ClearAllyData();
  StaticData::Save();
  EXPECT_EQ(eng::prefs().getInt("AllyCount"), 0);
  EXPECT_EQ(eng::prefs().getInt("ChildCount"), 0);
  EXPECT_EQ(eng::prefs().getString("TamedAllies"), "");

  registry->MaxAllies();
  // Start resets the run state and passes no new values, so the herd can only come from the store.
  // It also replaces the registry pointer, so the checks below use the new scene.
  Start();  // quit and start again: the stored herd comes back
  EXPECT_EQ(Tamed(*registry), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(registry->babies.size(), 3u);
}

// With a limit of 6 only indexes 0 to 5 count. Ids come back sorted and without repeats; a repeat
// counts as dropped, but a wrong order does not. Empty entries count too, so "," drops two. Spaces
// around a number are accepted, while "0x1", "+1" and "1.5" are dropped whole and not read up to
// the first odd character.
TEST(TamedAlliesText, ReadsOnlyWhatNamesACandidate) {
  struct Case {
    const char* text;
    std::vector<int> ids;
    std::size_t dropped;
  };
  const Case cases[] = {
      {"", {}, 0},           {"0", {0}, 0},          {"0,2,3", {0, 2, 3}, 0}, {"3,0", {0, 3}, 0},
      {"1,1", {1}, 1},       {"a,b", {}, 2},         {"-1", {}, 1},           {"6", {}, 1},
      {",", {}, 2},          {"2,,4", {2, 4}, 1},    {" 2 , 4", {2, 4}, 0},   {"0x1", {}, 1},
      {"+1", {}, 1},         {"1.5", {}, 1},         {"99999999999999999999999", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TamedAlliesList got = ParseTamedAllies(c.text, ',', 6);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.dropped, c.dropped);
  }
  // Whatever the caller says the list holds, only indexes an int can hold come back.
  const TamedAlliesList wide = ParseTamedAllies("5,2147483648,2147483647", ',', SIZE_MAX);
  // 2147483648 is one more than an int can hold and is dropped; 2147483647 is the largest that
  // fits and is kept.
  EXPECT_EQ(wide.ids, (std::vector<int>{5, 2147483647}));
  EXPECT_EQ(wide.dropped, 1u);
  EXPECT_EQ(FormatTamedAllies({0, 1, 4}, ','), "0,1,4");
  // An empty herd is stored as empty text, which parses back to no ids and nothing dropped.
  EXPECT_EQ(FormatTamedAllies({}, ','), "");
}

}  // namespace
}  // namespace herdtest
