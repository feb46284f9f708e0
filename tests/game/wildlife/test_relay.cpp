// The attack relay: animations call Method1..Method6 by name, the relay forwards to what the
// behaviour registered; the attack state bites on entry, the walk follows "Speed".
#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "game/player/PlayerController.h"
#include "game/wildlife/AnimationEventRef.h"
#include "game/wildlife/NPCAutoBattleRange.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Scene tests for how animations and the player's distance drive an animal. Each test builds its
// own scene from this data folder, checks `ok` before it uses the scene's pointers, then advances
// frames with step() and looks at the outcome. The relay tests collect callback names in one list
// in call order, so an unwanted call shows up as clearly as a missing one. The range tests sample
// the lion's state after each frame and compare the sequence of changes.
const std::filesystem::path kRelayData = std::filesystem::path(__FILE__).parent_path() / "data";

struct RelayScene : f1::SceneRun {
  AnimationEventRef* relay = nullptr;
  eng::Animator* anim = nullptr;
  std::vector<std::string> calls;
  RelayScene() : SceneRun(kRelayData, "f1_relay", {{"f1_relay_controller.json", "animators/f1_relay.json"}}) {
    if (!ok) return;
    relay = get<AnimationEventRef>("Lion");
    anim = get<eng::Animator>("Lion");
  }
  // The callback holds its own copy of the name but points back at this scene, so the scene must
  // stay in place, neither moved nor destroyed, while the relay can still call it.
  AnimationEventRef::Callback note(const std::string& name) {
    return {name, [this, name] { calls.push_back(name); }};
  }
};

TEST(Relay, OnlyTheRegisteredMethodAnswers) {
  RelayScene s;
  ASSERT_TRUE(s.ok) << s.error;
  // One callback fills only the first slot: Method1 reaches it, while Method2 to Method6 must
  // accept the message, call nothing and log nothing.
  s.relay->Init({s.note("Attack")});
  const struct {
    const char* method;
    std::vector<std::string> calls;
  } cases[] = {
      {"Method1", {"Attack"}}, {"Method2", {}}, {"Method3", {}}, {"Method4", {}}, {"Method5", {}}, {"Method6", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    s.calls.clear();
    // By name, as an animation event or a state behaviour calls it.
    EXPECT_EQ(s.find("Lion")->sendMessage(c.method), 1);
    EXPECT_EQ(s.calls, c.calls);
  }
  EXPECT_TRUE(s.logs.lines().empty()) << s.logs.joined();
}

TEST(Relay, InitReplacesWhatWasRegistered) {
  RelayScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.relay->Init({s.note("first"), s.note("second")});
  s.relay->Method2();
  EXPECT_EQ(s.calls, std::vector<std::string>{"second"});
  // The list shrinks from two entries to one, so Method2, which answered "second" a moment ago,
  // must now do nothing; a merge with the old list would leave it answering.
  s.relay->Init({s.note("respawned")});
  EXPECT_EQ(s.relay->Count(), 1u);
  EXPECT_EQ(s.relay->_methods, std::vector<std::string>{"respawned"});
  s.calls.clear();
  s.relay->Method1();
  s.relay->Method2();
  EXPECT_EQ(s.calls, std::vector<std::string>{"respawned"});
}

TEST(Relay, ACallbackMayRegisterAfreshWhileItRuns) {
  RelayScene s;
  ASSERT_TRUE(s.ok) << s.error;
  // Init here replaces the list that holds the running callback, so a relay that invoked the
  // stored object in place would destroy it in mid-call. The first Method1 only registers and the
  // second reaches the new entry, hence a single "next".
  s.relay->Init({{"Attack", [&] { s.relay->Init({s.note("next")}); }}});
  s.relay->Method1();
  s.relay->Method1();
  EXPECT_EQ(s.calls, std::vector<std::string>{"next"});
}

TEST(Relay, EnteringTheAttackStateBitesOnceAndLeavingDropsTheHit) {
  RelayScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.relay->Init({s.note("Attack")});
  s.step();
  EXPECT_TRUE(s.calls.empty()) << "no bite before the attack state";
  s.anim->setTrigger("Attack");
  s.step(2);
  EXPECT_TRUE(s.anim->isInState(0, "Attack"));
  EXPECT_EQ(s.calls, std::vector<std::string>{"Attack"});
  s.anim->setTrigger("DamageTaken");  // a hit during the bite
  s.step(6);                          // the 0.5 s clip ends, back to idle
  EXPECT_TRUE(s.anim->isInState(0, "Idle"));
  EXPECT_EQ(s.calls.size(), 1u);
  EXPECT_FALSE(s.anim->getBool("DamageTaken"));

  // Without a relay on the animator's object the attack simply lands nowhere.
  s.logs.clear();
  auto* mute = s.get<eng::Animator>("Mute");
  mute->setTrigger("Attack");
  s.step(8);
  EXPECT_EQ(s.calls.size(), 1u);
  EXPECT_TRUE(s.logs.lines().empty()) << s.logs.joined();
}

TEST(Relay, WalkPlaybackFollowsSpeedUntilLeft) {
  RelayScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.anim->setBool("Moving", true);
  s.anim->setFloat("Speed", 2.5f);
  s.step(2);
  ASSERT_TRUE(s.anim->isInState(0, "Walk"));
  EXPECT_FLOAT_EQ(s.anim->speed, 2.5f);
  // Changed in mid-walk, so a speed taken only on entry would still read 2.5 here.
  s.anim->setFloat("Speed", 0.5f);
  s.step();
  EXPECT_FLOAT_EQ(s.anim->speed, 0.5f);
  s.anim->setBool("Moving", false);
  s.step(2);
  EXPECT_TRUE(s.anim->isInState(0, "Idle"));
  // Playback speed applies to the whole animator, so a leftover 0.5 would slow the idle clip as
  // well.
  EXPECT_FLOAT_EQ(s.anim->speed, 1);
}

using States = NPCBehaviour::States;

struct RangeScene : f1::SceneRun {
  NPCBehaviour* lion = nullptr;
  RangeScene() : SceneRun(kRelayData, "f1_battle_range", {{"f1_relay_controller.json", "animators/f1_relay.json"}}) {
    if (!ok) return;
    PlayerController::instance = get<PlayerController>("Player");
    lion = get<NPCBehaviour>("Lion");
    lion->Init();
  }
  // The states the lion passes through over `seconds`, each change once.
  std::vector<States> watch(double seconds) {
    // Starting from the current state keeps the list non-empty, so back() is valid in the loop and
    // a quiet stretch yields exactly one entry. A state entered and left within one step is not
    // seen.
    std::vector<States> seen{lion->state};
    for (double t = 0; t < seconds; t += f1::kDt) {
      step();
      if (lion->state != seen.back()) seen.push_back(lion->state);
    }
    return seen;
  }
};

TEST(BattleRange, ProvokesInsideAgainAfterEachCalmDownAndCalmsOutside) {
  const struct {
    bool coward;
    States aroused;
  } cases[] = {{false, States::Agressive}, {true, States::Panic}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coward);
    RangeScene s;
    ASSERT_TRUE(s.ok) << s.error;
    s.lion->coward = c.coward;
    auto* range = s.get<NPCAutoBattleRange>("Lion");
    EXPECT_EQ(s.watch(0.875), std::vector<States>{States::Idle}) << "first test a second after the start";
    EXPECT_EQ(range->linked_npc.get(), s.lion);
    EXPECT_EQ(range->player.get(), PlayerController::Instance());
    // Inside the range but beyond the calm-down distance: provoked each second, calmed between.
    const auto seen = s.watch(3);
    // The watch runs from about 0.875 s to 3.875 s, so provocations fall near 1, 2 and 3 s: Idle,
    // aroused, Idle, aroused, Idle, aroused makes six entries, and a last calm-down a seventh. Odd
    // indices are therefore the aroused ones.
    ASSERT_GE(seen.size(), 6u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? c.aroused : States::Idle) << i;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c.aroused), 3) << "one provocation a second";
    s.find("Player")->transform().setPosition({0, 0, 60});
    const auto later = s.watch(4);
    EXPECT_EQ(later.back(), States::Idle) << "outside the range it is calmed and stays calm";
    // Two entries allow for a lion still aroused when the player moved: aroused, then Idle. A
    // third would mean it was provoked again.
    EXPECT_LE(later.size(), 2u);
  }
}

TEST(BattleRange, ADeadAnimalIsNotProvoked) {
  RangeScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.lion->TakeDamage(100);
  // The state is read back rather than named, so the test asks only that three seconds beside the
  // player leave it unchanged.
  const States dead = s.lion->state;
  EXPECT_EQ(s.watch(3), std::vector<States>{dead});
}

}  // namespace
