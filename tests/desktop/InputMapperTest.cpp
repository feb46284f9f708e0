/*
 * Feeds hand-built SDL events to an eng::InputMapper and checks what the eng::Input behind it then
 * reports: axes, buttons, pointer, touches and the device last used. Small helpers build the
 * events, and FakePort opens and closes controllers without hardware. The two large tables give
 * each row its own Input and mapper, so a key held in one row can't reach the next; the other
 * fixture tests share one mapper across their steps. The wheel and mouse-movement tests begin each
 * frame on Input first, then on the mapper, and only then send that frame's events.
 */
#include "engine/desktop/InputMapper.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "tests/support/TestKinds.h"

namespace {

// Events as SDL would deliver them; no window or SDL_Init needed.
SDL_Event key(SDL_Scancode sc, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  // SDL marks the key-downs it generates while a key stays held with a non-zero repeat; passing
  // true imitates one of those.
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
// The default position serves rows that check only buttons. A which of SDL_TOUCH_MOUSEID makes the
// event look like one SDL derived from a finger, which the mapper has to ignore because the finger
// event itself arrives too.
SDL_Event mouseButton(Uint8 button, bool down, int x = 10, int y = 20, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}
SDL_Event mouseMove(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}
// Adds the relative movement that drives the "Mouse X" and "Mouse Y" axes, while x and y alone
// drive the pointer. SDL's y grows downwards, so a negative dy is a movement up and must read as
// positive.
SDL_Event mouseDrag(int x, int y, int dx, int dy, Uint32 which = 0) {
  SDL_Event e = mouseMove(x, y, which);
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}
// With a flipped direction SDL reports the notches with the opposite sign, so wheel(1, true) has
// to read like a notch down, -0.1.
SDL_Event wheel(int y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}
// The default id is the instance FakePort returns for device index 0, the pad that SetUp plugs in.
// The value's range is lopsided, -32768 to 32767, so both ends are tested.
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value, SDL_JoystickID id = 7) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = id;
  e.caxis.axis = Uint8(axis);
  e.caxis.value = value;
  return e;
}
SDL_Event padButton(SDL_GameControllerButton b, bool down, SDL_JoystickID id = 7) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = id;
  e.cbutton.button = Uint8(b);
  return e;
}
// SDL gives which two meanings: a device index when a pad is added, an instance id when it is
// removed. With FakePort, padDevice(true, 1) and padDevice(false, 8) therefore speak of the same
// pad.
SDL_Event padDevice(bool added, Sint32 which) {
  SDL_Event e{};
  e.type = added ? SDL_CONTROLLERDEVICEADDED : SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = which;
  return e;
}
// Finger positions are fractions of the window, not pixels: (0.5, 0.25) on 800 x 600 is (400,
// 150). The event type is a parameter because down, motion and up are filled in alike.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
// The two data fields carry the new width and height for a size change; a focus loss leaves them
// at 0.
SDL_Event window(Uint8 event, int w = 0, int h = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

// Device index i opens as instance 7 + i; index 9 has no mapping.
struct FakePort : eng::ControllerPort {
  // Borrowed from the test, so it has to outlive the port. close() dereferences it unchecked, so
  // null suits only tests that plug in no pad.
  std::vector<int>* closed;
  explicit FakePort(std::vector<int>* c) : closed(c) {}
  // A refusal is -1 with the reason in why, which the mapper is expected to put in its log line.
  int open(int index, std::string& why) override {
    if (index == 9) {
      why = "no mapping";
      return -1;
    }
    return 7 + index;
  }
  // Keeps the ids in call order, repeats included, so a test can tell that a pad was closed
  // exactly once.
  void close(int id) override { closed->push_back(id); }
};

// Each test starts with an 800 x 600 window and one open pad, instance 7, at rest. Since SetUp
// sends its event through handle(), the pad takes the same path as one plugged in later.
class InputMapperTest : public ::testing::Test {
 protected:
  // The order of the members matters: the mapper is built from input and from the address of
  // closed, so both come before it, and being last it is destroyed while they still exist.
  eng::Input input;
  std::vector<int> closed;
  eng::InputMapper mapper{input, eng::Bindings::defaults(), std::make_unique<FakePort>(&closed)};

  void SetUp() override {
    mapper.setWindowSize(800, 600);
    mapper.handle(padDevice(true, 0));  // instance 7
  }
  // Begins no frame, so the whole list counts as the events of one frame, handled in order.
  void play(const std::vector<SDL_Event>& events) {
    for (const auto& e : events) mapper.handle(e);
  }
};

// One reading to check after a row's events. For Button and PointerHeld a non-zero value means
// held; the pointer kinds need no name. AxisRaw is the plain value, Axis the one with the stick's
// dead zone applied.
struct Expect {
  enum Kind { AxisRaw, Axis, Button, PointerHeld, PointerX, PointerY } kind;
  std::string name;
  float value;
};
// The expectations are checked once, after the last event, so a row pins the final state and not
// the steps on the way to it.
struct MapCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<Expect> expect;
};

// Holds are tracked per control, not per button or axis, which the rows with several controls
// show: A and D together read 0, and letting D go brings back -1; Space released while pad a is
// down leaves Jump held. No frame begins within a row, so wheel notches and mouse movements add
// up: notches of 1 and 2 at 0.1 each read 0.3.
TEST_F(InputMapperTest, EventsMapToAxesAndButtons) {
  using E = Expect;
  // Mouse movement counts 0.02 a pixel: 10 right reads 0.2, 10 right then 20 left reads -0.2, 30
  // down reads -0.6, and 200 right would be 4 but is clamped to 1. Stick values are fractions of
  // full deflection, with Vertical negated because SDL's stick y also grows downwards. A stick at
  // 3277 is 0.1 raw yet 0 through Axis, while a mouse movement of 0.1 passes through Axis
  // unchanged, so the dead zone belongs to the stick and not to the axis.
  const MapCase cases[] = {
      {"D is right", {key(SDL_SCANCODE_D, true)}, {{E::AxisRaw, "Horizontal", 1}}},
      {"left arrow is left", {key(SDL_SCANCODE_LEFT, true)}, {{E::AxisRaw, "Horizontal", -1}}},
      {"W is forwards", {key(SDL_SCANCODE_W, true)}, {{E::AxisRaw, "Vertical", 1}, {E::AxisRaw, "Horizontal", 0}}},
      {"S is backwards", {key(SDL_SCANCODE_S, true)}, {{E::AxisRaw, "Vertical", -1}}},
      {"both directions cancel", {key(SDL_SCANCODE_A, true), key(SDL_SCANCODE_D, true)}, {{E::AxisRaw, "Horizontal", 0}}},
      {"letting one go restores the other",
       {key(SDL_SCANCODE_A, true), key(SDL_SCANCODE_D, true), key(SDL_SCANCODE_D, false)},
       {{E::AxisRaw, "Horizontal", -1}}},
      {"two keys one way: releasing one keeps it",
       {key(SDL_SCANCODE_D, true), key(SDL_SCANCODE_RIGHT, true), key(SDL_SCANCODE_D, false)},
       {{E::AxisRaw, "Horizontal", 1}}},
      {"Space holds Jump", {key(SDL_SCANCODE_SPACE, true)}, {{E::Button, "Jump", 1}, {E::Button, "Fire1", 0}}},
      {"Space up lets Jump go", {key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_SPACE, false)}, {{E::Button, "Jump", 0}}},
      {"a lone repeat is no press", {key(SDL_SCANCODE_SPACE, true, true)}, {{E::Button, "Jump", 0}}},
      {"Esc is pause and back", {key(SDL_SCANCODE_ESCAPE, true)}, {{E::Button, "Pause", 1}, {E::Button, "Cancel", 1}}},
      {"an unbound key does nothing", {key(SDL_SCANCODE_F7, true)},
       {{E::AxisRaw, "Horizontal", 0}, {E::Button, "Jump", 0}, {E::Button, "Pause", 0}}},
      {"left click is Fire1 and the pointer", {mouseButton(SDL_BUTTON_LEFT, true, 30, 40)},
       {{E::Button, "Fire1", 1}, {E::PointerHeld, "", 1}, {E::PointerX, "", 30}, {E::PointerY, "", 40}}},
      {"right click is Fire2, not the pointer", {mouseButton(SDL_BUTTON_RIGHT, true)},
       {{E::Button, "Fire2", 1}, {E::PointerHeld, "", 0}}},
      {"mouse motion moves the pointer", {mouseMove(300, 200)}, {{E::PointerX, "", 300}, {E::PointerY, "", 200}}},
      {"touch-made mouse events are ignored", {mouseButton(SDL_BUTTON_LEFT, true, 5, 5, SDL_TOUCH_MOUSEID)},
       {{E::Button, "Fire1", 0}, {E::PointerHeld, "", 0}}},
      {"wheel notch up", {wheel(1)}, {{E::AxisRaw, "Mouse ScrollWheel", 0.1f}}},
      {"wheel notches in a frame add", {wheel(1), wheel(2)}, {{E::AxisRaw, "Mouse ScrollWheel", 0.3f}}},
      {"flipped wheel", {wheel(1, true)}, {{E::AxisRaw, "Mouse ScrollWheel", -0.1f}}},
      {"mouse movement: right and up are positive", {mouseDrag(310, 195, 10, -5)},
       {{E::AxisRaw, "Mouse X", 0.2f}, {E::AxisRaw, "Mouse Y", 0.1f}, {E::PointerX, "", 310}}},
      {"movements in a frame add", {mouseDrag(310, 200, 10, 0), mouseDrag(290, 230, -20, 30)},
       {{E::AxisRaw, "Mouse X", -0.2f}, {E::AxisRaw, "Mouse Y", -0.6f}}},
      {"a long flick is clamped to full", {mouseDrag(500, 200, 200, 0)}, {{E::AxisRaw, "Mouse X", 1}}},
      {"a finger's movement is not the mouse's", {mouseDrag(310, 200, 10, 10, SDL_TOUCH_MOUSEID)},
       {{E::AxisRaw, "Mouse X", 0}, {E::AxisRaw, "Mouse Y", 0}}},
      {"stick full right", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767)}, {{E::AxisRaw, "Horizontal", 1}, {E::Axis, "Horizontal", 1}}},
      {"stick full left", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768)}, {{E::AxisRaw, "Horizontal", -1}}},
      {"stick up is forwards", {padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768)}, {{E::AxisRaw, "Vertical", 1}}},
      {"stick half down", {padAxis(SDL_CONTROLLER_AXIS_LEFTY, 16384)}, {{E::AxisRaw, "Vertical", -0.5f}}},
      // Only the hardware stick keeps a dead zone for its drift; keys reach the game exactly.
      {"a drifting stick reads as rest", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3277)}, {{E::AxisRaw, "Horizontal", 0.1f}, {E::Axis, "Horizontal", 0}}},
      {"a key is exact", {key(SDL_SCANCODE_W, true)}, {{E::Axis, "Vertical", 1}}},
      {"half a mouse move is not drift", {mouseDrag(310, 200, 5, 0)}, {{E::Axis, "Mouse X", 0.1f}}},
      {"stick drift is inside the dead zone", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000)},
       {{E::Axis, "Horizontal", 0}, {E::AxisRaw, "Horizontal", 3000.0f / 32767.0f}}},
      {"right stick is unbound", {padAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767)}, {{E::AxisRaw, "Horizontal", 0}}},
      {"stick at rest does not cancel a held key",
       {key(SDL_SCANCODE_D, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0)}, {{E::AxisRaw, "Horizontal", 1}}},
      {"pad a is Jump and Submit", {padButton(SDL_CONTROLLER_BUTTON_A, true)},
       {{E::Button, "Jump", 1}, {E::Button, "Submit", 1}}},
      {"pad x is Fire1", {padButton(SDL_CONTROLLER_BUTTON_X, true)}, {{E::Button, "Fire1", 1}}},
      {"Start is pause", {padButton(SDL_CONTROLLER_BUTTON_START, true)}, {{E::Button, "Pause", 1}, {E::Button, "Cancel", 0}}},
      {"Jump stays held while another control holds it",
       {key(SDL_SCANCODE_SPACE, true), padButton(SDL_CONTROLLER_BUTTON_A, true), key(SDL_SCANCODE_SPACE, false)},
       {{E::Button, "Jump", 1}}},
      {"first finger is the pointer, in window pixels", {finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f)},
       {{E::PointerHeld, "", 1}, {E::PointerX, "", 400}, {E::PointerY, "", 150}}},
      {"a second finger does not move it",
       {finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f), finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f)},
       {{E::PointerX, "", 400}, {E::PointerY, "", 150}}},
      {"the first finger drags it", {finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), finger(SDL_FINGERMOTION, 1, 1.0f, 1.0f)},
       {{E::PointerHeld, "", 1}, {E::PointerX, "", 800}, {E::PointerY, "", 600}}},
      {"lifting the first finger releases it",
       {finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f), finger(SDL_FINGERUP, 2, 0, 0), finger(SDL_FINGERUP, 1, 0.5f, 0.5f)},
       {{E::PointerHeld, "", 0}, {E::PointerY, "", 300}}},
      {"touch uses the resized window",
       {window(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 500), finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)},
       {{E::PointerX, "", 500}, {E::PointerY, "", 250}}},
      {"focus loss releases keys, buttons and stick",
       {key(SDL_SCANCODE_D, true), key(SDL_SCANCODE_SPACE, true), padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768),
        mouseButton(SDL_BUTTON_LEFT, true), window(SDL_WINDOWEVENT_FOCUS_LOST)},
       {{E::AxisRaw, "Horizontal", 0}, {E::AxisRaw, "Vertical", 0}, {E::Button, "Jump", 0}, {E::Button, "Fire1", 0},
        {E::PointerHeld, "", 0}}},
      {"unplugging the pad releases what it held",
       {padButton(SDL_CONTROLLER_BUTTON_A, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767), padDevice(false, 7)},
       {{E::Button, "Jump", 0}, {E::AxisRaw, "Horizontal", 0}}},
  };
  for (const auto& c : cases) {
    // A fresh Input and mapper for each row; keys left held by one row would otherwise add to the
    // axes of the next.
    eng::Input fresh;
    std::vector<int> closedHere;
    // The port keeps the address of closedHere, so the vector is declared before the mapper.
    eng::InputMapper m(fresh, eng::Bindings::defaults(), std::make_unique<FakePort>(&closedHere));
    m.setWindowSize(800, 600);
    // Opens instance 7, the id the pad helpers use by default and the one the unplugging row
    // removes.
    m.handle(padDevice(true, 0));
    for (const auto& e : c.events) m.handle(e);
    for (const auto& x : c.expect) {
      switch (x.kind) {
        // The tolerance takes up rounding: 16384 of 32767 is 0.500015, not quite the 0.5 in the
        // table, and sums of 0.1 or 0.02 are not exact in a float.
        case E::AxisRaw: EXPECT_NEAR(fresh.axisRaw(x.name), x.value, 1e-4f) << c.name << ": " << x.name; break;
        case E::Axis: EXPECT_NEAR(fresh.axis(x.name), x.value, 1e-4f) << c.name << ": " << x.name; break;
        // Button state is yes or no, so the table's 1 or 0 is turned into a bool before comparing.
        case E::Button: EXPECT_EQ(fresh.button(x.name), x.value != 0) << c.name << ": " << x.name; break;
        case E::PointerHeld: EXPECT_EQ(fresh.pointerHeld(), x.value != 0) << c.name; break;
        case E::PointerX: EXPECT_FLOAT_EQ(fresh.pointerPosition().x, x.value) << c.name; break;
        case E::PointerY: EXPECT_FLOAT_EQ(fresh.pointerPosition().y, x.value) << c.name; break;
      }
    }
  }
}

// Touches are listed in the order the fingers landed, and a lifted finger stays listed with held
// false at its last position. The pointer belongs to whichever took it first, mouse or finger, and
// the other can't move or release it until then. A second finger does not inherit the pointer when
// the first one lifts.
TEST_F(InputMapperTest, EveryFingerIsATouchAndTheFirstIsThePointer) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    // Compared index by index, so the order of the fingers is part of the expectation.
    std::vector<eng::Touch> touches;  // id, position, held; edges are not compared
    bool pointerHeld;
    glm::vec2 pointer;
  };
  const SDL_Event one = finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f);  // (400, 150) on 800 x 600
  const SDL_Event two = finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);   // (80, 60)
  // Lifting also carries a position: finger 1 goes up at (0.5, 0.5), so both its touch and the
  // pointer end at (400, 300). Focus loss brings no position, so each finger stays where it was
  // and only held changes. The last row sends a full click as well as a move, to show that the
  // mouse's release doesn't let go of a finger's pointer.
  const Case cases[] = {
      {"two fingers, two touches", {one, two}, {{1, {400, 150}, true}, {2, {80, 60}, true}}, true, {400, 150}},
      {"the second finger moves on its own", {one, two, finger(SDL_FINGERMOTION, 2, 0.2f, 0.3f)},
       {{1, {400, 150}, true}, {2, {160, 180}, true}}, true, {400, 150}},
      {"lifting the first lets the pointer go, not the second finger",
       {one, two, finger(SDL_FINGERUP, 1, 0.5f, 0.5f)}, {{1, {400, 300}, false}, {2, {80, 60}, true}}, false, {400, 300}},
      {"a finger never seen down is ignored",
       {finger(SDL_FINGERMOTION, 3, 0.5f, 0.5f), finger(SDL_FINGERUP, 3, 0.5f, 0.5f)}, {}, false, {0, 0}},
      {"focus loss lifts every finger", {one, two, window(SDL_WINDOWEVENT_FOCUS_LOST)},
       {{1, {400, 150}, false}, {2, {80, 60}, false}}, false, {400, 150}},
      {"while the mouse holds the pointer a finger is only a touch", {mouseButton(SDL_BUTTON_LEFT, true, 30, 40), one},
       {{1, {400, 150}, true}}, true, {30, 40}},
      {"while a finger is the pointer the mouse leaves it alone",
       {one, mouseMove(30, 40), mouseButton(SDL_BUTTON_LEFT, true, 30, 40), mouseButton(SDL_BUTTON_LEFT, false, 30, 40)},
       {{1, {400, 150}, true}}, true, {400, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Input fresh;
    // A null list is enough here, since no row plugs in a pad and close() has nothing to record.
    eng::InputMapper m(fresh, eng::Bindings::defaults(), std::make_unique<FakePort>(nullptr));
    m.setWindowSize(800, 600);
    for (const auto& e : c.events) m.handle(e);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(fresh.touches().size(), c.touches.size());
    for (size_t i = 0; i < c.touches.size(); ++i) {
      EXPECT_EQ(fresh.touches()[i].id, c.touches[i].id);
      EXPECT_EQ(fresh.touches()[i].position, c.touches[i].position);
      EXPECT_EQ(fresh.touches()[i].held, c.touches[i].held);
    }
    EXPECT_EQ(fresh.pointerHeld(), c.pointerHeld);
    EXPECT_EQ(fresh.pointerPosition(), c.pointer);
  }
}

TEST_F(InputMapperTest, PointScaleAppliesToMouseAndTouch) {
  mapper.setPointScale(2.0f);
  play({mouseMove(30, 40)});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(60, 80));
  EXPECT_EQ(mapper.mousePosition(), glm::vec2(60, 80));
  play({finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(800, 600));
  mapper.setPointScale(0.0f);  // ignored
  // A quarter of 800 x 600 at the kept scale of 2 is (400, 300); had the 0 been taken over, the
  // pointer would be at (0, 0).
  play({finger(SDL_FINGERMOTION, 1, 0.25f, 0.25f)});
  EXPECT_EQ(input.pointerPosition(), glm::vec2(400, 300));
}

// SDL sends no event when a wheel stops, so the axis has to return to 0 at the start of a frame
// instead of waiting for a release as a key does.
TEST_F(InputMapperTest, WheelLastsOneFrame) {
  input.beginFrame(1, 0.0);
  mapper.beginFrame();
  mapper.handle(wheel(-1));
  EXPECT_NEAR(input.axisRaw("Mouse ScrollWheel"), -0.1f, 1e-6f);
  input.beginFrame(2, 0.0);
  mapper.beginFrame();
  EXPECT_EQ(input.axisRaw("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputMapperTest, MouseMovementLastsOneFrameAndScales) {
  mapper.setPointScale(2.0f);
  input.beginFrame(1, 0.0);
  mapper.beginFrame();
  play({mouseDrag(10, 10, 5, 0)});
  // At 0.02 a pixel, 5 pixels at scale 2 read 0.2. The point scale applies to movement as well as
  // to position.
  EXPECT_NEAR(input.axisRaw("Mouse X"), 5 * 2 * eng::InputMapper::kMouseStep, 1e-6f);
  input.beginFrame(2, 0.0);
  mapper.beginFrame();
  EXPECT_EQ(input.axisRaw("Mouse X"), 0.0f) << "a mouse that stopped reads 0 the next frame";
  // Both events fall in the same frame, so the focus loss has to drop movement already gathered,
  // not just wait for the next frame to clear it.
  play({mouseDrag(10, 12, 0, 2), window(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_EQ(input.axisRaw("Mouse Y"), 0.0f) << "focus loss lets go of it too";
}

// buttonDown is true only in the frame of the press, while button lasts as long as the hold. If a
// repeat counted as a new press, holding Space would jump again and again.
TEST_F(InputMapperTest, KeyPressGivesOneEdge) {
  input.beginFrame(1, 0.0);
  play({key(SDL_SCANCODE_SPACE, true)});
  EXPECT_TRUE(input.buttonDown("Jump"));
  input.beginFrame(2, 0.0);
  play({key(SDL_SCANCODE_SPACE, true, true)});  // auto-repeat while held
  EXPECT_FALSE(input.buttonDown("Jump"));
  EXPECT_TRUE(input.button("Jump"));
}

// The controller list holds instance ids, in the order the pads were opened: index 0 gives 7 and
// index 1 gives 8.
TEST_F(InputMapperTest, HotPlugOpensAndClosesThroughThePort) {
  EXPECT_EQ(mapper.controllers(), std::vector<int>{7});
  play({padDevice(true, 1)});
  EXPECT_EQ(mapper.controllers(), (std::vector<int>{7, 8}));
  // One pad at rest does not cancel the other held over.
  play({padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767, 8), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0, 7)});
  EXPECT_EQ(input.axisRaw("Horizontal"), 1.0f);
  // Removal names instance 8, not index 1. The pad went away with its stick pushed right, so its
  // share of Horizontal must go too, or the player would keep running.
  play({padDevice(false, 8)});
  EXPECT_EQ(mapper.controllers(), std::vector<int>{7});
  EXPECT_EQ(closed, std::vector<int>{8});
  EXPECT_EQ(input.axisRaw("Horizontal"), 0.0f);
  play({padDevice(false, 8)});  // a second removal is harmless
  // Still a single entry: an id the mapper no longer knows doesn't reach the port's close().
  EXPECT_EQ(closed, std::vector<int>{8});
}

TEST_F(InputMapperTest, AControllerThatWillNotOpenIsLoggedAndSkipped) {
  test::LogCapture log;
  // FakePort refuses index 9, so the mapper gets -1 and a reason. The pad already open has to stay
  // in the list.
  play({padDevice(true, 9)});
  EXPECT_EQ(mapper.controllers(), std::vector<int>{7});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("no mapping"), std::string::npos);
}

// A rebind while controls are down must let them go, because their key-up events may no longer
// lead to the same button or axis.
TEST_F(InputMapperTest, RebindingReleasesHeldAndUsesTheNewTable) {
  play({key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_D, true)});
  eng::Bindings b = eng::Bindings::defaults();
  // Replaces only the key list; Jump keeps its default mouse and pad controls.
  b.buttons["Jump"].keys = {"J"};
  b.axes["Horizontal"].positive = {"L"};
  mapper.setBindings(b);
  EXPECT_FALSE(input.button("Jump"));
  EXPECT_EQ(input.axisRaw("Horizontal"), 0.0f);
  // Space was still down at the rebind, so its key-up arrives under the new table. Neither that
  // nor fresh presses of the former keys may reach Jump or Horizontal.
  play({key(SDL_SCANCODE_SPACE, false), key(SDL_SCANCODE_SPACE, true), key(SDL_SCANCODE_D, true)});
  EXPECT_FALSE(input.button("Jump"));
  EXPECT_EQ(input.axisRaw("Horizontal"), 0.0f);
  play({key(SDL_SCANCODE_J, true), key(SDL_SCANCODE_L, true)});
  EXPECT_TRUE(input.button("Jump"));
  EXPECT_EQ(input.axisRaw("Horizontal"), 1.0f);
}

// A bad name costs only itself: the good names beside it in the same binding go on working.
TEST(InputMapper, UnknownNamesInATableAreLoggedAndIgnored) {
  eng::Input input;
  eng::Bindings b;
  // One unknown name in each of the key, mouse and pad lists, with Space as the good one.
  b.buttons["Jump"] = {{"Space", "Nope"}, {"thumb"}, {"zz"}};
  // The first key list is the negative direction and the second the positive, so E reads +1 below.
  // The unknown pad axis is the fourth bad name and makes the fourth log line.
  b.axes["Turn"] = {{"Q"}, {"E"}, "wheelx", false};
  // Capturing starts before the mapper is built, since the names are looked up, and complained
  // about, in its constructor.
  test::LogCapture log;
  eng::InputMapper m(input, b, std::make_unique<FakePort>(nullptr));
  EXPECT_EQ(log.lines().size(), 4u) << log.joined();
  m.handle(key(SDL_SCANCODE_SPACE, true));
  m.handle(key(SDL_SCANCODE_E, true));
  EXPECT_TRUE(input.button("Jump"));
  EXPECT_EQ(input.axisRaw("Turn"), 1.0f);
}

// The return value tells three cases apart: 0 when the variable is unset, -1 when the file can't
// be read, otherwise the number of mappings added.
TEST(InputMapper, ControllerMappingsFileFromTheEnvironment) {
  test::TempDir dir;
  // Cleared first so that a value set in the developer's own shell can't change the result.
  unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
  EXPECT_EQ(eng::InputMapper::addMappingsFromEnvironment(), 0);

  const std::string missing = (dir.path() / "none.txt").string();
  setenv("SDL_GAMECONTROLLERCONFIG_FILE", missing.c_str(), 1);
  {
    test::LogCapture log;
    EXPECT_EQ(eng::InputMapper::addMappingsFromEnvironment(), -1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("none.txt"), std::string::npos);
  }
  // A single line in SDL's controller mapping format, hence the count of 1 below.
  dir.write("pads.txt",
            "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3,start:b7,leftx:a0,lefty:a1,platform:Linux,\n");
  const std::string good = (dir.path() / "pads.txt").string();
  setenv("SDL_GAMECONTROLLERCONFIG_FILE", good.c_str(), 1);
  EXPECT_EQ(eng::InputMapper::addMappingsFromEnvironment(), 1);
  // The environment is shared by the whole process, so later tests must not find the path of a
  // deleted folder.
  unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
}

}  // namespace

namespace {

// On-screen controls show the key or pad button of the device last used: the mapper tells
// Input which it was and what each button's bindings read as.
TEST_F(InputMapperTest, TheLastDeviceAndEachButtonsKeysAreKnown) {
  using eng::InputDevice;
  // SetUp has already plugged in a pad, so this also shows that connecting a device doesn't count
  // as using it.
  EXPECT_EQ(input.lastDevice(), InputDevice::none);
  EXPECT_EQ(input.buttonHint("Jump", InputDevice::keyboard), "Space");
  EXPECT_EQ(input.buttonHint("Jump", InputDevice::gamepad), "A");
  EXPECT_EQ(input.buttonHint("Fire3", InputDevice::keyboard), "Shift") << "\"Left Shift\", short";
  // An unknown button gives an empty hint instead of a failure, so a caller can ask about any
  // name.
  EXPECT_EQ(input.buttonHint("Nothing", InputDevice::keyboard), "");
  struct Case {
    const char* what;
    SDL_Event e;
    InputDevice device;
  };
  // The rows run in order on one mapper, and the last depends on the one before it: a stick at
  // 3000, about 0.09, must leave the keyboard as the last device, while 30000, about 0.92, counts
  // as use.
  const Case cases[] = {
      {"a key", key(SDL_SCANCODE_J, true), InputDevice::keyboard},
      {"a pad button", padButton(SDL_CONTROLLER_BUTTON_A, true), InputDevice::gamepad},
      {"a finger", finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), InputDevice::touch},
      {"a stick pushed", padAxis(SDL_CONTROLLER_AXIS_LEFTX, 30000), InputDevice::gamepad},
      {"a key again", key(SDL_SCANCODE_W, true), InputDevice::keyboard},
      {"a drifting stick changes nothing", padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000), InputDevice::keyboard},
  };
  for (const Case& c : cases) {
    mapper.handle(c.e);
    EXPECT_EQ(input.lastDevice(), c.device) << c.what;
  }
}

}  // namespace
