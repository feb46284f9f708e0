// The game's animator controllers (content/animators) on the rigs they are made for: every
// file loads; every track of a creature's controller finds its part on the built model; the
// graphs have the parameters and states the game drives and move between them as the game
// drives them; the poses stand on the ground; the HUD looks switch as their components expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "engine/anim/AnimationModule.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/model/MeshPart.h"
#include "engine/model/ModelModule.h"
#include "engine/ui/Image.h"
#include "game/player/DamagePopup.h"
#include "game/wildlife/AnimationEventRef.h"
#include "tests/support/TestKinds.h"

namespace fs = std::filesystem;

namespace {

fs::path content() { return fs::path(TIDEMAW_CONTENT_DIR); }

enum class Graph { Player, Animal, Companion };

struct Creature {
  const char* controller;
  const char* model;
  Graph graph;
};

const Creature kCreatures[] = {
    {"Crocodile", "crocodile", Graph::Player},
    {"CrocodileWild", "crocodile_wild", Graph::Companion},
    {"CrocodileBaby", "crocodile_baby", Graph::Companion},
    {"Zebra", "zebra", Graph::Animal},
    {"Elephant", "elephant", Graph::Animal},
    {"Lion", "lion", Graph::Animal},
    {"Boar", "boar", Graph::Animal},
    {"Rhinoceros", "rhinoceros", Graph::Animal},
    {"Hippo", "hippo", Graph::Animal},
    {"Wolf", "wolf", Graph::Animal},
    {"Snake", "snake", Graph::Animal},
    {"Mouse", "mouse", Graph::Animal},
};

std::string testName(const testing::TestParamInfo<Creature>& info) { return info.param.controller; }
void PrintTo(const Creature& c, std::ostream* os) { *os << c.controller; }

// A content folder with the real models and a scene of one object; the animators are the
// real ones unless a test brings its own folder.
struct Stage {
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;
  eng::GameObject* root = nullptr;
  eng::Animator* anim = nullptr;

  explicit Stage(const std::string& objectJson, const fs::path& animators = content() / "animators") {
    fs::create_directory_symlink(content() / "models", dir.path() / "models");
    fs::create_directory_symlink(animators, dir.path() / "animators");
    dir.write("scenes/s.json", "{ \"objects\": [" + objectJson + "] }");
    eng::SimulationOptions o = test::options();
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    EXPECT_TRUE(sim->load("s", &error)) << error;
    root = sim->find("Beast");
    if (root) anim = root->getComponent<eng::Animator>();
    sim->step(1);  // the parts are built and the animator has bound its tracks
  }
  // A creature: its model, its controller and the relay its attack state lands bites on.
  static std::string creature(const std::string& model, const std::string& controller) {
    return R"({ "name": "Beast", "components": [ {"type": "Model", "model": ")" + model + R"("},
               {"type": "Animator", "controller": ")" + controller + R"("}, {"type": "AnimationEventRef"} ] })";
  }

  const eng::AnimatorController& controller() const { return *anim->controller.ptr; }
  std::string state() const { return std::string(anim->currentState(0).name); }
  // Steps frames until `done` holds (true) or `seconds` of game time have passed (false).
  bool until(const std::function<bool()>& done, float seconds = 3) {
    for (float t = 0; t < seconds; t += 0.02f) {
      if (done()) return true;
      sim->step(1);
    }
    return done();
  }
  bool reaches(const char* stateName, float seconds = 3) {
    return until([&] { return anim->isInState(0, stateName) && !anim->isInTransition(0); }, seconds);
  }
};

// The tracks of a controller that find nothing to animate below `root`, as "Clip: path".
std::vector<std::string> unboundTracks(const eng::AnimatorController& c, const eng::GameObject& root) {
  std::vector<std::string> out;
  for (const eng::AnimationClip& clip : c.clips) {
    for (const eng::AnimationTrack& t : clip.tracks) {
      const eng::GameObject* go = t.path.empty() ? &root : root.findChild(t.path);
      bool ok = go != nullptr;
      if (ok && t.property == eng::TrackProperty::Field) {
        ok = std::any_of(go->components().begin(), go->components().end(), [&](const auto& comp) {
          return comp->kind() && comp->kind()->isA(t.kind) && comp->kind()->field(t.field);
        });
      }
      if (!ok) out.push_back(clip.name + ": " + (t.path.empty() ? std::string("(itself)") : t.path));
    }
  }
  return out;
}

// The lowest point of every drawn part from `root` down, in the frame `toRoot` gives (by
// default root's own).
float lowestPoint(const eng::GameObject& root, const glm::mat4& toRoot) {
  float low = INFINITY;
  std::function<void(const eng::GameObject&)> visit = [&](const eng::GameObject& go) {
    if (auto* part = go.getComponent<eng::MeshPart>(); part && part->mesh.ptr) {
      const glm::mat4 m = toRoot * go.transform().localToWorld();
      for (const eng::vec3& v : part->mesh.ptr->positions) low = std::min(low, (m * glm::vec4(v, 1)).y);
    }
    for (const auto& child : go.children()) visit(*child);
  };
  visit(root);
  return low;
}
float lowestPoint(const eng::GameObject& root) { return lowestPoint(root, root.transform().worldToLocal()); }

struct Param {
  const char* name;
  eng::ParameterType type;
};

std::vector<Param> requiredParameters(Graph g) {
  using T = eng::ParameterType;
  if (g == Graph::Player)
    return {{"Speed", T::Float}, {"Moving", T::Bool}, {"Attack", T::Trigger}, {"Event", T::Trigger}, {"GroundSpeed", T::Float}, {"TurnSpeed", T::Float}};
  std::vector<Param> p{{"Idle", T::Bool}, {"Agrro", T::Bool}, {"AttackRange", T::Bool}, {"AttackEnable", T::Trigger},
                       {"Rnd", T::Float}, {"DamageTaken", T::Trigger}, {"GroundSpeed", T::Float}};
  if (g == Graph::Companion) p.insert(p.end(), {{"Moving", T::Bool}, {"InterractRange", T::Bool}});
  return p;
}
std::vector<const char*> requiredStates(Graph g) {
  if (g == Graph::Player) return {"Idle", "Walk", "Run", "Dash", "WalkBack", "Turn", "Attack1", "Eat", "Jump", "Death"};
  return {"Idle", "Eat", "Walk", "Run", "Attack", "AttackIdle", "Death"};
}

const eng::AnimatorState* findState(const eng::AnimatorController& c, std::string_view name) {
  const eng::AnimatorLayer& base = c.layers.at(0);
  const int i = base.stateIndex(name);
  return i < 0 ? nullptr : &base.states[std::size_t(i)];
}

// The locomotion states and the motion their clips record: forward, backward, on the spot.
struct Locomotion {
  const char* state;
  const char* parameter;
  int sign;  // of the clip's groundSpeed, or 2 for a turnSpeed
};
std::vector<Locomotion> locomotion(Graph g) {
  if (g == Graph::Player)
    return {{"Walk", "GroundSpeed", 1}, {"Run", "GroundSpeed", 1}, {"Dash", "GroundSpeed", 1}, {"WalkBack", "GroundSpeed", -1}, {"Turn", "TurnSpeed", 2}};
  return {{"Walk", "GroundSpeed", 1}, {"Run", "GroundSpeed", 1}};
}

}  // namespace

TEST(Animators, EveryControllerLoads) {
  // The game's state behaviours and UI kinds are registered in this program, as in the game.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(content() / "animators")) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    std::string error;
    EXPECT_TRUE(eng::AnimatorController::load(entry.path(), entry.path().stem().string(), error)) << error;
  }
  EXPECT_GE(files, int(std::size(kCreatures)) + 2);
}

class CreatureAnimators : public testing::TestWithParam<Creature> {};

TEST_P(CreatureAnimators, TracksFindTheirPartsAndTheGraphHasWhatTheGameDrives) {
  const Creature& c = GetParam();
  test::LogCapture log;
  Stage s(Stage::creature(c.model, c.controller));
  ASSERT_TRUE(s.anim && s.anim->controller.ptr);
  EXPECT_EQ(unboundTracks(s.controller(), *s.root), std::vector<std::string>{});
  s.sim->step(2);
  EXPECT_FALSE(log.has("nothing to animate")) << log.joined();

  const eng::AnimatorController& ctl = s.controller();
  for (const Param& p : requiredParameters(c.graph)) {
    const int i = ctl.parameterIndex(p.name);
    ASSERT_GE(i, 0) << p.name;
    EXPECT_EQ(ctl.parameters[std::size_t(i)].type, p.type) << p.name;
  }
  for (const char* name : requiredStates(c.graph)) EXPECT_TRUE(findState(ctl, name)) << name;
  EXPECT_EQ(ctl.layers[0].states[std::size_t(ctl.layers[0].defaultState)].name, "Idle");

  // Each locomotion state plays at the pace of the game's measured motion over what its clip
  // records covering; the bite still follows "Speed".
  for (const Locomotion& l : locomotion(c.graph)) {
    const eng::AnimatorState* st = findState(ctl, l.state);
    ASSERT_TRUE(st && st->clip >= 0) << l.state;
    EXPECT_EQ(st->motionParameter, ctl.parameterIndex(l.parameter)) << l.state;
    EXPECT_EQ(st->speedParameter, -1) << l.state;
    const eng::AnimationClip& clip = ctl.clips[std::size_t(st->clip)];
    if (l.sign == 2) {
      EXPECT_GT(clip.turnSpeed, 0) << l.state;
    } else {
      EXPECT_GT(clip.groundSpeed * float(l.sign), 0) << l.state;
    }
  }
  if (c.graph == Graph::Player) {
    EXPECT_EQ(findState(ctl, "Attack1")->speedParameter, ctl.parameterIndex("Speed"));
  } else {
    const eng::AnimatorState* attack = findState(ctl, "Attack");
    ASSERT_EQ(attack->behaviours.size(), 1u);
    EXPECT_EQ(attack->behaviours[0].kind->name, "NPCAttackSMB");
    const eng::AnimatorState* death = findState(ctl, "Death");
    EXPECT_FALSE(death->loop);
    EXPECT_TRUE(death->transitions.empty());
  }
}

TEST_P(CreatureAnimators, LoopsWrapWithoutAJump) {
  const Creature& c = GetParam();
  Stage s(Stage::creature(c.model, c.controller));
  ASSERT_TRUE(s.anim && s.anim->controller.ptr);
  const eng::AnimatorController& ctl = s.controller();
  for (const eng::AnimatorState& st : ctl.layers[0].states) {
    if (!st.loop || st.clip < 0) continue;
    const eng::AnimationClip& clip = ctl.clips[std::size_t(st.clip)];
    for (const eng::AnimationTrack& t : clip.tracks) {
      float a[4], b[4];
      t.sample(0, a);
      t.sample(clip.length, b);
      for (int k = 0; k < t.width; ++k) EXPECT_NEAR(a[k], b[k], 1e-3f) << st.name << " " << t.path << " channel " << k;
    }
  }
}

// Standing, walking, running, eating, squaring up and lying dead, the creature neither
// sinks into the ground nor floats above it.
TEST_P(CreatureAnimators, PosesStandOnTheGround) {
  const Creature& c = GetParam();
  Stage s(Stage::creature(c.model, c.controller));
  ASSERT_TRUE(s.anim && s.anim->controller.ptr);
  const float height = [&] {
    eng::vec3 lo, hi;
    std::string error;
    auto model = s.sim->engine().module<eng::ModelModule>()->library().get(c.model, error);
    model->restBounds(lo, hi);
    return hi.y - lo.y;
  }();
  // Parameters that keep each state where it is while it is posed.
  struct Pose {
    const char* state;
    std::vector<std::pair<const char*, bool>> set;
    std::vector<float> at;  // normalized times
    std::vector<std::pair<const char*, float>> numbers = {};
  };
  std::vector<Pose> poses;
  const std::vector<float> cycle{0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
  if (c.graph == Graph::Player) {
    poses = {{"Idle", {{"Moving", false}}, {0, 0.3f, 0.6f}},
             {"Walk", {{"Moving", true}}, cycle, {{"GroundSpeed", 1}}},
             {"Run", {{"Moving", true}}, cycle, {{"GroundSpeed", 6}}},
             {"Dash", {{"Moving", true}}, cycle, {{"GroundSpeed", 13}}},
             {"WalkBack", {{"Moving", true}}, cycle, {{"GroundSpeed", -1}}},
             {"Turn", {{"Moving", true}}, cycle, {{"GroundSpeed", 0}, {"TurnSpeed", 90}}},
             {"Eat", {{"Moving", false}}, {0.5f}},
             {"Death", {}, {1}}};
  } else {
    poses = {{"Idle", {}, {0, 0.3f, 0.6f}},
             {"Walk", {{"Idle", false}}, cycle, {{"GroundSpeed", 1}}},
             {"Run", {{"Idle", false}, {"Agrro", true}}, cycle, {{"GroundSpeed", 3}}},
             {"Eat", {{"Idle", true}}, {0.5f}},
             {"AttackIdle", {{"Agrro", true}, {"AttackRange", true}}, {0, 0.5f}},
             {"Death", {}, {1}}};
  }
  const float near = std::max(0.04f * height, 0.015f);
  for (const Pose& p : poses) {
    for (auto [name, v] : p.set) s.anim->setBool(name, v);
    for (auto [name, v] : p.numbers) s.anim->setFloat(name, v);
    // A gait may leave the ground between steps (a run's moments in the air), never sink in.
    const bool gait = !p.numbers.empty();
    float lowest = INFINITY;
    for (float at : p.at) {
      s.anim->play(p.state, 0, at);
      s.anim->update(0);
      const float low = lowestPoint(*s.root);
      lowest = std::min(lowest, low);
      if (gait) {
        EXPECT_GT(low, -near) << p.state << " at " << at;
      } else {
        EXPECT_NEAR(low, 0.f, near) << p.state << " at " << at;
      }
    }
    if (gait) EXPECT_NEAR(lowest, 0.f, near) << p.state << " touches the ground";
  }
}

// The foot joints of a built creature ("FootFL"...), wherever they hang.
std::vector<const eng::GameObject*> feet(const eng::GameObject& root) {
  std::vector<const eng::GameObject*> out;
  std::function<void(const eng::GameObject&)> visit = [&](const eng::GameObject& go) {
    if (go.name().rfind("Foot", 0) == 0) out.push_back(&go);
    for (const auto& child : go.children()) visit(*child);
  };
  visit(root);
  return out;
}

// Each locomotion clip played as the game plays it for a body going at the clip's recorded
// speed: a foot on the ground stays where it was put down (its place in the body and the
// body's travel cancel out), so the clip's recorded speed is the ground its feet cover.
TEST_P(CreatureAnimators, FeetStandStillWhileTheyCarryTheBody) {
  const Creature& c = GetParam();
  Stage s(Stage::creature(c.model, c.controller));
  ASSERT_TRUE(s.anim && s.anim->controller.ptr);
  const std::vector<const eng::GameObject*> foot = feet(*s.root);
  if (std::string(c.model) == "snake") {
    EXPECT_TRUE(foot.empty());
    return;
  }
  ASSERT_EQ(foot.size(), 4u);
  s.anim->footLockDistance = 0;  // the clips' own feet, with no hold (the body stays put here)
  const glm::mat4 toRoot = s.root->transform().worldToLocal();
  for (const Locomotion& l : locomotion(c.graph)) {
    SCOPED_TRACE(l.state);
    eng::Animator& a = *s.anim;
    const eng::AnimatorState& st = *findState(s.controller(), l.state);
    const eng::AnimationClip& clip = s.controller().clips[std::size_t(st.clip)];
    const bool turning = l.sign == 2;
    a.setBool("Moving", true);
    a.setBool("Idle", false);
    a.setBool("Agrro", std::string(l.state) == "Run" && c.graph != Graph::Player);
    a.setFloat("GroundSpeed", turning ? 0 : clip.groundSpeed);
    a.setFloat("TurnSpeed", turning ? clip.turnSpeed : 0);
    a.play(l.state);
    const int n = 96;
    const float dt = clip.length / float(n);
    // The feet in the root's frame over one cycle, then carried with the body's travel; and
    // how high the lowest corner of each leg is: a foot is on the ground when that touches it.
    std::vector<std::vector<eng::vec3>> at(foot.size());
    std::vector<std::vector<float>> sole(foot.size());
    for (int k = 0; k <= n; ++k) {
      a.update(k == 0 ? 0 : dt);
      ASSERT_TRUE(a.isInState(0, l.state));
      const float t = dt * float(k);
      for (std::size_t f = 0; f < foot.size(); ++f) {
        const eng::vec3 p = eng::vec3(toRoot * glm::vec4(foot[f]->transform().position(), 1));
        at[f].push_back(turning ? eng::vec3(glm::angleAxis(glm::radians(clip.turnSpeed * t), eng::vec3(0, 1, 0)) * p)
                                : p + eng::vec3(0, 0, clip.groundSpeed * t));
        sole[f].push_back(lowestPoint(*foot[f]->parent(), toRoot));
      }
    }
    for (std::size_t f = 0; f < foot.size(); ++f) {
      SCOPED_TRACE(foot[f]->name());
      float radius = 0;
      for (const eng::vec3& p : at[f]) radius = std::max(radius, std::hypot(p.x, p.z));
      const auto [lowSole, highSole] = std::minmax_element(sole[f].begin(), sole[f].end());
      const float body = turning ? glm::radians(clip.turnSpeed) * radius : std::fabs(clip.groundSpeed);
      // On the ground: the leg's lowest corner in the lowest quarter of its rise, on both ends
      // of a frame (a box foot rocks a little from heel to toe as it carries the body).
      const float onGround = *lowSole + 0.25f * (*highSole - *lowSole);
      int standing = 0;
      float slid = 0;
      for (std::size_t k = 0; k + 1 < at[f].size(); ++k) {
        if (sole[f][k] > onGround || sole[f][k + 1] > onGround) continue;
        const eng::vec3 d = at[f][k + 1] - at[f][k];
        slid += std::hypot(d.x, d.z);
        ++standing;
      }
      // A share of each cycle: a fifth, or most of what the clip says (a bound's feet are down a tenth).
      int expected = n / 5;
      for (const eng::ClipFoot& cf : clip.feet) {
        if (cf.path.size() >= foot[f]->name().size() && cf.path.substr(cf.path.size() - foot[f]->name().size()) == foot[f]->name()) {
          const float share = cf.up - cf.down + (cf.up < cf.down ? 1 : 0);
          expected = std::min(expected, int(0.8f * share * float(n)));
        }
      }
      ASSERT_GE(standing, expected) << "a foot stands for a share of each cycle";
      const float speed = slid / (dt * float(standing));
      // What is left is the files' rounding (a mouse's keys are tenths of a millimetre apart).
      EXPECT_LT(speed, 0.12f * body) << "slides at " << speed << " m/s under a body going " << body << " m/s";
    }
  }
}

TEST_P(CreatureAnimators, GraphFollowsTheGame) {
  const Creature& c = GetParam();
  Stage s(Stage::creature(c.model, c.controller));
  ASSERT_TRUE(s.anim && s.anim->controller.ptr);
  eng::Animator& a = *s.anim;
  int bites = 0;
  s.root->getComponent<AnimationEventRef>()->Init({{"Bite", [&] { ++bites; }}});

  if (c.graph == Graph::Player) {
    EXPECT_TRUE(s.reaches("Idle"));
    // By the ground covered: walking, running from 2.6 m/s (walking again under 2.2), bounding
    // from 8 m/s (running again under 6.8), backing,
    // stepping round on the spot; the clips play at the pace of that motion.
    a.setBool("Moving", true);
    a.setFloat("GroundSpeed", 1);
    ASSERT_TRUE(s.reaches("Walk"));
    const float walkGround = s.controller().clips[std::size_t(findState(s.controller(), "Walk")->clip)].groundSpeed;
    a.setFloat("GroundSpeed", 2.5f);
    s.sim->step(1);
    EXPECT_FLOAT_EQ(a.currentState(0).speed, 2.5f / walkGround);
    EXPECT_TRUE(s.reaches("Walk"));
    a.setFloat("GroundSpeed", 6);
    EXPECT_TRUE(s.reaches("Run"));
    a.setFloat("GroundSpeed", 13.2f);  // a dash bounds
    EXPECT_TRUE(s.reaches("Dash"));
    a.setFloat("GroundSpeed", 7);
    s.sim->stepSeconds(0.5f);
    EXPECT_EQ(s.state(), "Dash");
    a.setFloat("GroundSpeed", 6);
    EXPECT_TRUE(s.reaches("Run"));
    a.setFloat("GroundSpeed", 2.4f);
    s.sim->stepSeconds(0.5f);
    EXPECT_EQ(s.state(), "Run");
    a.setFloat("GroundSpeed", 2);
    EXPECT_TRUE(s.reaches("Walk"));
    a.setFloat("GroundSpeed", -2);
    EXPECT_TRUE(s.reaches("WalkBack"));
    EXPECT_GT(a.currentState(0).speed, 0);  // the backward clip plays forwards
    a.setFloat("GroundSpeed", 0);
    a.setFloat("TurnSpeed", -60);
    EXPECT_TRUE(s.reaches("Turn"));
    EXPECT_LT(a.currentState(0).speed, 0);  // turning left plays the right turn backwards
    a.setFloat("TurnSpeed", 0);
    a.setFloat("GroundSpeed", 1);
    EXPECT_TRUE(s.reaches("Walk"));
    a.setTrigger("Attack");
    EXPECT_TRUE(s.reaches("Attack1", 0.5f));
    EXPECT_TRUE(s.reaches("Walk"));  // back to walking at its end, still moving
    a.setBool("Moving", false);
    EXPECT_TRUE(s.reaches("Idle"));
    a.setTrigger("Event");
    EXPECT_TRUE(s.reaches("Eat", 0.5f));
    EXPECT_TRUE(s.reaches("Idle", 6));
    a.play("Jump");
    EXPECT_TRUE(s.reaches("Jump", 0.1f));
    EXPECT_TRUE(s.reaches("Idle"));
    EXPECT_EQ(bites, 0);  // the player's bite is the code's, not the animation's
    return;
  }

  // Calm: standing, now and then grazing, walking while not "Idle".
  a.setFloat("Rnd", 0.9f);
  EXPECT_TRUE(s.reaches("Idle"));
  a.setFloat("Rnd", 0.1f);
  EXPECT_TRUE(s.reaches("Eat", 8));
  a.setFloat("Rnd", 0.9f);
  EXPECT_TRUE(s.reaches("Idle", 8));
  a.setBool("Idle", false);
  EXPECT_TRUE(s.reaches("Walk"));

  // Aroused: runs until in reach, bites on entering the attack, then waits for the re-arm.
  a.setFloat("GroundSpeed", 3);
  a.setBool("Agrro", true);
  EXPECT_TRUE(s.reaches("Run"));
  // Held up short of reach it stands, and runs on once it moves again.
  a.setFloat("GroundSpeed", 0);
  EXPECT_TRUE(s.reaches("Idle"));
  s.sim->stepSeconds(0.5f);
  EXPECT_EQ(s.state(), "Idle");
  a.setFloat("GroundSpeed", 3);
  EXPECT_TRUE(s.reaches("Run"));
  EXPECT_EQ(bites, 0);
  a.setBool("AttackRange", true);
  EXPECT_TRUE(s.until([&] { return bites == 1; }, 0.2f));
  EXPECT_TRUE(s.reaches("AttackIdle"));
  s.sim->stepSeconds(2);
  EXPECT_EQ(bites, 1);
  EXPECT_EQ(s.state(), "AttackIdle");
  a.setTrigger("AttackEnable");
  EXPECT_TRUE(s.until([&] { return bites == 2; }, 0.2f));
  EXPECT_TRUE(s.reaches("AttackIdle"));

  // Out of reach it runs again; a re-arm that comes while it runs is spent on the next
  // strike, not on a second one straight after.
  a.setBool("AttackRange", false);
  EXPECT_TRUE(s.reaches("Run"));
  a.setTrigger("AttackEnable");
  s.sim->step(5);
  a.setBool("AttackRange", true);
  EXPECT_TRUE(s.until([&] { return bites == 3; }, 0.2f));
  EXPECT_TRUE(s.reaches("AttackIdle"));
  s.sim->stepSeconds(2);
  EXPECT_EQ(bites, 3);

  // Calmed down it stands again, whatever "AttackRange" last said.
  a.setBool("Agrro", false);
  a.setBool("Idle", true);
  a.setTrigger("AttackEnable");
  EXPECT_TRUE(s.reaches("Idle"));
  s.sim->stepSeconds(1);
  EXPECT_EQ(bites, 3);
  a.resetTrigger("AttackEnable");

  if (c.graph == Graph::Companion) {
    // Following the player: walks while "Moving"; in a fight, "InterractRange" is its reach.
    a.setBool("Moving", true);
    EXPECT_TRUE(s.reaches("Walk"));
    a.setBool("AttackRange", false);
    a.setBool("Agrro", true);
    EXPECT_TRUE(s.reaches("Run"));
    a.setBool("InterractRange", true);
    EXPECT_TRUE(s.until([&] { return bites == 4; }, 0.2f));
    EXPECT_TRUE(s.reaches("AttackIdle"));
    a.setTrigger("AttackEnable");
    EXPECT_TRUE(s.until([&] { return bites == 5; }, 0.2f));
    a.setBool("Agrro", false);
    a.setBool("Moving", false);
    EXPECT_TRUE(s.reaches("Idle"));
  }

  // Dead: played by code, and nothing brings it back up.
  const int before = bites;
  a.play("Death");
  a.setBool("Idle", false);
  a.setBool("Agrro", true);
  a.setBool("AttackRange", true);
  a.setTrigger("AttackEnable");
  s.sim->stepSeconds(3);
  EXPECT_EQ(s.state(), "Death");
  EXPECT_EQ(bites, before);
}

INSTANTIATE_TEST_SUITE_P(Content, CreatureAnimators, testing::ValuesIn(kCreatures), testName);

// A stat bar as the HUD builds it: the Animator on the bar's object, its background at "Bar"
// and the fill at "Bar/Fill".
TEST(Animators, StatBarWarnsWhileLowAndComesBack) {
  Stage s(R"({ "name": "Beast", "components": [ {"type": "Animator", "controller": "StatBar"} ], "children": [
              { "name": "Bar", "components": [ {"type": "Image", "color": [0.05, 0.06, 0.05, 0.6]} ], "children": [
                { "name": "Fill", "components": [ {"type": "Image", "color": [0.2, 0.5, 0.9, 1]} ] } ] } ] })");
  ASSERT_TRUE(s.anim);
  auto* back = s.sim->component<eng::Image>("Beast/Bar");
  auto* fill = s.sim->component<eng::Image>("Beast/Bar/Fill");
  ASSERT_TRUE(back && fill);
  const eng::Color rest = back->color;
  s.sim->stepSeconds(1);
  EXPECT_EQ(fill->color.a, 1.f);

  s.anim->setBool("LOW", true);
  float reddest = 0, faintest = 1;
  for (int i = 0; i < 60; ++i) {
    s.sim->step(1);
    reddest = std::max(reddest, back->color.r - back->color.g);
    faintest = std::min(faintest, fill->color.a);
    EXPECT_FLOAT_EQ(fill->color.b, 0.9f);  // the fill keeps its own hue
  }
  EXPECT_GT(reddest, 0.6f);
  EXPECT_LT(faintest, 0.5f);

  s.anim->setBool("LOW", false);
  s.sim->stepSeconds(1);
  EXPECT_FLOAT_EQ(fill->color.a, 1.f);
  EXPECT_NEAR(back->color.r, rest.r, 1e-4f);
  EXPECT_NEAR(back->color.a, rest.a, 1e-4f);
}

TEST(Animators, DamageFlashFadesInAndOutThenHides) {
  Stage s(R"({ "name": "Beast", "active": false, "components": [ {"type": "Image", "color": [0.85, 0.05, 0.02, 0]},
              {"type": "Animator", "controller": "DamageFlash"}, {"type": "DamagePopup", "anim": "Beast"} ] })");
  auto* popup = s.root->getComponent<DamagePopup>();
  auto* image = s.root->getComponent<eng::Image>();
  ASSERT_TRUE(popup && image);
  for (int shown = 0; shown < 2; ++shown) {  // a second hit flashes again
    popup->Show();
    float peak = 0;
    int frames = 0;
    while (s.root->activeInHierarchy() && frames < 100) {
      s.sim->step(1);
      ++frames;
      peak = std::max(peak, image->color.a);
    }
    EXPECT_FALSE(s.root->activeInHierarchy());
    EXPECT_NEAR(peak, 0.5f, 0.06f);
    EXPECT_NEAR(frames * 0.02f, 0.4f, 0.05f);
    EXPECT_NEAR(image->color.a, 0.f, 1e-4f);
    EXPECT_FLOAT_EQ(image->color.r, 0.85f);
  }
}

// A controller with a mistake: a track path the rig lacks is found and named by the check
// (and logged once by the animator); a condition on a parameter it lacks fails the file with
// its line and place.
TEST(Animators, ABadControllerSaysWhatIsWrong) {
  const auto fixture = [](const char* path, const char* parameter) {
    return std::string(R"({
  "parameters": [{"name": "Agrro", "type": "bool"}],
  "clips": {"Walk": {"length": 1, "tracks": [
    {"path": ")") + path + R"(", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [20, 0, 0]]]}]}},
  "layers": [{"name": "Base", "states": [
    {"name": "Walk", "clip": "Walk", "loop": true, "transitions": [
      {"to": "Walk", "exitTime": 1, "conditions": [{"parameter": ")" + parameter + R"("}]}]}]}]
})";
  };
  {
    test::TempDir animators;
    animators.write("Bad.json", fixture("Body/Legg", "Agrro"));
    test::LogCapture log;
    Stage s(Stage::creature("zebra", "Bad"), animators.path());
    ASSERT_TRUE(s.anim && s.anim->controller.ptr);
    EXPECT_EQ(unboundTracks(s.controller(), *s.root), std::vector<std::string>{"Walk: Body/Legg"});
    s.sim->step(3);
    EXPECT_TRUE(log.has("Beast: Animator: 1 track(s) of \"Bad\" have nothing to animate here, first \"Body/Legg\"")) << log.joined();
  }
  {
    test::TempDir animators;
    animators.write("Bad.json", fixture("Body/LegFL", "Agro"));
    std::string error;
    EXPECT_FALSE(eng::AnimatorController::load(animators.path() / "Bad.json", "Bad", error));
    EXPECT_NE(error.find("Bad.json:7: layers[0].states[0].transitions[0].conditions[0].parameter: no parameter \"Agro\""), std::string::npos)
        << error;
  }
}
