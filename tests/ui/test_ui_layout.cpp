// Anchored rects to screen rects, canvas scaling, image fills and facing, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Simulation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiRect.h"
#include "tests/support/TestKinds.h"

namespace {

using eng::vec2;
using eng::vec3;

// Compares the four values separately to a thousandth of a pixel, which absorbs float rounding in
// the layout maths. These are EXPECT checks, so one wrong value still lets the others be reported
// and the caller's loop go on.
void expectRect(const eng::ScreenRect& got, const eng::ScreenRect& want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.w, want.w, 1e-3f);
  EXPECT_NEAR(got.h, want.h, 1e-3f);
}

// Each row sets up one rect, asks it directly for its screen rect, then steps the simulation and
// expects the draw list to agree. Canvas units run upwards from the bottom left, screen pixels
// downwards from the top left. So the bottom-left row, 100 x 50 units at (10, 20), has its left
// side at 10 * 2 = 20 and its top at 720 - (20 + 50) * 2 = 580.
TEST(UiLayout, AnchorsPivotSizeAndTransformGiveTheScreenRect) {
  // A 640 x 360 reference canvas on the 1280 x 720 screen: two pixels per unit.
  struct Case {
    const char* what;
    vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    float rotation = 0, scale = 1;
    bool inParent = false;  // under the "bottom-left corner" rect instead of the canvas
    eng::ScreenRect want;
  };
  // sizeDelta is added to the span between the anchors: with margins the width is (640 - 20) * 2 =
  // 1240 pixels, while equal anchors have no span and leave sizeDelta as the size. A turned rect
  // is given by its upright bounds, so a quarter turn about (640, 360) makes 200 x 100 pixels into
  // 100 x 200.
  const Case cases[] = {
      {"centred, fixed size", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, 0, 1, false, {540, 310, 200, 100}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, 0, 1, false, {20, 580, 200, 100}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, 0, 1, false, {1060, 20, 200, 100}},
      {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {-20, -40}, {0, 0}, 0, 1, false, {20, 40, 1240, 640}},
      {"stretched, pivot at a corner", {0, 0}, {1, 1}, {0, 0}, {-20, -40}, {10, 20}, 0, 1, false, {20, 40, 1240, 640}},
      {"bar along the bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 30}, {0, 0}, 0, 1, false, {0, 660, 1280, 60}},
      {"turned a quarter", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, 90, 1, false, {590, 260, 100, 200}},
      {"scaled twice", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, 0, 2, false, {440, 260, 400, 200}},
      {"at the parent's top-right", {1, 1}, {1, 1}, {.5f, .5f}, {20, 20}, {0, 0}, 0, 1, true, {200, 560, 40, 40}},
      {"stretched over the parent", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, 0, 1, true, {20, 580, 200, 100}},
  };
  eng::Simulation sim(test::options());
  eng::GameObject* root = sim.scene().createObject("Canvas");
  auto* canvas = root->addComponent<eng::Canvas>();
  canvas->referenceResolution = {640, 360};
  // These values must stay equal to the bottom-left corner row, as the inParent rows are worked
  // out from its result. The parent's top-right corner is at (220, 580), so a 40 pixel box centred
  // there starts at (200, 560).
  eng::GameObject* parent = sim.scene().createObject("Corner", root);
  auto* pr = parent->addComponent<eng::UiRect>();
  pr->anchorMin = pr->anchorMax = pr->pivot = {0, 0};
  pr->sizeDelta = {100, 50};
  pr->setAnchoredPosition({10, 20});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::GameObject* go = sim.scene().createObject("Box", c.inParent ? parent : root);
    auto* r = go->addComponent<eng::UiRect>();
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    r->sizeDelta = c.sizeDelta;
    r->setAnchoredPosition(c.position);
    go->transform().setLocalEulerAngles({0, 0, c.rotation});
    go->transform().setLocalScale(vec3(c.scale));
    expectRect(r->screenRect(), c.want);
    // The layout pass places it where the on-demand query does.
    go->addComponent<eng::Image>();
    sim.step(1);
    const auto& draw = sim.engine().module<eng::UiModule>()->drawList();
    ASSERT_FALSE(draw.empty());
    // The box is the last entry because it was created last and the boxes of earlier rows are
    // switched off. bounds() gives the upright box around the frame, which is the form the turned
    // row states its result in.
    expectRect(draw.back().frame.bounds(), c.want);
    // The boxes pile up in one scene, so each is switched off before the next row to keep its
    // image out of the later draw lists.
    go->setActive(false);
  }
}

// Both moves are compared with the same starting rect, so a drift in the first one cannot be
// hidden by measuring again before the second.
TEST(UiLayout, ReparentingKeepsThePlaceOnScreen) {
  // A stretched parent with margins, and one anchored at a corner; the element moves from
  // the one to the other and back, and must not move on screen.
  eng::Simulation sim(test::options());
  eng::GameObject* root = sim.scene().createObject("Canvas");
  root->addComponent<eng::Canvas>()->referenceResolution = {640, 360};
  auto rectOf = [&](eng::GameObject* parent, vec2 aMin, vec2 aMax, vec2 pivot, vec2 size, vec2 pos) {
    eng::GameObject* go = sim.scene().createObject("Rect", parent);
    auto* r = go->addComponent<eng::UiRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->pivot = pivot;
    r->sizeDelta = size;
    r->setAnchoredPosition(pos);
    return go;
  };
  eng::GameObject* window = rectOf(root, {0, 0}, {1, 1}, {.5f, .5f}, {-100, -60}, {20, 10});
  eng::GameObject* corner = rectOf(root, {1, 0}, {1, 0}, {1, 0}, {80, 40}, {-5, 5});
  // The window spans 540 x 300 units with its top-left at (70, 340) from the canvas's bottom left.
  // The control's pivot hangs 12 right of and 8 below that, at (82, 332), which is (164, 56) in
  // screen pixels.
  eng::GameObject* control = rectOf(window, {0, 1}, {0, 1}, {0, 1}, {64, 32}, {12, -8});
  // With a tilt, the compared rect is the upright box around the turned control, so a move that
  // lost the angle would change its size and fail.
  control->transform().setLocalEulerAngles({0, 0, 30});
  const eng::ScreenRect start = control->getComponent<eng::UiRect>()->screenRect();
  eng::ui::setParentKeepingScreenPlace(control, corner);
  EXPECT_EQ(control->parent(), corner);
  expectRect(control->getComponent<eng::UiRect>()->screenRect(), start);
  eng::ui::setParentKeepingScreenPlace(control, window);
  expectRect(control->getComponent<eng::UiRect>()->screenRect(), start);
  // The same screen rect could come from a different mix of anchors and offset. This checks that
  // the round trip also gives back the x offset the control began with.
  EXPECT_NEAR(control->getComponent<eng::UiRect>()->anchoredPosition().x, 12, 1e-3f);
}

// When scaling with the screen, match blends the width and height ratios by powers, not by a plain
// average. For 1280 x 1440 against 1280 x 720 the ratios are 1 and 2: match 0 gives 1, match 1
// gives 2, and 0.5 gives sqrt(1 * 2). A constant pixel size returns the factor and ignores the
// screen.
TEST(UiLayout, CanvasScaleFollowsItsMode) {
  using Mode = eng::CanvasScaleMode;
  struct Case {
    Mode mode;
    vec2 reference;
    float match, factor;
    vec2 screen;
    float want;
    // The last two rows differ in this flag alone. Their ratios are 780 / 1280 = 0.61 and 1688 /
    // 720 = 2.34: fitting takes the smaller, so nothing overflows the width, while blending gives
    // about 1.2.
    bool fit = false;
  };
  const Case cases[] = {
      {Mode::scaleWithScreenSize, {640, 360}, 0.5f, 1, {1280, 720}, 2},
      {Mode::scaleWithScreenSize, {1280, 720}, 0, 1, {1280, 1440}, 1},
      {Mode::scaleWithScreenSize, {1280, 720}, 1, 1, {1280, 1440}, 2},
      {Mode::scaleWithScreenSize, {1280, 720}, 0.5f, 1, {1280, 1440}, std::sqrt(2.0f)},
      {Mode::constantPixelSize, {640, 360}, 0.5f, 1.5f, {1280, 720}, 1.5f},
      // Fitting inside: a wide screen keeps its scale, a phone held upright shrinks to its width.
      {Mode::scaleWithScreenSize, {1280, 720}, 0.5f, 1, {1280, 720}, 1, true},
      {Mode::scaleWithScreenSize, {1280, 720}, 0.5f, 1, {2560, 1440}, 2, true},
      {Mode::scaleWithScreenSize, {1280, 720}, 0.5f, 1, {780, 1688}, 780.0f / 1280, true},
      {Mode::scaleWithScreenSize, {1280, 720}, 0.5f, 1, {780, 1688}, std::sqrt(780.0f / 1280 * 1688.0f / 720)},
  };
  for (const Case& c : cases) {
    // A bare canvas without a scene is enough, since scaleFor is handed the screen size.
    eng::Canvas canvas;
    canvas.scaleMode = c.mode;
    canvas.referenceResolution = c.reference;
    canvas.matchWidthOrHeight = c.match;
    canvas.scaleFactor = c.factor;
    canvas.fitInside = c.fit;
    EXPECT_NEAR(canvas.scaleFor(c.screen), c.want, 1e-5f);
  }
}

// Tells whether p lies in one of the triangles, given as three points each. The three cross
// products show on which side of each edge p is; all of one sign means inside, whichever way the
// triangle winds. A zero counts as inside, so points on an edge belong to it, and an empty list
// holds no point.
bool inside(const std::vector<vec2>& tris, vec2 p) {
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    const vec2 a = tris[i], b = tris[i + 1], c = tris[i + 2];
    const float d1 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const float d2 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
    const float d3 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

// Checks the fill on a unit square, so the area equals the share shown. The area alone cannot tell
// a left quarter from a right one; the in and out points settle which part it is.
TEST(UiLayout, FillShowsThePartItsMethodOriginAndAmountSay) {
  using M = eng::FillMethod;
  using O = eng::FillOrigin;
  struct Case {
    const char* what;
    M method;
    O origin;
    bool clockwise;
    float amount, area;
    std::vector<vec2> in, out;  // points of the rect, (0, 0) bottom-left
  };
  // Comparisons with NaN are false, so a clamp built on them can let it through; the last row pins
  // the result to an empty fill.
  const float nan = std::nanf("");
  // A radial fill sweeps about the centre from the middle of the origin's side. An eighth
  // clockwise from the left covers the 45 degrees up to the top-left corner: (.1, .7) is about 27
  // degrees along and shows, (.4, .9) is about 76 and does not.
  const Case cases[] = {
      {"no fill shows all", M::none, O::left, true, 0.2f, 1, {{.05f, .05f}, {.95f, .95f}}, {}},
      {"horizontal from the left", M::horizontal, O::left, true, .25f, .25f, {{.1f, .5f}}, {{.3f, .5f}}},
      {"horizontal from the right", M::horizontal, O::right, true, .25f, .25f, {{.9f, .5f}}, {{.7f, .5f}}},
      {"vertical from the bottom", M::vertical, O::bottom, true, .5f, .5f, {{.5f, .25f}}, {{.5f, .75f}}},
      {"vertical from the top", M::vertical, O::top, true, .5f, .5f, {{.5f, .75f}}, {{.5f, .25f}}},
      {"radial from the top, clockwise", M::radial360, O::top, true, .25f, .25f, {{.75f, .75f}}, {{.25f, .75f}, {.75f, .25f}}},
      {"radial from the top, anticlockwise", M::radial360, O::top, false, .25f, .25f, {{.25f, .75f}}, {{.75f, .75f}}},
      {"radial half from the bottom", M::radial360, O::bottom, true, .5f, .5f, {{.25f, .5f}}, {{.75f, .5f}}},
      {"radial eighth from the left", M::radial360, O::left, true, .125f, .125f, {{.1f, .7f}}, {{.1f, .3f}, {.4f, .9f}}},
      {"radial three quarters from the right", M::radial360, O::right, true, .75f, .75f, {{.25f, .25f}, {.75f, .25f}}, {{.75f, .75f}}},
      {"radial full", M::radial360, O::bottom, true, 1, 1, {{.9f, .9f}}, {}},
      {"over 1 clamps", M::horizontal, O::left, true, 1.5f, 1, {{.99f, .5f}}, {}},
      {"below 0 shows nothing", M::radial360, O::top, true, -1, 0, {}, {{.5f, .9f}}},
      {"not a number shows nothing", M::vertical, O::bottom, true, nan, 0, {}, {{.5f, .1f}}},
  };
  // Shared by all rows, so fillTriangles has to replace the contents. If it appended, the second
  // row would measure 1 + .25 instead of .25.
  std::vector<vec2> tris;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Image image;
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    image.fillClockwise = c.clockwise;
    image.fillAmount = c.amount;
    image.fillTriangles(tris);
    EXPECT_NEAR(eng::trianglesArea(tris), c.area, 1e-5f);
    for (vec2 p : c.in) EXPECT_TRUE(inside(tris, p)) << p.x << ", " << p.y;
    for (vec2 p : c.out) EXPECT_FALSE(inside(tris, p)) << p.x << ", " << p.y;
  }
}

// A 64 px sprite with 16 px corners over rects of canvas units: the corners keep their size
// (shrunk evenly in a rect too small for two), edges and middle stretch, and a fill cuts the
// sliced picture without squeezing it.
TEST(UiLayout, BorderedSpritesAreNineSliced) {
  // Each 16 px border is a quarter of the 64 px picture, so the corners take texture coordinates 0
  // to .25 and .75 to 1, and the stretched middle takes what lies between.
  auto sprite = eng::Sprite::create(eng::Texture::solid(64, 64, {1, 1, 1, 1}));
  sprite->border = {16, 16, 16, 16};
  struct Case {
    const char* what;
    vec2 size;
    eng::FillMethod method;
    float amount;
    float area;  // of the rect, 0..1
    // (place in the rect, texture coordinate there), both 0..1 from the bottom-left
    std::vector<std::pair<vec2, vec2>> samples;
  };
  using M = eng::FillMethod;
  // In the wide pill, 8 units from the left is halfway through a 16 unit corner, hence 8 / 64 =
  // .125. A rect 16 wide has no room for two such corners, so they shrink to 8 units in both
  // directions, and 4 units in is again halfway, .125. The radial row is not sliced: place and
  // texture coordinate are equal.
  const Case cases[] = {
      {"wide pill: corners stay 16 units", {320, 64}, M::none, 1, 1,
       {{{8 / 320.f, .5f}, {.125f, .5f}}, {{16 / 320.f, 1}, {.25f, 1}}, {{.5f, .5f}, {.5f, .5f}}, {{1 - 8 / 320.f, .5f}, {.875f, .5f}}}},
      {"tall panel", {64, 640}, M::none, 1, 1, {{{.5f, 8 / 640.f}, {.5f, .125f}}, {{.5f, 1 - 16 / 640.f}, {.5f, .75f}}}},
      {"too small: corners shrink to fit", {16, 64}, M::none, 1, 1, {{{.25f, 4 / 64.f}, {.125f, .125f}}, {{.75f, .5f}, {.875f, .5f}}}},
      // the middle spans 0.05..0.95 of the rect and .25...75 of the sprite, filled or not
      {"horizontal fill cuts the middle", {320, 64}, M::horizontal, .5f, .5f, {{{.25f, .5f}, {.25f + .5f * .2f / .9f, .5f}}}},
      {"fill inside the left corner", {320, 64}, M::horizontal, 8 / 320.f, 8 / 320.f, {{{4 / 320.f, .5f}, {.0625f, .5f}}}},
      {"empty fill", {320, 64}, M::vertical, 0, 0, {}},
      {"radial fill stretches the sprite", {320, 64}, M::radial360, 1, 1, {{{.25f, .5f}, {.25f, .5f}}}},
  };
  std::vector<eng::Image::MeshPoint> mesh;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Image image;
    image.setSprite(sprite);
    image.fillMethod = c.method;
    image.fillAmount = c.amount;
    image.meshTriangles(c.size, mesh);
    ASSERT_EQ(mesh.size() % 3, 0u);
    float area = 0;
    for (std::size_t i = 0; i < mesh.size(); i += 3) {
      const vec2 u = mesh[i + 1].at - mesh[i].at, v = mesh[i + 2].at - mesh[i].at;
      // Half the absolute cross product is the triangle's area whichever way it winds. Places run
      // from 0 to 1, so the sum is a share of the rect, and overlapping triangles would push it
      // too high.
      area += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
    }
    EXPECT_NEAR(area, c.area, 1e-5f);
    for (const auto& [at, uv] : c.samples) {
      // The texture coordinate at a place, by the barycentric weights of the triangle holding it.
      std::optional<vec2> got;
      for (std::size_t i = 0; i < mesh.size() && !got; i += 3) {
        const vec2 a = mesh[i].at, b = mesh[i + 1].at, d = mesh[i + 2].at;
        const float den = (b.y - d.y) * (a.x - d.x) + (d.x - b.x) * (a.y - d.y);
        // den is twice the signed area. A triangle with no area holds no sample and would make the
        // weights divide by zero.
        if (std::fabs(den) < 1e-12f) continue;
        const float wa = ((b.y - d.y) * (at.x - d.x) + (d.x - b.x) * (at.y - d.y)) / den;
        const float wb = ((d.y - a.y) * (at.x - d.x) + (a.x - d.x) * (at.y - d.y)) / den;
        const float wd = 1 - wa - wb;
        // A negative weight puts the place outside this triangle. The small slack keeps samples on
        // a shared edge, such as 16 / 320 where corner and middle meet, from being missed by both
        // neighbours through rounding.
        if (wa < -1e-5f || wb < -1e-5f || wd < -1e-5f) continue;
        got = mesh[i].uv * wa + mesh[i + 1].uv * wb + mesh[i + 2].uv * wd;
      }
      // Must be an ASSERT: got is empty when no triangle holds the sample, and the next lines
      // dereference it.
      ASSERT_TRUE(got) << at.x << ", " << at.y;
      EXPECT_NEAR(got->x, uv.x, 1e-4f) << at.x << ", " << at.y;
      EXPECT_NEAR(got->y, uv.y, 1e-4f) << at.x << ", " << at.y;
    }
  }
}

// Forward is the direction from the camera to the object, so a camera at z = -10 gives +z. Upright
// drops the height difference first: a camera 10 up and 10 back still gives (0, 0, 1), while the
// full turn gives (0, -1, 1) normalised.
TEST(UiLayout, FacingTurnsTheFrontAwayFromTheCamera) {
  struct Case {
    const char* what;
    vec3 object, camera;
    bool upright;
    std::optional<vec3> forward;  // none: keep the old rotation
  };
  const Case cases[] = {
      {"camera behind on the ground", {0, 0, 0}, {0, 0, -10}, true, vec3(0, 0, 1)},
      {"camera high above: upright keeps level", {0, 0, 0}, {0, 10, -10}, true, vec3(0, 0, 1)},
      {"camera high above: full tilts", {0, 0, 0}, {0, 10, -10}, false, glm::normalize(vec3(0, -1, 1))},
      {"camera to the right", {0, 0, 0}, {5, 0, 0}, true, vec3(-1, 0, 0)},
      {"camera straight above, upright: no heading", {0, 0, 0}, {0, 10, 0}, true, std::nullopt},
      {"camera on the object", {1, 2, 3}, {1, 2, 3}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::quat q;
    // The result is false when no direction is left, either because both places are the same or
    // because upright removed the only difference, the height. q is read only after true.
    const bool turned = eng::facingRotation(c.object, c.camera, c.upright, q);
    ASSERT_EQ(turned, c.forward.has_value());
    if (!turned) continue;
    const vec3 f = q * vec3(0, 0, 1), up = q * vec3(0, 1, 0);
    EXPECT_NEAR(glm::distance(f, *c.forward), 0, 1e-5f);
    EXPECT_GT(up.y, 0);  // never upside down
  }
}

}  // namespace
