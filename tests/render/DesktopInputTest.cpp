// Device events reach the frame through the desktop module's pump, inside Engine::frame, so
// their down/up edges survive Input::beginFrame and the UI sees clicks.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/Simulation.h"
#include "engine/desktop/DesktopModule.h"
#include "engine/desktop/InputMapper.h"
#include "engine/ui/UiModule.h"

namespace {

// Fields not set here stay zero from the value initialisation, so repeat is 0 and the event reads
// as a first press, not an auto-repeat.
SDL_Event key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}

SDL_Event mouse(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

class DesktopInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.load("sandbox"));
    desk_ = sim_.engine().module<eng::DesktopModule>();
    ASSERT_NE(desk_, nullptr);
    desk_->pump = [this] {
      // The queue is emptied once handed on, so each queued event reaches one frame only; a later
      // step without new events shows Space as held but with no new down edge.
      keys_.beginFrame();
      for (const SDL_Event& e : queue_) keys_.handle(e);
      queue_.clear();
    };
  }
  // The pump captures this and uses keys_ and queue_, which are destroyed before sim_, so it is
  // detached while they still exist.
  void TearDown() override { desk_->pump = nullptr; }

  eng::Simulation sim_{eng::SimulationOptions{TIDEMAW_CONTENT_DIR, {}}};
  eng::DesktopModule* desk_ = nullptr;
  // Must stay declared after sim_: members are built in declaration order and this one takes the
  // engine's input.
  eng::InputMapper keys_{sim_.engine().input(), eng::Bindings::defaults()};
  std::vector<SDL_Event> queue_;
};

TEST_F(DesktopInput, KeysGiveEdgesAndAxesForTheFrameTheyCameIn) {
  queue_ = {key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_D, true)};
  sim_.step(1);
  eng::Input& in = sim_.engine().input();
  EXPECT_TRUE(in.buttonDown("Jump"));
  EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 1);
  sim_.step(1);
  EXPECT_FALSE(in.buttonDown("Jump"));
  EXPECT_TRUE(in.button("Jump"));
  queue_ = {key(SDL_SCANCODE_SPACE, false), key(SDL_SCANCODE_A, true)};
  sim_.step(1);
  EXPECT_TRUE(in.buttonUp("Jump"));
  EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 0);  // both held: they cancel
  // No step follows, so the release has to show in the input at once, without waiting for the
  // pump.
  keys_.releaseAll();
  EXPECT_FLOAT_EQ(in.axisRaw("Horizontal"), 0);
  EXPECT_FALSE(in.button("Jump"));
}

TEST_F(DesktopInput, AClickOnTheHudButtonReachesTheUi) {
  auto* ui = sim_.engine().module<eng::UiModule>();
  ASSERT_NE(ui, nullptr);
  // The sandbox's "Pause" button: 180 x 56, 24 px in from the bottom-right corner of 1280 x 720.
  queue_ = {mouse(true, 1166, 668)};
  // The point is the button's centre: x runs from 1076 to 1256 and y from 640 to 696. Press and
  // release go into separate frames.
  sim_.step(1);
  queue_ = {mouse(false, 1166, 668)};
  sim_.step(1);
  EXPECT_EQ(ui->clickCount(), 1u);
  ASSERT_NE(ui->lastClicked(), nullptr);
  EXPECT_EQ(ui->lastClicked()->name(), "Pause");
}

}  // namespace
