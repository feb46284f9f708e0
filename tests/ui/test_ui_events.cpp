// Pointer routing: the topmost element takes a tap, a button runs its listener list in
// order, the UI keeps its presses from the world, and without an event system it is deaf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiClick.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestKinds.h"
#include "tests/ui/QuietLog.h"

namespace {

// Listener target: notes calls; also what the world would do with the pointer this frame.
class TUiLog : public eng::Component {
 public:
  std::vector<std::string> notes;
  int worldTaps = 0;
  void Note(const std::string& s) { notes.push_back(s); }
  void Count() { notes.push_back("count"); }
  void Level(float v) { notes.push_back("level " + std::to_string(int(v))); }
  void update() override {
    if (eng::UiModule::current()->worldPointerDown()) ++worldTaps;
  }
};

}  // namespace

TIDEMAW_COMPONENT(TUiLog) {
  d.method("Note", &TUiLog::Note);
  d.method("Count", &TUiLog::Count);
  d.method("Level", &TUiLog::Level);
}

namespace {

// 1280 x 720 at one pixel per unit. The left half is a pressable panel holding:
// Play (200 x 100 at screen 320, 360) with a label; Ghost, a picture that lets the pointer
// through, over Play's left end; Cover, a plain picture over Play's right end; Locked, a
// button that cannot be pressed, at 320, 560; Hidden, a switched-off button over Play.
// Curtain, a plain picture outside the panel, lies over Play's top edge. The bottom of the
// right half is a slider; the rest of it is empty: the world's.
const char* kEventsScene = R"({ "objects": [
  { "name": "Events", "components": [ { "type": "EventSystem" } ] },
  { "name": "Log", "components": [ { "type": "TUiLog" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas", "scaleMode": "constantPixelSize" } ], "children": [
    { "name": "Panel", "components": [
        { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0] },
        { "type": "Image" },
        { "type": "Button", "onClick": [ { "target": "Log", "method": "Note", "argument": "panel" } ] } ],
      "children": [
        { "name": "Play", "components": [
            { "type": "UiRect", "sizeDelta": [200, 100] },
            { "type": "Image" },
            { "type": "Button", "onClick": [
                { "target": "Log", "method": "Note", "argument": "first" },
                { "target": "Log", "method": "Nope" },
                { "target": "Log", "component": "TUiLog", "method": "Note", "argument": "second" },
                { "target": "Log", "method": "Count" } ] } ],
          "children": [ { "name": "Label", "components": [
              { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
              { "type": "Text", "text": "Play" } ] } ] },
        { "name": "Ghost", "position": [-70, 0, 0], "components": [
            { "type": "UiRect", "sizeDelta": [100, 100] }, { "type": "Image", "raycastTarget": false } ] },
        { "name": "Cover", "position": [100, 0, 0], "components": [
            { "type": "UiRect", "sizeDelta": [100, 100] }, { "type": "Image" } ] },
        { "name": "Locked", "position": [0, -200, 0], "components": [
            { "type": "UiRect", "sizeDelta": [200, 100] }, { "type": "Image" },
            { "type": "Button", "interactable": false,
              "onClick": [ { "target": "Log", "method": "Note", "argument": "locked" } ] } ] },
        { "name": "Hidden", "active": false, "components": [
            { "type": "UiRect", "sizeDelta": [400, 400] }, { "type": "Image" },
            { "type": "Button", "onClick": [ { "target": "Log", "method": "Note", "argument": "hidden" } ] } ] }
      ] },
    { "name": "Curtain", "position": [-320, 40, 0], "components": [
        { "type": "UiRect", "sizeDelta": [100, 20] }, { "type": "Image" } ] },
    { "name": "Level", "position": [0, 0, 0], "components": [
        { "type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 40] },
        { "type": "Image" },
        { "type": "Slider", "maxValue": 10, "wholeNumbers": true,
          "onValueChanged": [ { "target": "Log", "method": "Level" } ] } ] }
  ] } ] })";

class UiEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("scenes/clicks.json", kEventsScene);
    eng::SimulationOptions o;
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
    std::string error;
    ASSERT_TRUE(sim->load("clicks", &error)) << error;
    sim->step(1);
    log = sim->component<TUiLog>("Log");
    ui = sim->engine().module<eng::UiModule>();
  }
  std::string receiver(eng::GameObject* go) { return go ? go->path() : ""; }

  test::TempDir dir;
  uitest::QuietLog logs;  // the broken listener is logged on purpose
  std::unique_ptr<eng::Simulation> sim;
  TUiLog* log = nullptr;
  eng::UiModule* ui = nullptr;
};

TEST_F(UiEvents, TapGoesToTheTopmostElementThatTakesThePointer) {
  struct Case {
    const char* what;
    eng::vec2 at;
    const char* receiver;  // "" for no click
    std::vector<std::string> notes;
    int worldTaps;
  };
  const Case cases[] = {
      {"label over the button: the button clicks", {320, 360}, "Canvas/Panel/Play", {"first", "second", "count"}, 0},
      {"a picture that lets the pointer through", {260, 360}, "Canvas/Panel/Play", {"first", "second", "count"}, 0},
      {"a picture in the panel passes it to the panel", {400, 360}, "Canvas/Panel", {"panel"}, 0},
      {"a plain picture on top swallows it", {320, 320}, "", {}, 0},
      {"an unpressable button swallows it", {320, 560}, "", {}, 0},
      {"the panel itself", {100, 100}, "Canvas/Panel", {"panel"}, 0},
      {"empty screen belongs to the world", {1000, 300}, "", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log->notes.clear();
    log->worldTaps = 0;
    EXPECT_EQ(receiver(eng::ui::tap(*sim, c.at)), c.receiver);
    EXPECT_EQ(log->notes, c.notes);
    EXPECT_EQ(log->worldTaps, c.worldTaps);
  }
  // The listener with no such method was logged each time it was reached, and skipped.
  EXPECT_NE(logs.joined().find("Canvas/Panel/Play: Button.onClick[1] not called"), std::string::npos) << logs.joined();
}

TEST_F(UiEvents, SceneListenersRunInOrderThenCodeListeners) {
  auto* play = sim->component<eng::Button>("Canvas/Panel/Play");
  play->clicked.add([&] { log->Note("code 1"); });
  const auto id = play->clicked.add([&] { log->Note("code 2"); });
  eng::ui::click(*sim, "Canvas/Panel/Play");
  EXPECT_EQ(log->notes, (std::vector<std::string>{"first", "second", "count", "code 1", "code 2"}));

  play->clicked.remove(id);
  play->interactable = false;  // not pressable: nothing at all
  log->notes.clear();
  EXPECT_EQ(eng::ui::click(*sim, "Canvas/Panel/Play"), nullptr);
  EXPECT_TRUE(log->notes.empty());
  play->interactable = true;
  eng::ui::click(*sim, "Canvas/Panel/Play");
  EXPECT_EQ(log->notes, (std::vector<std::string>{"first", "second", "count", "code 1"}));
}

TEST_F(UiEvents, PressTintsAndReleasingElsewhereIsNoClick) {
  auto* play = sim->component<eng::Button>("Canvas/Panel/Play");
  auto* image = sim->component<eng::Image>("Canvas/Panel/Play");
  ui->injectPointer(true, {320, 360});
  sim->step(1);
  EXPECT_TRUE(play->pressed());
  EXPECT_EQ(image->tint(), play->pressedColor);
  EXPECT_TRUE(ui->pointerCaptured());

  sim->engine().input().movePointer({1000, 300});
  ui->injectPointer(false, {1000, 300});
  sim->step(1);
  EXPECT_TRUE(log->notes.empty());
  EXPECT_EQ(log->worldTaps, 0);  // the press began on the UI: its release is not the world's
  EXPECT_EQ(image->tint(), play->normalColor);
  sim->step(1);
  EXPECT_FALSE(ui->pointerCaptured());
}

TEST_F(UiEvents, SliderFollowsThePointerAndTellsItsListeners) {
  // The slider spans the bottom of the right half: x 640..1280 on screen.
  auto* slider = sim->component<eng::Slider>("Canvas/Level");
  std::vector<float> seen;
  slider->valueChanged.add([&](float v) { seen.push_back(v); });
  ui->injectPointer(true, {640 + 0.31f * 640, 700});
  sim->step(1);
  sim->engine().input().movePointer({640 + 0.78f * 640, 700});
  sim->step(1);
  ui->injectPointer(false, {640 + 0.78f * 640, 700});
  sim->step(1);
  EXPECT_EQ(slider->value, 8);
  EXPECT_EQ(seen, (std::vector<float>{3, 8}));
  EXPECT_EQ(log->notes, (std::vector<std::string>{"level 3", "level 8"}));
}

TEST_F(UiEvents, WithoutAnEventSystemTheUiIgnoresThePointer) {
  ASSERT_NE(ui->currentEventSystem(), nullptr);
  sim->find("Events")->setActive(false);
  EXPECT_EQ(ui->currentEventSystem(), nullptr);
  EXPECT_EQ(eng::ui::click(*sim, "Canvas/Panel/Play"), nullptr);
  EXPECT_TRUE(log->notes.empty());
  EXPECT_EQ(log->worldTaps, 1);
}

}  // namespace
