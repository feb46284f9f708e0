// The radar: a dot per animal in range, coloured by danger, placed so that the player's
// forward is up whatever its heading; only as many animals as there are dots.
#include <string>

#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "game/ui/Radar.h"
#include "game/wildlife/NPCBehaviour.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Places animals around the player, steps once and reads back the colour and position of the
// radar's dots. RadarScene parks the four animals far out of range first, so a test sees only
// those it moves. Colours and local positions are read straight from the dots, while the heading
// test measures on the screen. Changes to an animal or the player need a step before the dots
// follow.
const std::filesystem::path kRadarData = std::filesystem::path(__FILE__).parent_path() / "data";

struct RadarScene : f1::SceneRun {
  Radar* radar = nullptr;
  RadarScene() : SceneRun(kRadarData, "f1_radar") {
    if (!ok) return;
    radar = get<Radar>("Canvas/Scope");
    // 1000 units is well past the 70 unit range, so an animal that a test leaves alone has a
    // hidden dot.
    for (const char* n : {"A", "B", "C", "D"}) animal(n)->gameObject()->transform().setPosition({0, 0, 1000});
    step(1);  // the scene's animals are listed 0.02 s after the radar wakes
  }
  NPCBehaviour* animal(const std::string& name) { return get<NPCBehaviour>(name); }
  // Takes a dot index from 0, while the scene's names count from 1: colour(0) reads "Dot (1)".
  eng::Color colour(int dot) { return get<eng::Image>("Canvas/Scope/Dot (" + std::to_string(dot + 1) + ")")->color; }
  // Where a dot shows, in canvas units from the radar's centre (+y up), as the screen has it.
  eng::vec2 shownAt(int dot) {
    // Compares the centres of the two screen boxes, so any rotation applied above the dot is
    // included. Screen y grows downwards, hence the swapped subtraction for y.
    const eng::ScreenRect d = get<eng::UiRect>("Canvas/Scope/Dot (" + std::to_string(dot + 1) + ")")->screenRect();
    const eng::ScreenRect r = get<eng::UiRect>("Canvas/Scope")->screenRect();
    const eng::vec2 dc(d.x + d.w / 2, d.y + d.h / 2), rc(r.x + r.w / 2, r.y + r.h / 2);
    return {dc.x - rc.x, rc.y - dc.y};  // screen pixels, one per unit on a 1280 x 720 canvas
  }
};

TEST(Radar, DotsByDangerWithinRange) {
  struct Case {
    const char* what;
    eng::vec3 at;  // from the player, facing +z
    int damage;
    bool agressive;
    eng::Color want;
  };
  // A hidden dot is white with alpha 0. Range is the full 3D distance with 70 still inside: 60
  // across and 40 up is about 72.1, so it is hidden though 60 alone would show. Zero damage is
  // decided before aggression, so a harmless animal stays green either way.
  const Case cases[] = {
      {"70 units off shows", {0, 0, 70}, 5, false, Radar::kNeutral},
      {"71 units off is hidden", {0, 0, 71}, 5, false, eng::Color{1, 1, 1, 0}},
      {"height counts: 60 across and 40 up is out of range", {60, 40, 0}, 5, false, eng::Color{1, 1, 1, 0}},
      {"harmless is green", {10, 0, 0}, 0, false, Radar::kHarmless},
      {"no damage is green even when aggressive", {10, 0, 0}, 0, true, Radar::kHarmless},
      {"aggressive is red", {-20, 0, 5}, 8, true, Radar::kAggressive},
      {"can hurt but does not attack is yellow", {0, 0, -30}, 8, false, Radar::kNeutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RadarScene s;
    ASSERT_TRUE(s.ok) << s.error;
    NPCBehaviour* a = s.animal("A");
    a->damage = c.damage;
    a->agressive = c.agressive;
    a->gameObject()->transform().setPosition(c.at);
    s.step(1);
    EXPECT_EQ(s.colour(0), c.want);
    // World x and z become the dot's x and y and height is dropped, so an animal at (60, 40, 0)
    // has its dot at (60, 0, 0).
    EXPECT_EQ(s.find("Canvas/Scope/Dot (1)")->transform().localPosition(), eng::vec3(c.at.x, c.at.z, 0))
        << "placed even when hidden";
    EXPECT_EQ(s.colour(1), (eng::Color{1, 1, 1, 0})) << "far animals hide their dots";
  }
}

TEST(Radar, TheAnimalAheadShowsAboveTheCentreWhateverTheHeading) {
  for (float yaw : {0.f, 90.f, 37.f, -140.f}) {
    SCOPED_TRACE(yaw);
    RadarScene s;
    ASSERT_TRUE(s.ok) << s.error;
    eng::Transform& player = s.find("Player")->transform();
    // Standing away from the origin makes the test fail if the dots were placed by world position
    // rather than by the offset from the player.
    player.setPosition({5, 0, -3});
    player.setEulerAngles({0, yaw, 0});
    s.animal("A")->gameObject()->transform().setPosition(player.position() + player.forward() * 10.f);
    s.animal("B")->gameObject()->transform().setPosition(player.position() + player.right() * 10.f);
    s.step(1);
    const eng::vec2 ahead = s.shownAt(0), right = s.shownAt(1);
    EXPECT_NEAR(ahead.x, 0, 0.01f);
    // 10 world units come out as 10 canvas units, so the radar draws at a scale of one to one.
    EXPECT_NEAR(ahead.y, 10, 0.01f) << "forward is up";
    EXPECT_NEAR(right.x, 10, 0.01f) << "and right is right";
    EXPECT_NEAR(right.y, 0, 0.01f);
  }
}

TEST(Radar, OnlyAsManyAnimalsAsDotsAreDrawn) {
  RadarScene s;
  ASSERT_TRUE(s.ok) << s.error;
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    s.animal(names[i])->damage = 0;
    // The animals stand at x 1, 2, 3 and 4, so a dot's position tells whose it is. If D had taken
    // over the last dot, that dot would be at 4 instead of 3.
    s.animal(names[i])->gameObject()->transform().setPosition({float(i + 1), 0, 0});
  }
  s.step(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.colour(i), Radar::kHarmless);
  EXPECT_EQ(s.find("Canvas/Scope/Dot (3)")->transform().localPosition(), eng::vec3(3, 0, 0)) << "D has no dot";
}

}  // namespace
