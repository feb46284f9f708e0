// The real scenes' data, loaded headless: a slip in scene data (a pool kind without a template,
// a key the pool lacks, a reference left empty that the code needs, an animator without a
// parameter the code sets, a sound that is not in content/sound, a click list that reaches
// nothing) fails here rather than in play.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Simulation.h"
#include "engine/core/Time.h"
#include "engine/platform/InputScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiListener.h"
#include "tests/support/Progress.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/herd/Ally.h"
#include "game/herd/AllyController.h"
#include "game/player/DamagePopup.h"
#include "game/player/Indicator.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/ui/MenuController.h"
#include "game/ui/WinScreen.h"
#include "game/wildlife/AnimationEventRef.h"
#include "game/wildlife/BotController.h"
#include "game/wildlife/MonoPull.h"
#include "game/wildlife/NPCBehaviour.h"
#include "game/wildlife/SpawnZone.h"

namespace {

// Root for both the simulation's content and the sound lookups, so the two cannot look in
// different trees.
const std::filesystem::path kContent = TIDEMAW_CONTENT_DIR;

// Fields the code fills in itself at run time, or that mean something when empty.
const std::set<std::string> kMayBeEmpty = {
    "TutorialController.previous_parent",  // set while a step lifts its control
    "Radar.pull", "Radar.questBots",        // declared, never read
    "NPCBehaviour.player",        "NPCBehaviour.trans",     "NPCBehaviour.target",
    "BotController.pull",         "BotController.player",   "HealthIndicator.fill_trans", "SpawnZone.pull",
    "Sounder.sources",            "Button.targetGraphic",   // empty: the graphic on the button's object
    "NPCAutoBattleRange.linked_npc", "NPCAutoBattleRange.player", "ConfineBot.bot", "PlayerStartPosition.player",
    "Image.sprite",                  // none: a plain colour
    "Vegetation.farModel",           // none: the near model all the way
    "Model.model",                   // a missing model fails the load itself
    "Ally.enemy",                    "Ally.target",  // set in play
};

// Every object of the scene file, switched on or not (pool templates are off); the sound
// player's sources are made by its code, so they are left out.
void walk(eng::GameObject* go, std::vector<eng::GameObject*>& out) {
  // Parents come before their children. An object with a Sounder is itself kept and checked; only
  // what hangs below it is skipped.
  out.push_back(go);
  if (go->getComponent("Sounder")) return;
  for (const auto& c : go->children()) walk(c.get(), out);
}

// What the code asks of an animator controller.
struct Needs {
  // The type is compared as well as the name, so a Bool where the code sets a Trigger is reported
  // separately from a missing parameter. A list left empty asks for nothing.
  std::vector<std::pair<std::string, eng::ParameterType>> parameters;
  std::vector<std::string> states;
  std::vector<std::string> behaviours;  // on some state
  std::vector<std::string> events;      // in some clip
};

// Shared ground for the scene tests. load() gathers the scene's objects, the check functions add
// to faults instead of stopping, and a test ends by expecting faults to be empty with report() as
// its message, so one run names all the slips it found. Warnings from the log are collected apart
// from these, for the tests that play the scene.
class SceneContent : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    // Installed before the simulation is made, so that what is logged during its construction and
    // the scene load is caught too. The previous sink is kept for TearDown. The line arrives as a
    // view and is copied into a string, because the list outlives the call.
    previous_ = eng::log::setSink([this](eng::LogLevel level, std::string_view line) {
      if (level >= eng::LogLevel::Warn) warnings.emplace_back(line);
    });
    stderrLevel_ = eng::log::stderrLevel();
    eng::log::setStderrLevel(eng::LogLevel::Off);
    eng::SimulationOptions o;
    o.content = kContent;
    sim = std::make_unique<eng::Simulation>(o);
  }
  void TearDown() override {
    // The simulation goes first, while the sink that writes into this fixture is still in place.
    // The old sink must be back before the fixture is gone, since the lambda holds a pointer to
    // it. The static game state outlives both and is reset for the next test.
    sim.reset();
    eng::log::setSink(std::move(previous_));
    eng::log::setStderrLevel(stderrLevel_);
    StaticData::ResetRunState();
  }

  void load(const std::string& scene) {
    std::string error;
    test::completeTutorial();  // straight into the game
    ASSERT_TRUE(sim->load(scene, &error)) << error;
    // Adds to objects and does not clear it, so a second load in the same test leaves the first
    // scene's pointers at the front of the list.
    for (const auto& r : sim->scene().roots()) walk(r.get(), objects);
  }
  void fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }
  std::string report() const {
    std::string s;
    for (const auto& f : faults) s += "\n  " + f;
    return s;
  }
  // Takes a name without its ending. Either a finished wav in the content or a json of that name
  // under tools/sounds is enough, so a sound passes even when its wav is not there yet.
  static bool soundExists(const std::string& name) {
    return std::filesystem::exists(kContent / "sound" / (name + ".wav")) ||
           std::filesystem::exists(kContent / ".." / "tools" / "sounds" / (name + ".json"));
  }

  // An empty object or component reference, or asset name, that the code reads.
  void checkReferences() {
    // Goes through the reflected fields of the components, so a new reference field is covered
    // without touching this test. A field that may rightly be empty has to be entered in
    // kMayBeEmpty as "Kind.field".
    for (eng::GameObject* go : objects) {
      for (const auto& c : go->components()) {
        const eng::ComponentKind* kind = c->kind();
        if (!kind) continue;
        for (const eng::FieldInfo& f : kind->fields) {
          const eng::TypeKind k = f.type->kind;
          // Only single references and asset names are looked at. Fields of other types, numbers
          // or texts for instance, may hold whatever they like.
          const bool ref = k == eng::TypeKind::ObjectRef || k == eng::TypeKind::ComponentRef || k == eng::TypeKind::Asset;
          if (!ref || kMayBeEmpty.count(kind->name + "." + f.name)) continue;
          // A field of a base kind is named by the kind that declared it in the allow list too.
          bool allowed = false;
          // For a kind that has NPCBehaviour among its bases, the field player is looked up as
          // "NPCBehaviour.player" too, so one entry serves the whole family.
          for (const eng::ComponentKind* b : kind->bases) allowed |= kMayBeEmpty.count(b->name + "." + f.name) > 0;
          if (allowed) continue;
          // Writing the field out as JSON gives null for an empty reference, which lets one test
          // serve object, component and asset fields alike.
          if (f.type->write(f.address(c.get())).is_null()) fault(go->path(), kind->name + "." + f.name + " is empty");
        }
      }
    }
  }

  // Every click list entry reaches a component with that method.
  void checkClickLists() {
    // Follows a click entry in three steps: its target object, a component there that has the
    // method and fits the named kind, and, for a Sounder's Play, the sound named in the argument.
    for (eng::GameObject* go : objects) {
      auto* b = go->getComponent<eng::Button>();
      if (!b) continue;
      for (std::size_t i = 0; i < b->onClick.size(); ++i) {
        const eng::UiListener& l = b->onClick[i];
        const std::string where = go->path() + " onClick[" + std::to_string(i) + "]";
        eng::GameObject* target = l.target.get();
        if (!target) {
          fault(where, "has no target");
          continue;
        }
        bool found = false;
        for (const auto& c : target->components()) {
          if (!c->kind() || !c->kind()->method(l.method)) continue;
          // An entry may name a base kind: a component passes when its own kind or one of its
          // bases has that name. With no component named, whichever one has the method will do.
          if (!l.component.empty() && c->kindName() != l.component) {
            bool base = false;
            for (const auto* k : c->kind()->bases) base |= k->name == l.component;
            if (!base) continue;
          }
          found = true;
        }
        if (!found) fault(where, target->path() + " has no " + (l.component.empty() ? "component" : l.component) + " with " + l.method);
        if (l.method == "Play" && l.component == "Sounder") {
          // The argument can hold other types; get_if then gives null and there is no sound name
          // to look up.
          const auto* name = std::get_if<std::string>(&l.argument);
          if (name && !soundExists(*name)) fault(where, "plays \"" + *name + "\", which is not in content/sound");
        }
      }
    }
  }

  // Compares an animator's controller with what the code needs from it. A missing animator or
  // controller is reported once and ends the check, since the lists below could only repeat the
  // same fault many times over.
  void checkController(const std::string& where, const eng::Animator* a, const Needs& needs) {
    if (!a) {
      fault(where, "has no animator");
      return;
    }
    const eng::AnimatorController* c = a->controller.get();
    if (!c) {
      fault(where, "its animator has no controller");
      return;
    }
    const std::string who = where + " (controller \"" + c->name + "\")";
    for (const auto& [name, type] : needs.parameters) {
      // The index is negative when the name is unknown, so the type may only be read in the else
      // branch.
      const int i = c->parameterIndex(name);
      if (i < 0) fault(who, "lacks the parameter \"" + name + "\"");
      else if (c->parameters[std::size_t(i)].type != type) fault(who, "has \"" + name + "\" of another type");
    }
    // A state counts on whichever layer it sits; the layer itself is not checked.
    auto hasState = [&](const std::string& s) {
      for (const auto& l : c->layers) {
        if (l.stateIndex(s) >= 0) return true;
      }
      return false;
    };
    for (const auto& s : needs.states) {
      if (!hasState(s)) fault(who, "lacks the state \"" + s + "\"");
    }
    for (const auto& b : needs.behaviours) {
      bool found = false;
      for (const auto& l : c->layers) {
        for (const auto& s : l.states) {
          // An entry without a kind is passed over before its name is read.
          for (const auto& entry : s.behaviours) found |= entry.kind && entry.kind->name == b;
        }
      }
      if (!found) fault(who, "has no state with " + b);
    }
    for (const auto& e : needs.events) {
      bool found = false;
      for (const auto& clip : c->clips) {
        // The event is matched by the method it calls, in the controller's whole list of clips,
        // without asking which state plays the clip.
        for (const auto& ev : clip.events) found |= ev.method == e;
      }
      if (!found) fault(who, "has no clip calling " + e);
    }
  }

  std::unique_ptr<eng::Simulation> sim;
  // Raw pointers into the loaded scene, valid only as long as that scene. Run the object checks
  // before a test changes scenes.
  std::vector<eng::GameObject*> objects;
  std::vector<std::string> faults;
  std::vector<std::string> warnings;

 private:
  std::function<void(eng::LogLevel, std::string_view)> previous_;
  eng::LogLevel stderrLevel_{};
};

using P = eng::ParameterType;
// These tables follow the order of Needs: parameters, states, behaviours, events. When code starts
// to set another parameter or play another state, its name belongs here, or a controller without
// it goes unnoticed by these tests.
const Needs kAnimal = {
    {{"Idle", P::Bool}, {"Agrro", P::Bool}, {"AttackRange", P::Bool}, {"AttackEnable", P::Trigger}, {"Rnd", P::Float},
     {"DamageTaken", P::Trigger}, {"GroundSpeed", P::Float}},
    {"Death"},
    {"NPCAttackSMB"},
    {}};
const Needs kCrocodile = {
    {{"Speed", P::Float}, {"Moving", P::Bool}, {"Attack", P::Trigger}, {"Event", P::Trigger}, {"GroundSpeed", P::Float}, {"TurnSpeed", P::Float}},
    {"Jump", "Attack1", "WalkBack", "Turn", "Death"},
    {},
    {}};
const Needs kCompanion = {
    {{"Agrro", P::Bool}, {"AttackEnable", P::Trigger}, {"InterractRange", P::Bool}, {"Moving", P::Bool}, {"GroundSpeed", P::Float}},
    {"Idle", "Walk", "Attack"},
    {"NPCAttackSMB"},
    {}};
const Needs kStatBar = {{{"LOW", P::Bool}}, {}, {}, {}};
// Asks for the AE_Hide event because a clip has to make that call; a controller that merely has
// the Flash state is not enough. The win screen's entry below does the same with AE_ShowMoney.
const Needs kFlash = {{}, {"Flash"}, {}, {"AE_Hide"}};
const Needs kWinScreen = {{}, {"WinScreen"}, {}, {"AE_ShowMoney"}};

TEST_F(SceneContent, PlaySceneReferencesAndClickListsAreComplete) {
  // Walks the scene as loaded, before a single step, so it judges the written data and not what
  // the code fills in later.
  load(MainConroller::kPlayScene);
  checkReferences();
  checkClickLists();
  EXPECT_TRUE(faults.empty()) << report();
}

TEST_F(SceneContent, PoolHasATemplateForEveryKeyTheSceneAsksFor) {
  load(MainConroller::kPlayScene);
  auto* pool = sim->scene().findComponent<MonoPull>(true);
  ASSERT_NE(pool, nullptr) << "the play scene has an object pool";
  // Names of the pool's categories, each a direct child of the pool object. The keys of the
  // spawner and of the zones are looked up in this set further down.
  std::set<std::string> kinds;
  for (const auto& category : pool->gameObject()->children()) {
    const std::string& key = category->name();
    // insert reports false in its second part when the name was already there. Two categories of
    // one name would leave it open which of them a key means.
    if (!kinds.insert(key).second) fault(category->path(), "a second category named \"" + key + "\"");
    // Child 0 serves as the template, so an empty category has nothing to copy.
    if (category->childCount() == 0) {
      fault(category->path(), "has no template (child 0)");
      continue;
    }
    for (std::size_t i = 0; i < category->childCount(); ++i) {
      // Switched-on instances would stand about before they are handed out; a template never runs.
      if (category->child(i)->activeSelf()) fault(category->child(i)->path(), "is switched on in the pool");
    }
  }
  // InGamePopup has to sit on the template object itself, not on one of its children, because that
  // is where getComponent looks.
  if (!kinds.count("Popup")) fault(pool->gameObject()->path(), "has no \"Popup\" kind");
  else if (!pool->gameObject()->findChild("Popup")->child(0)->getComponent<InGamePopup>())
    fault("Popup", "template has no InGamePopup");

  auto* spawner = sim->scene().findComponent<BotController>(true);
  ASSERT_NE(spawner, nullptr) << "the play scene has a spawner";
  if (spawner->keys.empty()) fault(spawner->gameObject()->path(), "has no keys");
  for (const auto& key : spawner->keys) {
    // The spawner's keys must lead to an animal, so the template is examined too. The zones below
    // only need a key the pool knows, since what they put out need not be an animal.
    if (!kinds.count(key)) {
      fault(spawner->gameObject()->path(), "spawns \"" + key + "\", which the pool lacks");
    } else if (!pool->gameObject()->findChild(key)->child(0)->getComponent<NPCBehaviour>()) {
      fault(spawner->gameObject()->path(), "spawns \"" + key + "\", whose template is no animal");
    }
  }
  for (auto* zone : sim->scene().findComponents<SpawnZone>(true)) {
    if (zone->allowed_objects_keys.empty()) fault(zone->gameObject()->path(), "puts out nothing");
    for (const auto& key : zone->allowed_objects_keys) {
      if (!kinds.count(key)) fault(zone->gameObject()->path(), "puts out \"" + key + "\", which the pool lacks");
    }
  }
  EXPECT_TRUE(faults.empty()) << report();
}

// Six wild crocodiles to take, each a whole companion with a baby template that is one too.
TEST_F(SceneContent, HerdCandidatesAndTheirBabiesAreWhole) {
  load(MainConroller::kPlayScene);
  auto* registry = sim->scene().findComponent<AllyController>(true);
  ASSERT_NE(registry, nullptr);
  EXPECT_GE(registry->allies.size(), 6u);
  // Used for a wild candidate and for its baby alike, so both meet the same demands. The ranges
  // are both squared and can be compared directly: a follow range no larger than the attack range,
  // 4 against 4 for example, would leave no distance at which to follow.
  auto check = [&](Ally* a, const std::string& where) {
    checkController(where, a->anim.get(), kCompanion);
    // The two null tests come first, so the objects are compared only when relay and animator both
    // exist.
    if (!a->anim_event || !a->anim || a->anim_event->gameObject() != a->anim->gameObject())
      fault(where, "has no relay on its animator's object: its bites would not land");
    if (a->gameObject()->layer() != eng::LayerMask::nameToLayer("Ally")) fault(where, "is not on the Ally layer");
    if (a->move_speed <= 0 || a->follow_range_sqr <= a->attack_range_sqr) fault(where, "cannot follow");
  };
  for (const auto& ref : registry->allies) {
    if (!ref) {
      fault(registry->gameObject()->path(), "lists an empty candidate");
      continue;
    }
    check(ref.get(), ref->gameObject()->path());
    if (!ref->baby_template) {
      fault(ref->gameObject()->path(), "has no baby_template");
      continue;
    }
    // The template is brought to life for the check, so its references are read from a real
    // object. The copy is destroyed again at once and does not stay in the scene beside the next
    // candidate's.
    eng::GameObject* baby = eng::instantiate(ref->baby_template);
    if (auto* b = baby->getComponent<Ally>()) check(b, "baby of " + ref->gameObject()->path());
    else fault(ref->gameObject()->path(), "its baby_template has no Ally");
    sim->scene().destroy(baby);
  }
  auto* player = sim->component<PlayerController>("Player");
  ASSERT_NE(player, nullptr);
  // The two pictures belong to the same button, one for a companion and one for a baby, so all
  // three are needed together.
  if (!player->btn_ally_image || !player->ally_spr || !player->baby_spr) fault("Player", "the companion button or its pictures are missing");
  EXPECT_TRUE(faults.empty()) << report();
}

TEST_F(SceneContent, AnimalsAreWholeAndTheirSoundsExist) {
  load(MainConroller::kPlayScene);
  std::set<std::string> kinds;
  // The animals in the pool are found here as well, although they are switched off, so a kind is
  // checked before it is ever spawned.
  for (auto* npc : sim->scene().findComponents<NPCBehaviour>(true)) {
    const std::string where = npc->gameObject()->path();
    // The behaviour only sets itself up as an Enemy with its relay: a Food kind stays a statue.
    if (npc->obj_interractable_type != InterractableType::Enemy) fault(where, "is not an Enemy");
    if (npc->task_keys.empty()) fault(where, "has no task_keys");
    if (npc->max_hp <= 0) fault(where, "has no health");
    // Only a relay in the wrong place is reported here. Unlike with the companions above, a
    // missing one passes this test.
    if (npc->anim_ref && npc->anim && npc->anim_ref->gameObject() != npc->anim->gameObject())
      fault(where, "its relay is not on its animator's object");
    if (npc->gameObject()->tag() != "Animal") fault(where, "is not tagged \"Animal\"");
    for (const std::string* s : {&npc->attack_snd, &npc->hit_snd, &npc->die_snd}) {
      // An empty name means the animal makes no such sound and is accepted; a name that is given
      // must exist.
      if (!s->empty() && !soundExists(*s)) fault(where, "plays \"" + *s + "\", which is not in content/sound");
    }
    checkController(where, npc->anim.get(), kAnimal);
    // A kind is filed under its first task key only. An animal with "lion" as its second key would
    // not satisfy the list below.
    kinds.insert(npc->task_keys.empty() ? "" : npc->task_keys.front());
  }
  for (const char* kind : {"zebra", "elephant", "lion", "boar", "rhinoceros", "hippo", "wolf", "snake", "mouse"}) {
    if (!kinds.count(kind)) fault("pool", std::string("has no ") + kind);
  }
  // Names the code itself plays.
  for (const char* s : {"event", "BtnDown"}) {
    if (!soundExists(s)) fault("content/sound", std::string("lacks \"") + s + "\"");
  }
  EXPECT_TRUE(faults.empty()) << report();
}

TEST_F(SceneContent, PlayerAndHudAnimatorsHaveWhatTheCodeSets) {
  load(MainConroller::kPlayScene);
  auto* player = sim->component<PlayerController>("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->gameObject()->tag(), "Player");
  checkController("Player", player->anim.get(), kCrocodile);
  // The four bars share one controller layout, so a single table covers them. The fill is asked
  // for separately because it is no part of the animator.
  for (Indicator* bar : {player->hp_indicator.get(), player->enrg_indicator.get(), player->hunger_indicator.get(),
                         player->water_indicator.get()}) {
    if (!bar) continue;  // reported by the reference check
    checkController(bar->gameObject()->path(), bar->anim.get(), kStatBar);
    if (!bar->fill) fault(bar->gameObject()->path(), "has no fill");
  }
  if (player->damage_popup) checkController(player->damage_popup->gameObject()->path(), player->damage_popup->anim.get(), kFlash);
  // Here an empty name is a fault, unlike for the animals: these four clips are required.
  for (const auto* clip : {&player->attack_snd, &player->eat_snd, &player->drink_snd, &player->jump_snd}) {
    if (clip->name.empty() || !soundExists(clip->name)) fault("Player", "a clip is missing: \"" + clip->name + "\"");
  }
  EXPECT_TRUE(faults.empty()) << report();
}

// The win screen's count-up starts only from its animation's event, and the game is paused
// under it: an animator on game time, or elsewhere than the screen, would never count.
TEST_F(SceneContent, WinScreenAnimatesWhilePausedAndStartsItsCount) {
  load(MainConroller::kPlayScene);
  auto* mc = sim->component<MainConroller>("MainConroller");
  ASSERT_NE(mc, nullptr);
  WinScreen* win = mc->win_screen.get();
  ASSERT_NE(win, nullptr) << "MainConroller.win_screen";
  const eng::Animator* a = win->anim.get();
  // Reports a missing animator itself, which is why the two tests that follow simply skip a null
  // one.
  checkController(win->gameObject()->path(), a, kWinScreen);
  if (a && a->gameObject() != win->gameObject()) fault(win->gameObject()->path(), "its animator is on another object: its event misses AE_ShowMoney");
  if (a && a->updateMode != eng::AnimatorUpdateMode::unscaled) fault(win->gameObject()->path(), "its animator runs on game time");
  if (!win->money) fault(win->gameObject()->path(), "has no money label");
  EXPECT_TRUE(faults.empty()) << report();
}

TEST_F(SceneContent, PlaySceneRunsQuietlyForTenSeconds) {
  load(MainConroller::kPlayScene);
  // Game time, advanced by the simulation step by step, so the test does not wait ten real
  // seconds.
  sim->stepSeconds(10);
  auto* spawner = sim->scene().findComponent<BotController>();
  ASSERT_NE(spawner, nullptr);
  EXPECT_GE(spawner->GetSpawnedObjects().size(), 10u) << "the savanna fills up within seconds";
  std::string lines;
  for (const auto& w : warnings) lines += "\n  " + w;
  // The list has been filling since SetUp, so a warning from the load fails this test just like
  // one from play.
  EXPECT_TRUE(warnings.empty()) << "warnings and errors while playing:" << lines;
}

TEST_F(SceneContent, MenuIsCompleteAndItsPlayButtonOpensTheLevelMenu) {
  load(MainConroller::kMenuScene);
  checkReferences();
  checkClickLists();
  auto* menu = sim->component<MenuController>("Menu");
  ASSERT_NE(menu, nullptr);
  // Fifteen buttons for missions 1 to 15. Mission 0 is free play and has no button in this list.
  EXPECT_EQ(menu->lvl_buttons.size(), 15u);
  for (std::size_t i = 0; i < menu->lvl_buttons.size(); ++i) {
    eng::Button* b = menu->lvl_buttons[i].get();
    if (!b) continue;  // reported by the reference check
    // Button i starts mission i + 1, and nothing is playable before OpenLevels says so.
    const int* level = b->onClick.empty() ? nullptr : std::get_if<int>(&b->onClick[0].argument);
    // The order of the conditions matters: the size is tested before entry 0 is read, and level is
    // tested for null, as it is when the argument is not an int, before it is compared.
    if (b->onClick.size() != 1 || b->onClick[0].method != "LoadLevel" || !level || *level != int(i) + 1)
      fault(b->gameObject()->path(), "does not start mission " + std::to_string(i + 1));
    if (b->interactable) fault(b->gameObject()->path(), "is playable before the menu opens it");
  }
  EXPECT_TRUE(faults.empty()) << report();
  // Set after the load but before the menu's first step, so the label and the level buttons are
  // made from 4. That is why Level 3 takes a tap below and Level 5 does not.
  StaticData::HigestLevel = 4;
  sim->step(2);
  EXPECT_EQ(sim->component<eng::Text>("Canvas/Buttons/Continue/Label")->text, "Continue: mission 4");

  eng::ui::click(*sim, "Canvas/Buttons/Play");
  sim->step(1);
  ASSERT_TRUE(sim->find("Canvas/Levels/Panel")->activeInHierarchy()) << "Play opens the level menu";
  // A locked mission takes no tap; an open one starts.
  EXPECT_EQ(eng::ui::click(*sim, "Canvas/Levels/Panel/Grid/Level 5"), nullptr);
  // The refused tap must not have started a scene change either.
  EXPECT_EQ(sim->scene().name(), MainConroller::kMenuScene);
  eng::ui::click(*sim, "Canvas/Levels/Panel/Grid/Level 3");
  sim->step(2);
  EXPECT_EQ(sim->scene().name(), MainConroller::kPlayScene);
  EXPECT_EQ(StaticData::MissionLevel, 3);
  EXPECT_NE(sim->find("Player"), nullptr);

  // Return in the menu starts the highest open mission.
  load(MainConroller::kMenuScene);
  // The highest level is still 4 while the mission last played was 3, so the 4 expected at the end
  // can only come from Return and not from the earlier start.
  sim->step(2);
  auto script = eng::InputScript::parse(R"({"events": [{"frame": )" + std::to_string(eng::Time::frameCount()) +
                                            R"(, "button": "Submit", "down": true}]})", "return");
  ASSERT_TRUE(script) << script.error;
  // The script's press carries the frame count read after the two steps above. It has to be built
  // that late, because a press for a frame already past would not be seen.
  sim->engine().setInputScript(std::move(script.script));
  sim->step(3);
  EXPECT_EQ(sim->scene().name(), MainConroller::kPlayScene);
  EXPECT_EQ(StaticData::MissionLevel, 4);
  EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : warnings.front());
}

}  // namespace
