// The project's layer table: the collision matrix from content/layers.json and layer masks
// in scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Layers.h"
#include "tests/physics/PhysicsLab.h"

// Entries of the ignore list are handled one by one, so a bad one is reported and skipped without
// losing the others.
TEST(Layers, CollisionMatrixFromIgnoredPairs) {
  test::TempDir dir;
  // The star stands for every layer, UI itself included, so UI meets nothing. The last three
  // entries are bad on purpose: an unknown name, a list of one, and a number.
  dir.write("layers.json", R"({ "layers": ["Default", "Ground", "Player", "UI", "Zone"],
    "collision": { "ignore": [["Player", "Zone"], ["UI", "*"], ["Nope", "Ground"], ["Ground"], 7] } })");
  eng::Layers layers;
  std::string error;
  test::LogCapture log;
  ASSERT_TRUE(layers.load(dir.path() / "layers.json", error)) << error;
  struct Case {
    const char* a;
    const char* b;
    bool collide;
  };
  // Player and Zone are asked both ways round because a pair listed once must hold in both orders.
  const Case cases[] = {
      {"Player", "Ground", true}, {"Player", "Zone", false}, {"Zone", "Player", false}, {"Player", "Player", true},
      {"UI", "Default", false},   {"UI", "UI", false},       {"Ground", "Ground", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layers.collides(layers.layer(c.a), layers.layer(c.b)), c.collide) << c.a << " / " << c.b;
  }
  // The mask must agree with collides: the bits of Zone (4) and UI (3) are both clear for Player.
  EXPECT_EQ(layers.collisionMask(layers.layer("Player")) & layers.mask({"Zone", "UI"}), 0u);
  // Three bad entries, one line each; the good ones still apply.
  ASSERT_EQ(log.lines().size(), 3u) << log.joined();
  // The index in the message counts from 0 over the whole list, good entries included.
  EXPECT_NE(log.lines()[0].find("collision.ignore[2]: unknown layer \"Nope\""), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[1].find("collision.ignore[3] is not a pair"), std::string::npos) << log.lines()[1];
}

TEST(Layers, MaskFieldsReadNamesNumbersAndWholes) {
  test::PhysicsLab lab;  // Default, Ground, Body, Ghost, Zone
  struct Case {
    const char* json;
    uint32_t bits;
    const char* error;  // part of the message, or null
  };
  // A layer's bit is its place in the table: Ground is 1 and Zone is 4, so the pair reads as 2 +
  // 16 = 18. A plain number is taken as the bits themselves, and 4294967296 is one more than 32
  // bits can hold.
  const Case cases[] = {
      {R"("Ground")", 1u << 1, nullptr},
      {R"(["Ground", "Zone"])", (1u << 1) | (1u << 4), nullptr},
      {R"("Everything")", 0xffffffffu, nullptr},
      {R"("Nothing")", 0, nullptr},
      {"-1", 0xffffffffu, nullptr},
      {"6", 6, nullptr},
      {R"("Lava")", 0, "unknown layer \"Lava\""},
      {R"(["Ground", 3])", 0, "expected layer name"},
      {"4294967296", 0, "out of range"},
      {"true", 0, "expected layer mask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    eng::LayerMask m;
    eng::ReadContext ctx;
    try {
      eng::TypeOf<eng::LayerMask>::get()->read(&m, eng::Json::parse(c.json), ctx);
      // Reached only when the read did not throw, so a case that expects an error fails here.
      EXPECT_EQ(c.error, nullptr) << "read without complaint";
      EXPECT_EQ(m.value, c.bits);
    } catch (const eng::FieldError& e) {
      // Stops before the search below, which must not be given a null pointer when an error came
      // unexpectedly.
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}
