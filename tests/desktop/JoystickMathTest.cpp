/*
 * Checks how eng::JoystickMath turns a touch around a centre into stick axes and where it draws
 * the knob. Both take screen positions with y growing downwards; axes() flips y, knob() does not.
 */
#include "engine/ui/JoystickMath.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct StickCase {
  const char* name;
  glm::vec2 touch;
  glm::vec2 expected;
};

TEST(JoystickMath, DragFromTheCentreGivesAxes) {
  const eng::JoystickMath stick{50.0f, 0.2f};
  const glm::vec2 centre{100.0f, 100.0f};
  const float d = std::sqrt(0.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The dead zone is 0.2 of the radius 50, so 10 pixels; the other 40 are stretched over 0 to 1. A
  // touch 11 away gives 1/40 = 0.025, and 30 away gives 20/40 = 0.5.
  const StickCase cases[] = {
      {"at rest", {100, 100}, {0, 0}},
      {"inside the dead zone", {109, 100}, {0, 0}},
      {"just past the dead zone is near zero", {111, 100}, {0.025f, 0}},
      {"right at the rim", {150, 100}, {1, 0}},
      {"past the rim is clamped", {400, 100}, {1, 0}},
      {"up on screen is +y", {100, 50}, {0, 1}},
      {"down on screen is -y", {100, 150}, {0, -1}},
      {"halfway past the dead zone", {130, 100}, {0.5f, 0}},
      {"diagonal keeps the direction, length 1", {200, 0}, {d, d}},
      {"a NaN touch reads as rest", {nan, 100}, {0, 0}},
  };
  for (const auto& c : cases) {
    const glm::vec2 v = stick.axes(centre, c.touch);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.name;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.name;
  }
}

TEST(JoystickMath, BadRadiusReadsAsRest) {
  // A radius that can't be divided by sensibly must give zero axes and a knob at the centre, not
  // NaN.
  for (float r : {0.0f, -5.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    const eng::JoystickMath stick{r, 0.1f};
    EXPECT_EQ(stick.axes({0, 0}, {30, 0}), glm::vec2(0.0f)) << r;
    EXPECT_EQ(stick.knob({5, 5}, {30, 0}), glm::vec2(5.0f)) << r;
  }
}

TEST(JoystickMath, KnobStaysInsideTheRing) {
  const eng::JoystickMath stick{50.0f, 0.2f};
  EXPECT_EQ(stick.knob({100, 100}, {120, 90}), glm::vec2(120, 90));
  // 300 pixels below the centre is cut to the radius of 50, so y ends at 150.
  const glm::vec2 k = stick.knob({100, 100}, {100, 400});
  EXPECT_NEAR(k.x, 100.0f, 1e-4f);
  EXPECT_NEAR(k.y, 150.0f, 1e-4f);
}

}  // namespace
