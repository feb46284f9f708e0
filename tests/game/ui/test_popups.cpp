// Text popups: floating labels from the pool rise, face the camera, fade and return
// themselves; the message line holds, fades and hides; paused game time holds both.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "game/player/PlayerController.h"
#include "game/ui/InGamePopup.h"
#include "game/ui/PopupInfo.h"
#include "game/wildlife/MonoPull.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Runs pool popups and the message line frame by frame and compares them with tables worked out by
// hand. PopupScene loads the scene, fills the pool and keeps pointers that the tests then drive
// through ShowFromPool or Show followed by step. One step is an eighth of a second of game time,
// so lifetimes are counted in whole frames. Time scale and the player instance are shared statics,
// so the fixture sets the instance for each scene and puts the scale back when it goes.
const std::filesystem::path kPopupsData = std::filesystem::path(__FILE__).parent_path() / "data";
constexpr float kDt = f1::kDt;

// The pointers stay null when loading failed, so a test must assert ok before it uses them.
// message and label are two components of the same Canvas/Message object.
struct PopupScene : f1::SceneRun {
  MonoPull* pool = nullptr;
  PopupInfo* message = nullptr;
  eng::Text* label = nullptr;
  PopupScene() : SceneRun(kPopupsData, "f1_popups") {
    if (!ok) return;
    PlayerController::instance = get<PlayerController>("Player");
    pool = get<MonoPull>("Pool");
    // Init sorts the pool's children into hash by name. It has to run before the first
    // ShowFromPool, and again after a child is renamed.
    pool->Init();
    message = get<PopupInfo>("Canvas/Message");
    label = get<eng::Text>("Canvas/Message");
  }
  // Restores the scale even when a failed ASSERT leaves a test while time is paused, since
  // otherwise the next test would start frozen.
  ~PopupScene() { eng::Time::setTimeScale(1); }
  // True only for an object that the pool lists and marks inactive. An object the pool does not
  // know gives false, so it can't pass as returned.
  bool free(const eng::GameObject* popup) const {
    for (const auto& n : pool->hash.at("Popup")) {
      if (n.obj == popup) return !n.active;
    }
    return false;
  }
};

TEST(FloatingPopup, RisesFacingTheCameraFadesAndReturnsItself) {
  struct Case {
    const char* what;
    float ttl, fade;
    int frames;                 // of life
    std::vector<float> alphas;  // after each frame of life
  };
  // Alpha is the life left divided by the fade time, capped at 1. With ttl 1.5 and fade 1, frame 4
  // leaves 1.0 s and is still opaque, while frame 5 leaves 0.875 s and shows 0.875. With ttl 0.5
  // and fade 1, the first frame already leaves 0.375.
  const Case cases[] = {
      {"ttl 0 lives TTL, fading over the last second", 0, 1, 12, {1, 1, 1, 1, 0.875f, 0.75f, 0.625f}},
      {"ttl 1 fades over its whole life", 1, 1, 8, {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0}},
      {"a life shorter than the fade starts see-through", 0.5f, 1, 4, {0.375f, 0.25f, 0.125f, 0}},
      {"no fade: opaque to the end", 0.5f, 0, 4, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PopupScene s;
    ASSERT_TRUE(s.ok) << s.error;
    const eng::vec3 at(3, 1, 4);
    InGamePopup* popup = InGamePopup::ShowFromPool(at, eng::Color{1, 1, 0, 1}, "+5", c.ttl);
    ASSERT_NE(popup, nullptr);
    // Set after showing but before the first step, so the very first frame already fades by this
    // case's value.
    popup->fade_time = c.fade;
    eng::GameObject* go = popup->gameObject();
    auto* text = go->getComponent<eng::TextMesh>();
    EXPECT_EQ(text->text, "+5");
    EXPECT_EQ(text->color, (eng::Color{1, 1, 0, 1}));
    EXPECT_EQ(text->sortingOrder, 10);
    // A ttl of 0 asks for the default life of 1.5 s, which is the 12 frames of the first case.
    EXPECT_FLOAT_EQ(popup->special_ttl, c.ttl == 0 ? 1.5f : c.ttl);
    EXPECT_EQ(go->transform().position(), at);
    for (int f = 1; f <= c.frames; ++f) {
      SCOPED_TRACE(f);
      s.step();
      // The last frame is left out because the popup is switched off in it. Up to then it climbs 2
      // units a second, so after 3 frames it is 0.75 above its start.
      if (f < c.frames) {
        EXPECT_TRUE(go->activeSelf());
        const eng::vec3 p = go->transform().position();
        EXPECT_NEAR(glm::distance(p, at + eng::vec3(0, 2 * kDt * f, 0)), 0, 1e-4f) << "rises straight up";
        // Turned about the vertical only, its +Z away from the camera so the text reads.
        eng::vec3 away = p - s.find("Player/Cam")->transform().position();
        // Dropping the height difference leaves the horizontal direction only, so the popup is
        // expected to stay upright even when the camera is above or below it.
        away.y = 0;
        EXPECT_NEAR(glm::distance(go->transform().forward(), glm::normalize(away)), 0, 1e-5f);
        EXPECT_NEAR(glm::distance(go->transform().up(), eng::vec3(0, 1, 0)), 0, 1e-5f);
      }
      // The first case lists 7 alphas for 12 frames, so the size check keeps the index in range
      // and leaves the later frames unchecked.
      if (std::size_t(f) <= c.alphas.size()) {
        EXPECT_FLOAT_EQ(text->color.a, c.alphas[f - 1]);
        EXPECT_EQ(text->color.r, 1);
        EXPECT_EQ(text->color.b, 0);
      }
    }
    EXPECT_FALSE(go->activeSelf()) << "returned in its last frame";
    EXPECT_TRUE(s.free(go));
    // Back in the pool it is the next one handed out.
    EXPECT_EQ(InGamePopup::ShowFromPool(at, {}, "again", 0), popup);
  }
}

TEST(FloatingPopup, PausedTimeHoldsItWhereItIs) {
  PopupScene s;
  ASSERT_TRUE(s.ok) << s.error;
  InGamePopup* popup = InGamePopup::ShowFromPool({0, 0, 0}, {}, "-3", 1);
  ASSERT_NE(popup, nullptr);
  s.step(2);
  eng::GameObject* go = popup->gameObject();
  const eng::vec3 p = go->transform().position();
  const float a = go->getComponent<eng::TextMesh>()->color.a;
  eng::Time::setTimeScale(0);
  // 40 frames would be 5 s of running time, far beyond the popup's 1 s life, so any leak of
  // unscaled time would show.
  s.step(40);
  EXPECT_EQ(go->transform().position(), p);
  EXPECT_EQ(go->getComponent<eng::TextMesh>()->color.a, a);
  EXPECT_TRUE(go->activeSelf());
  eng::Time::setTimeScale(1);
  // Two of the eight frames of life were spent before the pause, so six more end it.
  s.step(6);
  EXPECT_FALSE(go->activeSelf()) << "its life goes on once time runs";
}

TEST(FloatingPopup, EachShowingHasItsOwnPopup) {
  PopupScene s;
  ASSERT_TRUE(s.ok) << s.error;
  InGamePopup* a = InGamePopup::ShowFromPool({0, 0, 0}, {}, "a", 1);
  InGamePopup* b = InGamePopup::ShowFromPool({0, 0, 0}, {}, "b", 1);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Both popups are alive at once, so the second request can't reuse the first entry and the list
  // goes from one entry to two.
  EXPECT_EQ(s.pool->hash.at("Popup").size(), 2u) << "the pool grew by a copy";
}

TEST(FloatingPopup, MissingPoolPartsShowNothingAndSayWhy) {
  PopupScene s;
  ASSERT_TRUE(s.ok) << s.error;
  // The category is the child's name, so renaming the child and running Init again leaves the pool
  // without "Popup".
  s.find("Pool/Popup")->setName("Popups");
  s.pool->Init();
  s.logs.clear();
  EXPECT_EQ(InGamePopup::ShowFromPool({0, 0, 0}, {}, "lost", 1), nullptr);
  EXPECT_TRUE(s.logs.has("Pool: MonoPull: no category \"Popup\"")) << s.logs.joined();

  // A popup alive without a camera still rises and returns.
  s.find("Pool/Popups")->setName("Popup");
  s.pool->Init();
  // The popup reaches the camera through the player instance, so clearing the instance takes the
  // camera away while the scene stays whole.
  PlayerController::instance = nullptr;
  s.logs.clear();
  InGamePopup* p = InGamePopup::ShowFromPool({0, 0, 0}, {}, "blind", 0.5f);
  ASSERT_NE(p, nullptr);
  s.step(4);
  EXPECT_FALSE(p->gameObject()->activeSelf());
  // One line for the whole life of four frames: the missing camera is reported once, not on each
  // frame.
  EXPECT_EQ(s.logs.lines().size(), 1u) << s.logs.joined();
}

TEST(MessageLine, HoldsThenFadesOverTheLastFlashTime) {
  PopupScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.message->Show("first");
  s.step(4);
  // Comes 0.5 s into the first message. If the old timing ran on, the label would already be at
  // half alpha at the 3.0 mark below, where 1 is expected.
  s.message->Show("Level UP!");  // cuts the first off: the second gets its full timing
  EXPECT_EQ(s.label->text, "Level UP!");
  EXPECT_TRUE(s.find("Canvas/Message")->activeSelf());
  // show_time 2, flash_time 1: opaque 3 s, fading through the fourth, then hidden.
  const struct {
    double at;
    float alpha;
    bool shown;
  } marks[] = {{0.5, 1, true}, {2.0, 1, true}, {3.0, 1, true}, {3.5, 0.5f, true}, {3.875, 0.125f, true}, {4.0, 0, false}};
  double now = 0;
  for (const auto& m : marks) {
    SCOPED_TRACE(m.at);
    // The marks are absolute times, so each pass steps only the difference: from 2.0 to 3.0 is 8
    // frames. Rounding keeps a tiny float error from dropping a frame.
    s.step(int(std::lround((m.at - now) / kDt)));
    now = m.at;
    EXPECT_EQ(s.find("Canvas/Message")->activeSelf(), m.shown);
    // Alpha is compared only while the line shows, so for the 4.0 mark just the hiding is tested.
    if (m.shown) {
      EXPECT_FLOAT_EQ(s.label->color.a, m.alpha);
    }
  }
}

TEST(MessageLine, PausedTimeHoldsItsStage) {
  PopupScene s;
  ASSERT_TRUE(s.ok) << s.error;
  s.message->Show("hold");
  s.step(28);  // 3.5 s: half faded
  ASSERT_FLOAT_EQ(s.label->color.a, 0.5f);
  eng::Time::setTimeScale(0);
  s.step(80);
  EXPECT_FLOAT_EQ(s.label->color.a, 0.5f);
  EXPECT_TRUE(s.find("Canvas/Message")->activeSelf());
  eng::Time::setTimeScale(1);
  // Four frames are the 0.5 s left of the 4 s total, which shows that the 80 paused frames counted
  // for nothing.
  s.step(4);
  EXPECT_FALSE(s.find("Canvas/Message")->activeSelf());
}

}  // namespace
