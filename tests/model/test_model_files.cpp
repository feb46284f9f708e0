// Model files: every rig in content/models loads within budget, and a bad file gives one
// clear message naming the file, the line and the part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/model/ModelLibrary.h"
#include "engine/model/ModelReport.h"
#include "tests/model/MeshChecks.h"
#include "tests/support/TestKinds.h"

namespace {

// Tests how JSON model files are read, merged and turned into meshes. The first half writes small
// files to a temporary folder, loads them through a fresh ModelLibrary, and compares either the
// exact error text or the parts that come out. The second half loads the shipped models folder and
// checks triangle counts, part order, ground contact, low-detail meshes and the names that other
// code looks up. Failures come back as a null pointer with the reason in a string passed by
// reference, so most checks stream that string into their message.
std::filesystem::path contentModels() { return std::filesystem::path(TIDEMAW_CONTENT_DIR) / "models"; }

// The message for models/bad.json, from its file name on (the folder is a fresh one).
std::string loadError(const std::string& text, const std::map<std::string, std::string>& others = {}) {
  // A fresh folder per call keeps one row's files out of the next row's load. The cost is a path
  // that changes between calls, so the folder is cut out of the message below.
  test::TempDir dir;
  dir.write("models/bad.json", text);
  // Keys carry no extension: the entry "a" becomes models/a.json, the file that a "base" of "a"
  // asks for.
  for (const auto& [name, t] : others) dir.write("models/" + name + ".json", t);
  eng::ModelLibrary lib(dir.path() / "models");
  std::string error;
  auto model = lib.get("bad", error);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns a string.
  EXPECT_EQ(model, nullptr);
  const std::string folder = (dir.path() / "models").string() + "/";
  // Erases each occurrence, not just the first, since a message may hold the folder more than
  // once. Every pass shortens the string, so the loop ends. The trailing slash goes too, which
  // leaves "bad.json:3: ..." to compare.
  for (std::size_t at; (at = error.find(folder)) != std::string::npos;) error.erase(at, folder.size());
  return error;
}

// A valid unit box as bare keys, with no braces and no comma at either end. It can be spliced
// between other keys, so a row holds only the one fault it is about.
const char* kBox = R"("shape": "box", "size": [1, 1, 1])";

std::string parts(const std::string& body) { return "{ \"parts\": [\n" + body + "\n] }"; }

}  // namespace

TEST(ModelFiles, ErrorTable) {
  // A std::string copy, because a literal plus the const char* constant would add two pointers and
  // not compile.
  const std::string box = kBox;
  // One row per fault. The expected text is the whole message, compared exactly, so rewording a
  // message or adding a known key means changing its rows here. The extra files default to none,
  // which lets most rows leave them out.
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
    std::map<std::string, std::string> others = {};
  };
  const Case cases[] = {
      {"bad JSON", "{ \"parts\": [\n  { \"name\": \"A\" \n] }", "bad.json:3: bad JSON: syntax error while parsing object - unexpected ']'; expected '}'"},
      {"not an object", "[1, 2]", "bad.json:1: a model file is an object with \"parts\""},
      {"unknown key", "{\n \"part\": [] }", "bad.json:2: /part: unknown key of a model (known: base, scale, palette, parts)"},
      {"no parts", "{ \"scale\": 1 }", "bad.json:1: a model needs \"parts\": a list of parts"},
      {"empty parts", "{\n \"parts\": [] }", "bad.json:2: /parts: expected a list of parts, got array []"},
      {"part not an object", parts("  \"Body\""), "bad.json:2: /parts/0: a part is an object with a \"name\""},
      {"part without a name", parts("  { " + box + " }"), "bad.json:2: /parts/0: a part needs a \"name\""},
      {"slash in a name", parts("  { \"name\": \"A/B\", " + box + " }"),
       "bad.json:2: /parts/0/name: a name is 1 to 100 characters without '/', got string \"A/B\""},
      {"Root is taken", parts("  { \"name\": \"Root\", " + box + " }"),
       "bad.json:2: /parts/0/name: \"Root\" names the model's own object; a part needs another name"},
      {"duplicate names", parts("  { \"name\": \"A\", " + box + " },\n  { \"name\": \"A\", " + box + " }"),
       "bad.json:3: part \"A\": a second part by this name"},
      {"no shape", parts("  { \"name\": \"A\", \"size\": 1 }"),
       "bad.json:2: part \"A\": needs a \"shape\" (box, ellipsoid, cylinder, cone, capsule or none)"},
      {"unknown shape", parts("  { \"name\": \"A\",\n    \"shape\": \"sphere\", \"size\": 1 }"),
       "bad.json:3: part \"A\" > shape: unknown shape \"sphere\" (box, ellipsoid, cylinder, cone, capsule or none)"},
      {"no size", parts("  { \"name\": \"A\", \"shape\": \"box\" }"), "bad.json:2: part \"A\": needs a \"size\" [x, y, z]"},
      {"size not positive", parts("  { \"name\": \"A\", \"shape\": \"box\",\n    \"size\": [1, 0, 1] }"),
       "bad.json:3: part \"A\" > size: sizes are above 0 and at most 1000 metres, got [1,0,1]"},
      {"size of two", parts("  { \"name\": \"A\", \"shape\": \"box\", \"size\": [1, 2] }"),
       "bad.json:2: part \"A\" > size: expected a size [x, y, z] of positive metres, got array [1,2]"},
      {"place too far", parts("  { \"name\": \"A\", " + box + ", \"position\": [0, 5000, 0] }"),
       "bad.json:2: part \"A\" > position: places are within 1000 metres, got [0,5000,0]"},
      {"bad colour", parts("  { \"name\": \"A\", " + box + ",\n    \"colour\": \"#12345\" }"),
       "bad.json:3: part \"A\" > colour: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"#12345\""},
      {"colour not in the palette", "{ \"palette\": { \"skin\": \"#102030\" },\n \"parts\": [ { \"name\": \"A\", " + box + ", \"colour\": \"skni\" } ] }",
       "bad.json:2: part \"A\" > colour: no colour \"skni\" in the palette"},
      {"bad palette entry", "{ \"palette\": {\n \"skin\": \"green\" }, \"parts\": [ { \"name\": \"A\", " + box + " } ] }",
       "bad.json:2: /palette/skin: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"green\""},
      {"unknown part key", parts("  { \"name\": \"A\", " + box + ",\n    \"color\": \"#ffffff\" }"),
       "bad.json:3: part \"A\" > color: unknown key of a part (known: name, shape, size, colour, segments, axis, taper, "
       "parent, position, rotation, pivot, tilt, mirror, details)"},
      {"segments on a box", parts("  { \"name\": \"A\", " + box + ", \"segments\": 8 }"),
       "bad.json:2: part \"A\" > segments: only round shapes have segments"},
      {"too many segments", parts("  { \"name\": \"A\", \"shape\": \"ellipsoid\", \"size\": 1,\n \"segments\": 64 }"),
       "bad.json:3: part \"A\" > segments: expected a whole number from 3 to 32, got number 64"},
      {"taper on an ellipsoid", parts("  { \"name\": \"A\", \"shape\": \"ellipsoid\", \"size\": 1, \"taper\": 0.5 }"),
       "bad.json:2: part \"A\" > taper: only boxes, cylinders and cones taper"},
      {"bad axis", parts("  { \"name\": \"A\", " + box + ", \"axis\": \"up\" }"),
       "bad.json:2: part \"A\" > axis: unknown axis \"up\" (x, y, z, -x, -y or -z)"},
      {"missing parent", parts("  { \"name\": \"A\", " + box + " },\n  { \"name\": \"B\", " + box + ",\n    \"parent\": \"C\" }"),
       "bad.json:4: part \"B\" > parent: no part \"C\" in this model"},
      {"own parent", parts("  { \"name\": \"A\", " + box + ", \"parent\": \"A\" }"),
       "bad.json:2: part \"A\" > parent: a part cannot be its own parent"},
      {"parent loop",
       parts("  { \"name\": \"R\", " + box + " },\n  { \"name\": \"A\", " + box + ", \"parent\": \"B\" },\n  { \"name\": \"B\", " + box +
             ", \"parent\": \"A\" }"),
       "bad.json:3: part \"A\" > parent: parents form a loop: \"A\" > \"B\" > \"A\""},
      {"bad detail",
       parts("  { \"name\": \"A\", " + box + ", \"details\": [\n    { " + box + " },\n    { \"shape\": \"box\",\n      \"size\": -1 } ] }"),
       "bad.json:5: part \"A\" > details[1] > size: sizes are above 0 and at most 1000 metres, got -1"},
      {"bare detail", parts("  { \"name\": \"A\", " + box + ", \"details\": [\n    { \"shape\": \"none\" } ] }"),
       "bad.json:3: part \"A\" > details[0] > shape: a detail draws something: \"none\" is for parts"},
      {"unknown detail key", parts("  { \"name\": \"A\", " + box + ", \"details\": [\n    { " + box + ", \"pivot\": [0, 0, 0] } ] }"),
       "bad.json:3: part \"A\" > details[0] > pivot: unknown key of a detail (known: shape, size, colour, segments, axis, "
       "taper, position, rotation)"},
      {"mirror onto a part", parts("  { \"name\": \"L\", " + box + ",\n    \"mirror\": \"R\" },\n  { \"name\": \"R\", " + box + " }"),
       "bad.json:4: part \"R\": \"R\" is already the name of a mirror copy"},
      {"mirror onto a later mirror", parts("  { \"name\": \"R\", " + box + " },\n  { \"name\": \"L\", " + box + ",\n    \"mirror\": \"R\" }"),
       "bad.json:4: part \"L\" > mirror: \"R\" is already the name of a part"},
      {"bad scale", "{\n \"scale\": -2, \"parts\": [ { \"name\": \"A\", " + box + " } ] }",
       "bad.json:2: /scale: expected a scale above 0 and at most 100, got -2"},
      {"too many triangles",
       parts("  { \"name\": \"A\", \"shape\": \"ellipsoid\", \"size\": 1, \"segments\": 32, \"details\": [" + [] {
         // Builds twelve details inside one part. With the part's own ellipsoid that makes 13
         // shapes, and the expected 12480 triangles come to 960 for each. Ten shapes would give
         // 9600 and stay under the limit of 10000.
         std::string d;
         // The comma goes before each detail but the first, so the list has no trailing comma,
         // which JSON does not allow.
         for (int i = 0; i < 12; ++i) d += std::string(i ? "," : "") + "{ \"shape\": \"ellipsoid\", \"size\": 1, \"segments\": 32 }";
         return d;
       }() + "] }"),
       "bad.json:1: about 12480 triangles: a model has at most 10000"},
      {"no base file", "{\n \"base\": \"ghost\" }", "bad.json:2: /base: no model \"ghost\" (ghost.json)"},
      {"bases in a loop", "{ \"base\": \"a\" }", "b.json:1: /base: models base each other in a loop: \"bad\" > \"a\" > \"b\" > \"a\"",
       {{"a", "{ \"base\": \"b\" }"}, {"b", "{ \"base\": \"a\" }"}}},
      {"fault in the base file", "{ \"base\": \"animal\",\n \"scale\": 2 }",
       "animal.json:3: part \"Body\" > shape: unknown shape \"blob\" (box, ellipsoid, cylinder, cone, capsule or none)",
       {{"animal", "{ \"parts\": [\n { \"name\": \"Body\",\n   \"shape\": \"blob\", \"size\": 1 } ] }"}}},
      {"fault in a change to a base part", "{ \"base\": \"animal\", \"parts\": [\n { \"name\": \"Body\",\n   \"size\": [1, 1] } ] }",
       "bad.json:3: part \"Body\" > size: expected a size [x, y, z] of positive metres, got array [1,1]",
       {{"animal", "{ \"parts\": [ { \"name\": \"Body\", \"shape\": \"box\", \"size\": 1 } ] }"}}},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure, which would otherwise show only the two strings. The check
    // is an EXPECT, so the remaining rows still run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loadError(c.text, c.others), c.expected);
  }
}

// The three refusals have different texts: a name that is not allowed, a name with no file, and a
// mesh name of the wrong form. One error string serves all three calls, so the test also relies on
// each failure replacing the old text rather than adding to it.
TEST(ModelFiles, MissingAndUnsafeNamesAreRefused) {
  test::TempDir dir;
  eng::ModelLibrary lib(dir.path());
  std::string error;
  EXPECT_EQ(lib.get("../etc/passwd", error), nullptr);
  EXPECT_EQ(error, "bad model name \"../etc/passwd\"");
  EXPECT_EQ(lib.get("nothing", error), nullptr);
  // Only the first 19 characters are compared: the quoted name and the space after it. What
  // follows is left open.
  EXPECT_EQ(error.substr(0, 19), "no model \"nothing\" ");
  // No such model exists either, but the expected message is about the missing "/Part", so the
  // form of the name has to be judged first.
  EXPECT_EQ(lib.mesh("nothing", error), nullptr);
  EXPECT_EQ(error, "a mesh is named \"model/Part\", got \"nothing\"");
}

// The small file changes one palette entry and the size of Eye, and adds Tail. What it leaves out
// must come from the base: Body as a whole, and the parent, colour and position of Eye. Base parts
// keep their places and new ones follow them.
TEST(ModelFiles, BaseFilesMergeByPartName) {
  test::TempDir dir;
  dir.write("models/animal.json", R"({
    "palette": { "skin": "#FF0000", "eye": "#000000" },
    "parts": [
      { "name": "Body", "shape": "box", "size": [1, 1, 2], "colour": "skin", "position": [0, 1, 0] },
      { "name": "Eye", "parent": "Body", "shape": "box", "size": 0.1, "colour": "eye", "position": [0, 0.5, 1] }
    ] })");
  dir.write("models/small.json", R"({
    "base": "animal", "scale": 0.5,
    "palette": { "skin": "#00FF00" },
    "parts": [
      { "name": "Eye", "size": 0.2 },
      { "name": "Tail", "parent": "Body", "shape": "cone", "size": [0.2, 0.2, 1], "axis": "-z", "colour": "skin", "position": [0, 0, -1.5] }
    ] })");
  eng::ModelLibrary lib(dir.path() / "models");
  std::string error;
  auto m = lib.get("small", error);
  ASSERT_TRUE(m) << error;
  // ASSERT, because the lines below index three parts and would read past the end of a shorter
  // list.
  ASSERT_EQ(m->parts.size(), 3u);
  EXPECT_EQ(m->parts[0].name, "Body");
  EXPECT_EQ(m->parts[1].name, "Eye");
  EXPECT_EQ(m->parts[2].name, "Tail");
  // The palette entry and the size are the small one's; everything is at half scale.
  EXPECT_EQ(m->parts[0].mesh->colours[0], (eng::Color{0, 1, 0, 1}));
  // Palettes merge entry by entry: the small file names only "skin", so "eye" must still be the
  // base's black.
  EXPECT_EQ(m->parts[1].mesh->colours[0], (eng::Color{0, 0, 0, 1}));
  // Scale reaches positions as well as sizes: the base's height of 1 times 0.5 gives 0.5.
  EXPECT_EQ(m->parts[0].position, eng::vec3(0, 0.5f, 0));
  // The override of 0.2 is scaled too, giving 0.1. The base's own size of 0.1 would have come out
  // as 0.05, so this tells the two apart.
  EXPECT_NEAR(m->parts[1].mesh->boundsMax.x - m->parts[1].mesh->boundsMin.x, 0.1f, 1e-6f);
  // The cone lies along -z, so its length of 1 is measured on z and halves to 0.5.
  EXPECT_NEAR(m->parts[2].mesh->boundsMax.z - m->parts[2].mesh->boundsMin.z, 0.5f, 1e-6f);
  // The base itself is untouched by what is built on it.
  auto base = lib.get("animal", error);
  ASSERT_TRUE(base);
  // Two parts, so Tail was not added to the base, and its skin below is still red although the
  // small model made it green.
  EXPECT_EQ(base->parts.size(), 2u);
  EXPECT_EQ(base->parts[0].mesh->colours[0], (eng::Color{1, 0, 0, 1}));
}

TEST(ModelFiles, PartsComeParentsFirstInFileOrder) {
  test::TempDir dir;
  // The file lists children before their parents: Hand, Arm, Body, Leg. The leading std::string
  // turns the rest of the chain into string additions.
  dir.write("models/m.json", parts(std::string("{ \"name\": \"Hand\", \"parent\": \"Arm\", ") + kBox + " },\n" +
                                   "{ \"name\": \"Arm\", \"parent\": \"Body\", " + kBox + " },\n" + "{ \"name\": \"Body\", " + kBox +
                                   " },\n" + "{ \"name\": \"Leg\", \"parent\": \"Body\", " + kBox + " }"));
  eng::ModelLibrary lib(dir.path() / "models");
  std::string error;
  auto m = lib.get("m", error);
  ASSERT_TRUE(m) << error;
  std::vector<std::string> names;
  for (const auto& p : m->parts) names.push_back(p.name);
  // Hand is first in the file but has to wait for Arm, and Arm for Body, so those come out ahead
  // of it; Leg keeps its place at the end. Going level by level would give Body, Arm, Leg, Hand
  // and fail here.
  EXPECT_EQ(names, (std::vector<std::string>{"Body", "Arm", "Hand", "Leg"}));
  // -1 marks a part without a parent part. Other values index the sorted list, not the file: Arm
  // has 0 for Body, which the file lists third.
  EXPECT_EQ(m->parts[0].parentIndex, -1);
  EXPECT_EQ(m->parts[1].parentIndex, 0);
  EXPECT_EQ(m->parts[2].parentIndex, 1);
  EXPECT_EQ(m->parts[3].parentIndex, 0);
}

// ---- the rigs in content/models ----------------------------------------------------------

namespace {
// What animation clips and game code rely on, per rig (docs/models.md lists the same).
const std::map<std::string, std::vector<std::string>> kRequiredParts = {
    {"crocodile", {"Body", "Head", "Jaw", "Mouth", "Tail1", "Tail2", "Tail3", "Tail4", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"crocodile_wild", {"Body", "Head", "Jaw", "Mouth", "Tail1", "Tail4", "LegFL", "LegBR"}},
    {"crocodile_baby", {"Body", "Head", "Jaw", "Mouth", "Tail1", "Tail4", "LegFL", "LegBR"}},
    {"zebra", {"Body", "Neck", "Head", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"elephant", {"Body", "Head", "Ear L", "Ear R", "Trunk1", "Trunk2", "Trunk3", "Tusk L", "Tusk R", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"lion", {"Body", "Head", "Mane", "Tail1", "Tail2", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"boar", {"Body", "Head", "Tusk L", "Tusk R", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"rhinoceros", {"Body", "Head", "Horn", "Horn2", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"hippo", {"Body", "Head", "Jaw", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"wolf", {"Body", "Neck", "Head", "Tail", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"snake", {"Body", "Head", "Tail1", "Tail2", "Tail3", "Tail4", "Tail5", "Tail6"}},
    {"mouse", {"Body", "Head", "Ear L", "Ear R", "Tail1", "Tail2", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {"meat", {"Meat"}},
    {"water_pool", {"Shore", "Water"}},
    {"water_barrel", {"Barrel", "Water"}},
    {"acacia", {"Trunk", "Canopy"}},
    {"bush", {"Bush"}},
    {"rock", {"Rock"}},
};
// Models held to the smaller triangle limit. A model missing from this set is measured as an
// animal, so a new prop needs its name added here.
const std::set<std::string> kProps = {"meat", "water_pool", "water_barrel", "acacia", "bush", "rock"};
}  // namespace

TEST(ContentModels, EveryFileLoadsWithinBudget) {
  eng::ModelLibrary lib(contentModels());
  const std::vector<std::string> names = lib.names();
  ASSERT_FALSE(names.empty());
  // Catches a listed model whose file was removed or renamed, which the loop over the files found
  // would not notice.
  for (const auto& [name, required] : kRequiredParts) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "no content/models/" << name << ".json";
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string error;
    auto m = lib.get(name, error);
    ASSERT_TRUE(m) << error;
    // llvmpipe is vertex-bound: animals stay within 800 triangles, props within 300.
    const int limit = kProps.count(name) ? 300 : 800;
    EXPECT_LE(m->triangleCount(), limit);
    // A model that loads but draws nothing fails here.
    EXPECT_GT(m->triangleCount(), 0);
    // Counts by index because a parent's index is compared with the part's own. The first part can
    // only pass with a negative index, so it must hang from the root.
    for (std::size_t i = 0; i < m->parts.size(); ++i) {
      const eng::ModelPart& p = m->parts[i];
      SCOPED_TRACE(p.name);
      // Parents come first, so every chain ends at the root.
      EXPECT_LT(p.parentIndex, int(i));
      if (p.mesh) {
        // The helper returns its findings as text and an empty string means none, so a failure
        // prints what is wrong with the mesh.
        EXPECT_EQ(test::meshProblems(*p.mesh), "");
      }
      for (float v : {p.position.x, p.position.y, p.position.z, p.pivot.x, p.pivot.y, p.pivot.z}) EXPECT_TRUE(std::isfinite(v));
    }
    // Everything stands on the ground at the root: nothing far below it, something near it.
    eng::vec3 lo, hi;
    m->restBounds(lo, hi);
    // The lowest point must lie strictly between 6 cm below the ground and 10 cm above it. Feet
    // may sink in a little, but a model that floats or is buried fails.
    EXPECT_GT(lo.y, -0.06f);
    EXPECT_LT(lo.y, 0.1f);
    // A lookup that may find nothing, because files outside the table are loaded and measured too.
    // The check runs one way: a model may have more parts than the table lists.
    auto it = kRequiredParts.find(name);
    if (it != kRequiredParts.end()) {
      for (const std::string& part : it->second) EXPECT_TRUE(m->part(part)) << "no part " << part;
    }
  }
}

// Far animals are drawn with their parts' low-detail meshes: sound meshes, clearly cheaper, the
// same box (both levels are culled alike), and together a good cut for each animal.
TEST(ContentModels, LowDetailMeshesAreSoundAndCheaper) {
  eng::ModelLibrary lib(contentModels());
  for (const char* name : {"zebra", "lion", "wolf", "boar", "crocodile"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto m = lib.get(name, error);
    ASSERT_TRUE(m) << error;
    int full = 0, far = 0;
    for (const eng::ModelPart& p : m->parts) {
      if (!p.mesh) continue;
      SCOPED_TRACE(p.name);
      full += int(p.mesh->triangleCount());
      const eng::Mesh* low = p.mesh->lowDetail.get();
      // A part without a low-detail mesh counts with its full one, so this sum is what the animal
      // costs when drawn from afar. If no part had a low-detail mesh, both sums would be equal and
      // the check after the loop would fail.
      far += int((low ? low : p.mesh.get())->triangleCount());
      if (!low) continue;
      EXPECT_EQ(test::meshProblems(*low), "");
      // At most three quarters of the full count, in whole numbers: for 100 triangles, 75 passes
      // (300 against 300) and 76 does not.
      EXPECT_LE(low->triangleCount() * 4, p.mesh->triangleCount() * 3);
      EXPECT_EQ(low->boundsMin, p.mesh->boundsMin);
      EXPECT_EQ(low->boundsMax, p.mesh->boundsMax);
      // There is one step down only: a low-detail mesh has no lower one of its own.
      EXPECT_FALSE(low->lowDetail);
    }
    // Under 80 percent for the whole animal, counting the parts that were not reduced. For 1000
    // triangles, 799 passes and 800 fails.
    EXPECT_LT(far * 10, full * 8) << far << " of " << full << " triangles";
  }
  // The zebra keeps its bands from afar: painted on its body, neck and legs.
  std::string error;
  auto zebra = lib.get("zebra", error);
  ASSERT_TRUE(zebra) << error;
  for (const char* part : {"Body", "Neck", "LegFL", "LegBR"}) {
    SCOPED_TRACE(part);
    const eng::ModelPart* p = zebra->part(part);
    // Checked left to right, so a missing part or mesh fails the test instead of being
    // dereferenced. ASSERT is needed because the next line follows the same pointers.
    ASSERT_TRUE(p && p->mesh && p->mesh->lowDetail);
    const eng::MeshPaint* paint = p->mesh->lowDetail->paint.get();
    ASSERT_TRUE(paint);
    // An entry of the strip with alpha above 0 counts as painted.
    const auto bands = std::count_if(paint->strip.begin(), paint->strip.end(), [](const eng::Color& c) { return c.a > 0; });
    EXPECT_GT(bands, 0);
    // Together with the check above, some entries must be painted and some left clear: a fully
    // painted strip would be one solid colour area without gaps. The cast matches the signed
    // result of count_if.
    EXPECT_LT(bands, std::ptrdiff_t(paint->strip.size()));
  }
}

TEST(ContentModels, TriangleReport) {
  // The table in docs/models.md: run with --gtest_filter=ContentModels.TriangleReport.
  eng::ModelLibrary lib(contentModels());
  const std::string report = eng::modelReport(lib);
  // Looks for the word "failed" anywhere in the report, so a model or part with that word in its
  // name would trip it too. Being an EXPECT, it still lets the table print.
  EXPECT_EQ(report.find("failed"), std::string::npos) << report;
  // Passed through "%s" so that a percent sign in the report is printed and not read as a format.
  std::printf("%s", report.c_str());
}
