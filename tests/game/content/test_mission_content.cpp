// The campaign as the play scene authors it: sixteen records with their quest groups, every
// mission key on something of the scene, each level's timer and held animal in its own level,
// and every mission text inside its box at 1280x720 and at 800x600, measured with the font the
// renderer draws.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

#include "engine/core/Simulation.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRect.h"
#include "game/core/MainConroller.h"
#include "game/core/StaticData.h"
#include "game/missions/Task.h"
#include "game/missions/TaskController.h"
#include "game/missions/Timer.h"
#include "game/wildlife/ConfineBot.h"
#include "game/wildlife/Food.h"
#include "tests/support/Progress.h"
#include "tests/support/TestKinds.h"

namespace {

// Widths of the renderer's font, DejaVu Sans, in the units of a font size.
class Font {
 public:
  Font() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    ok_ = !bytes_.empty() && stbtt_InitFont(&info_, reinterpret_cast<const unsigned char*>(bytes_.data()), 0);
  }
  bool ok() const { return ok_; }
  // The widest line and the lines' height, for `size` (the way the renderer sets them).
  eng::vec2 measure(const std::string& text, int size) const {
    const float scale = stbtt_ScaleForPixelHeight(&info_, float(size));
    float widest = 0, line = 0;
    int lines = 1;
    for (char c : text) {
      if (c == '\n') {
        widest = std::max(widest, line);
        line = 0;
        ++lines;
        continue;
      }
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
      line += float(advance) * scale;
    }
    return {std::max(widest, line), float(lines) * float(size) * eng::kTextLineHeight};
  }

 private:
  std::vector<char> bytes_;
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

class MissionContent : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticData::ResetRunState();
    eng::SimulationOptions o;
    o.content = TIDEMAW_CONTENT_DIR;
    sim = std::make_unique<eng::Simulation>(o);
    test::completeTutorial();
    std::string error;
    ASSERT_TRUE(sim->load(MainConroller::kPlayScene, &error)) << error;
    tc = sim->component<TaskController>("TaskController");
    ASSERT_NE(tc, nullptr);
  }
  void TearDown() override {
    sim.reset();
    StaticData::ResetRunState();
  }
  test::LogCapture logs;
  std::unique_ptr<eng::Simulation> sim;
  TaskController* tc = nullptr;
};

TEST_F(MissionContent, SixteenRecordsEachWithItsGroupAndAReward) {
  ASSERT_EQ(tc->tasks.size(), 16u);
  ASSERT_EQ(tc->questList.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(tc->questList[i]);
    EXPECT_EQ(tc->questList[i]->path(), "Quests/Level " + std::to_string(i));
    EXPECT_FALSE(tc->tasks[i].shortDescription.empty());
    EXPECT_FALSE(tc->tasks[i].description.empty());
    EXPECT_EQ(tc->tasks[i].reward > 0, i > 0) << "free play pays nothing, every mission something";
    if (tc->tasks[i].action_req != TaskAction::Reach) EXPECT_GT(tc->tasks[i].TotalReq(), 0);
    // A place must be one of this level's own objects, so it exists when the mission runs.
    if (const eng::GameObject* point = tc->tasks[i].point.get()) {
      EXPECT_EQ(point->path().rfind(tc->questList[i]->path() + "/", 0), 0u) << point->path();
    }
  }
  // Rewards rise with the missions (a fair pace for upgrades that cost 200 and up).
  for (int i = 2; i < 16; ++i) EXPECT_GE(tc->tasks[i].reward + 60, tc->tasks[i - 1].reward) << i;
}

TEST_F(MissionContent, EveryMissionKeyIsCarriedBySomethingOfTheScene) {
  std::set<std::string> carried;
  for (const Food* f : sim->scene().findComponents<Food>(true)) carried.insert(f->task_keys.begin(), f->task_keys.end());
  for (std::size_t i = 0; i < tc->tasks.size(); ++i) {
    for (const auto& e : tc->tasks[i].task_keys_values) {
      EXPECT_TRUE(carried.count(e->task_key)) << "mission " << i << ": no animal or item carries \"" << e->task_key << "\"";
    }
  }
}

TEST_F(MissionContent, TimersAndHeldAnimalsSitInTheirOwnLevelsGroup) {
  int timers = 0, held = 0;
  for (const Timer* t : sim->scene().findComponents<Timer>(true)) {
    ++timers;
    EXPECT_EQ(t->gameObject()->parent()->path(), "Quests/Level " + std::to_string(t->levelNumber));
    EXPECT_GT(t->seconds, 0);
    EXPECT_TRUE(t->timerText);
  }
  for (const ConfineBot* c : sim->scene().findComponents<ConfineBot>(true)) {
    ++held;
    EXPECT_EQ(c->gameObject()->parent()->path(), "Quests/Level " + std::to_string(c->levelNumber));
    EXPECT_EQ(c->task.get(), tc);
  }
  EXPECT_GE(timers, 2) << "timed missions";
  EXPECT_GE(held, 1) << "a held-animal mission";
}

TEST_F(MissionContent, EveryTextFitsItsBoxAt1280x720And800x600) {
  Font font;
  ASSERT_TRUE(font.ok()) << "DejaVu Sans is where the renderer takes it from";
  auto* ui = sim->engine().module<eng::UiModule>();
  ASSERT_NE(ui, nullptr);
  struct Box {
    const char* path;
    bool longText;
  };
  const Box boxes[] = {{"HUD/MissionBox/Task", false}, {"HUD/MissionText", true}};
  for (eng::vec2 screen : {eng::vec2(1280, 720), eng::vec2(800, 600)}) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    ui->setScreenSize(screen);
    for (const Box& b : boxes) {
      eng::GameObject* go = sim->find(b.path);
      ASSERT_NE(go, nullptr) << b.path;
      const auto* rect = go->getComponent<eng::UiRect>();
      const auto* text = go->getComponent<eng::Text>();
      const eng::ScreenRect r = rect->screenRect();
      EXPECT_GE(r.x, 0) << b.path;
      EXPECT_LE(r.x + r.w, screen.x) << b.path;
      const float unit = r.w / rect->size().x;  // pixels per canvas unit
      for (std::size_t i = 0; i < tc->tasks.size(); ++i) {
        const std::string shown = b.longText ? tc->tasks[i].Copy().description : tc->tasks[i].shortDescription;
        const eng::vec2 need = font.measure(shown, text->fontSize) * unit;
        EXPECT_LE(need.x, r.w) << b.path << ", mission " << i << ": \"" << shown << "\"";
        EXPECT_LE(need.y, r.h) << b.path << ", mission " << i;
      }
    }
    // The mission's own texts stay clear of the rest of the HUD's top and of each other.
    const auto rectOf = [&](const char* path) { return sim->find(path)->getComponent<eng::UiRect>()->screenRect(); };
    for (const char* mine : {"HUD/MissionBox", "HUD/MissionText", "HUD/MissionTimer"}) {
      for (const char* other : {"HUD/Stats", "HUD/Gold", "HUD/Level", "HUD/Pause", "HUD/Radar", "HUD/MenuButton", "HUD/Message", "HUD/MissionBox",
                                "HUD/MissionText", "HUD/MissionTimer"}) {
        if (std::string(mine) == other || !sim->find(other)) continue;
        if (std::string(other) == "HUD/Message" && std::string(mine) != "HUD/MissionBox") continue;  // shown one after the other
        const eng::ScreenRect a = rectOf(mine), o = rectOf(other);
        const bool apart = a.x >= o.x + o.w || o.x >= a.x + a.w || a.y >= o.y + o.h || o.y >= a.y + a.h;
        EXPECT_TRUE(apart) << mine << " overlaps " << other;
      }
    }
  }
}

}  // namespace
