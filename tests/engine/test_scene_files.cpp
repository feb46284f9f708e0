// Scene and prefab files: what a good file builds, and the one clear message a bad one gives.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Dump.h"
#include "engine/core/Engine.h"
#include "tests/support/TestKinds.h"

using test::TAllFields;

namespace {
// Writes the scene text as scenes/bad.json in a temporary folder, points a simulation's content
// there and returns the error from loading it. A prefab text is stored as Part.json, so a scene
// that uses it must refer to "Part". The helper itself checks that the load fails and leaves no
// root objects, so every caller gets both checks along with the message.
std::string loadError(const std::string& sceneText, const std::string& prefabText = "") {
  test::TempDir dir;
  dir.write("scenes/bad.json", sceneText);
  if (!prefabText.empty()) dir.write("prefabs/Part.json", prefabText);
  eng::SimulationOptions o = test::options();
  o.content = dir.path();
  eng::Simulation sim(o);
  test::LogCapture quiet;
  std::string error;
  EXPECT_FALSE(sim.load("bad", &error));
  EXPECT_TRUE(sim.scene().roots().empty()) << "a bad file builds nothing";
  // Only the file name: the folder is a fresh temporary one.
  std::size_t at = error.find("bad.json");
  // An error that does not mention bad.json, such as one located in a prefab file, comes back
  // whole, with the folder still in front.
  return at == std::string::npos ? error : error.substr(at);
}
}  // namespace

// Each row is a scene with one mistake and the message it must give. The messages are part of the
// contract: changing a wording, a path form or the way lines are counted in the loader means
// changing rows here.
TEST(SceneFiles, ErrorTable) {
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because one row holds a NUL byte. That row passes its
    // length, 26: 17 characters of valid document, a newline, the NUL and the 7 letters of
    // "garbage". Without the length the text would end before the NUL and be a valid scene.
    std::string scene;
    std::string expected;  // the message after the folder
    // Last and defaulted, so that only a row that needs a prefab file has to give one.
    std::string prefab = "";
  };
  const Case cases[] = {
      {"bad JSON", "{\n  \"objects\": [\n    { \"name\": \"A\" \n  ]\n}", "bad.json:4: bad JSON: syntax error"},
      {"not an object", "[1, 2]", "bad.json:1: a scene file is an object with \"objects\""},
      {"no objects", "{ \"things\": [] }", "bad.json:1: /things: unknown key \"things\" of a scene"},
      {"unknown component kind",
       "{ \"objects\": [\n { \"name\": \"A\", \"children\": [\n  { \"name\": \"B\",\n    \"components\": [ { \"type\": \"Nope\" } ] } ] } ] }",
       "bad.json:4: object \"A/B\" > Nope: unknown component kind \"Nope\""},
      {"unknown field",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ {\n \"type\": \"TAllFields\",\n \"speeed\": 1 } ] } ] }",
       "bad.json:3: object \"A\" > TAllFields.speeed: unknown field of TAllFields"},
      {"wrong type",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ {\n \"type\": \"TAllFields\",\n \"f\": \"fast\" } ] } ] }",
       "bad.json:3: object \"A\" > TAllFields.f: expected number, got string \"fast\""},
      {"wrong type deep in a list of records",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\", \"rewards\": [\n {},\n {\"counts\": [1,\n \"two\"]} ] } ] } ] }",
       "bad.json:4: object \"A\" > TAllFields.rewards[1].counts[1]: expected integer, got string \"two\""},
      {"unknown enum name",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"mood\": \"sleepy\" } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.mood: unknown Mood value \"sleepy\""},
      {"dangling object reference",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"object\": \"A/Missing\" } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.object: dangling reference: no object \"A/Missing\""},
      {"reference to an object without the component",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"probe\": \"A\" } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.probe: dangling reference: object \"A\" has no matching component"},
      {"dangling prefab",
       "{ \"objects\": [\n { \"prefab\": \"Ghost\" } ] }",
       "bad.json:2: /objects/0/prefab: dangling reference: no prefab \"Ghost\""},
      {"bad prefab inside",
       "{ \"objects\": [ { \"prefab\": \"Part\" } ] }",
       "Part.json:2: object \"Part\" > TProbe.label: expected string, got number 5",
       "{ \"name\": \"Part\", \"components\": [ {\n \"type\": \"TProbe\", \"label\": 5 } ] }"},
      {"unknown object key", "{ \"objects\": [ { \"name\": \"A\",\n \"colour\": 1 } ] }", "bad.json:2: /objects/0/colour: unknown key \"colour\" of an object"},
      {"a bad number that ends its line",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\", \"list\": [\n 1,\n true\n ] } ] } ] }",
       "bad.json:3: object \"A\" > TAllFields.list[1]: expected number, got boolean true"},
      {"an int field given a fraction at the end of a line",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"i\": 2.5\n } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.i: expected integer, got number 2.5"},
      {"missing name", "{ \"objects\": [ { \"tag\": \"x\" } ] }", "bad.json:1: /objects/0: an object needs a \"name\""},
      {"slash in a name", "{ \"objects\": [ { \"name\": \"a/b\" } ] }", "bad.json:1: /objects/0/name: a name is not empty and has no '/'"},
      {"unknown layer", "{ \"objects\": [ { \"name\": \"A\",\n \"layer\": \"Lava\" } ] }", "bad.json:2: object \"A\" > layer: unknown layer \"Lava\""},
      {"a number beyond a double", "{ \"objects\": [ { \"name\": \"A\",\n \"x\": 1e400 } ] }",
       "bad.json:2: bad JSON: number overflow parsing '1e400'"},
      {"a NUL and garbage after the document", std::string("{ \"objects\": [] }\n\0garbage", 26),
       "bad.json:2: bad JSON: a NUL byte"},
      {"nesting deeper than any file of ours", std::string(5000, '[') + std::string(5000, ']'),
       "bad.json:1: bad JSON: nested deeper than 256 levels"},
      {"an int field beyond 64 bits",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"i\": 18446744073709551615 } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.i: integer out of range: 18446744073709551615"},
      {"an int field beyond 32 bits",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"i\": 1099511627776 } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.i: integer out of range: 1099511627776"},
      {"an enum number beyond 64 bits",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"mood\": 18446744073709551615 } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.mood: enum value 18446744073709551615 is out of range"},
      {"a float field beyond a float",
       "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"TAllFields\",\n \"f\": 1e300 } ] } ] }",
       "bad.json:2: object \"A\" > TAllFields.f: number out of range: 1e+300"},
      {"a layer number beyond 64 bits", "{ \"objects\": [ { \"name\": \"A\",\n \"layer\": 18446744073709551615 } ] }",
       "bad.json:2: object \"A\" > layer: unknown layer 18446744073709551615"},
      {"a layer number beyond 32 bits", "{ \"objects\": [ { \"name\": \"A\",\n \"layer\": 4294967296 } ] }",
       "bad.json:2: object \"A\" > layer: unknown layer 4294967296"},
      {"abstract kind", "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"enabled\": true } ] } ] }",
       "bad.json:1: object \"A\" > components: a component is an object with a \"type\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = loadError(c.scene, c.prefab);
    // The name is a char pointer; wrapping one side in a std::string compares the text instead of
    // the addresses.
    if (c.name == std::string("bad prefab inside")) {
      // This message names Part.json, so the folder may still precede it and the expected text is
      // searched for anywhere.
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    } else {
      // Only the start has to match, which lets a row stop at "syntax error" and ignore any detail
      // that follows. An error shorter than the expected text fails the comparison.
      EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
    }
  }
}

TEST(SceneFiles, EveryFieldTypeReadsAndDumps) {
  eng::Simulation sim(test::options());
  std::string error;
  // Fatal on failure, since everything below reads objects that this load creates.
  ASSERT_TRUE(sim.load("fields", &error)) << error;
  eng::GameObject* holder = sim.find("Holder");
  ASSERT_NE(holder, nullptr);
  auto* f = holder->getComponent<TAllFields>();
  EXPECT_EQ(holder->tag(), "Player");
  EXPECT_EQ(holder->transform().localScale(), eng::vec3(2));
  EXPECT_NEAR(holder->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(f->i, -4);
  EXPECT_FLOAT_EQ(f->f, 2.25f);
  EXPECT_FALSE(f->b);
  EXPECT_EQ(f->s, "text with \"quotes\"");
  EXPECT_EQ(f->mood, test::Mood::angry);
  EXPECT_EQ(f->v2, eng::vec2(5, 6));
  EXPECT_EQ(f->v3, eng::vec3(7, 2, 9)) << "an object form sets only the named components";
  // A channel of 128 out of 255 is about 0.50196; the tolerance is tight enough to tell it from a
  // plain 0.5.
  EXPECT_NEAR(f->color.g, 128 / 255.f, 1e-6);
  EXPECT_NEAR(f->color.a, 128 / 255.f, 1e-6);
  EXPECT_EQ(f->list, (std::vector<float>{0.5f, 1, 1.5f}));
  ASSERT_EQ(f->rewards.size(), 2u);
  EXPECT_EQ(f->rewards[0].key, "zebra");
  EXPECT_EQ(f->rewards[0].counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(f->rewards[1].gold, 20);
  EXPECT_EQ(f->rewards[1].key, "") << "unset record fields keep their defaults";
  EXPECT_EQ(f->reward.gold, 1);
  // References are compared by address: the path in the file must have become the very object that
  // find returns.
  EXPECT_EQ(f->object.get(), sim.find("Target/Child"));
  EXPECT_EQ(f->probe->label, "target");
  ASSERT_EQ(f->objects.size(), 3u);
  // A null entry keeps its place in the list, so the holder is still found at index 2.
  EXPECT_EQ(f->objects[1].get(), nullptr);
  EXPECT_EQ(f->objects[2].get(), holder);
  ASSERT_TRUE(f->prefab);
  EXPECT_EQ(f->prefab->root->name(), "Crate");

  // The dump writes the same forms back: enums by name, references by path.
  eng::Json dumped = eng::dumpComponent(*f)["fields"];
  EXPECT_EQ(dumped["mood"], "angry");
  EXPECT_EQ(dumped["object"], "Target/Child");
  EXPECT_EQ(dumped["objects"], eng::Json::parse(R"(["Target", null, "Holder"])"));
  EXPECT_EQ(dumped["rewards"][0], eng::Json::parse(R"({"gold": 10, "key": "zebra", "counts": [1, 2]})"));
  // 2.25 has an exact binary form, so it survives the step from float to double and can be
  // compared for equality.
  EXPECT_EQ(dumped["f"], 2.25);
  EXPECT_EQ(dumped["prefab"], "Crate");
  EXPECT_EQ(dumped["arg"], eng::Json::parse(R"({"object": "Target"})")) << "an argument naming an object";
}

// Checks the two ends of the field list, then the values a component has before any file sets
// them. Defaults use the same forms as a dump: an enum by its name, an empty reference as null.
TEST(SceneFiles, DefaultsFollowDeclarationOrder) {
  const eng::ComponentKind* k = eng::Registry::instance().kind("TAllFields");
  ASSERT_NE(k, nullptr);
  std::vector<std::string> names;
  for (const auto& f : k->fields) names.push_back(f.name);
  EXPECT_EQ(names.front(), "i");
  EXPECT_EQ(names.back(), "arg");
  eng::Json d = k->defaults();
  EXPECT_EQ(d["i"], 7);
  EXPECT_EQ(d["s"], "hi");
  EXPECT_EQ(d["mood"], "calm");
  EXPECT_EQ(d["object"], nullptr);
}

// A reference inside a prefab has to be redirected to the matching object of each copy. If it were
// copied as it stands, both copies would share one Lid.
TEST(SceneFiles, PrefabCopiesPointIntoThemselves) {
  eng::Simulation sim(test::options());
  ASSERT_TRUE(sim.load("fields"));
  auto* holder = sim.find("Holder")->getComponent<TAllFields>();
  eng::GameObject* a = eng::instantiate(holder->prefab);
  eng::GameObject* b = eng::instantiate(holder->prefab, eng::vec3(5, 0, 0), eng::quat(1, 0, 0, 0));
  ASSERT_TRUE(a && b);
  auto* fa = a->getComponent<TAllFields>();
  auto* fb = b->getComponent<TAllFields>();
  // The prefab's own value, not the field's default of 7.
  EXPECT_EQ(fa->i, 3);
  EXPECT_EQ(fa->object.get(), a->findChild("Lid"));
  EXPECT_EQ(fb->object.get(), b->findChild("Lid"));
  EXPECT_EQ(fb->probe.get(), b->findChild("Lid")->getComponent<test::TProbe>());
  EXPECT_EQ(b->transform().position(), eng::vec3(5, 0, 0));
  // A copy of a live object: its reference to an outside object stays on that object.
  eng::GameObject* c = sim.scene().instantiate(*sim.find("Holder"));
  EXPECT_EQ(c->getComponent<TAllFields>()->object.get(), sim.find("Target/Child"));
}

// A component listed on a prefab instance is merged into the prefab's component of the same type:
// P1 sets i to 9 and keeps "base" for s.
TEST(SceneFiles, PrefabInstanceOverridesItsFields) {
  test::TempDir dir;
  dir.write("prefabs/Part.json", R"({ "name": "Part", "components": [ { "type": "TAllFields", "i": 1, "s": "base" } ] })");
  dir.write("scenes/s.json", R"({ "objects": [
      { "prefab": "Part", "name": "P1", "position": [1, 0, 0], "components": [ { "type": "TAllFields", "i": 9 } ] },
      { "prefab": "Part", "children": [ { "name": "Extra" } ] } ] })");
  eng::SimulationOptions o = test::options();
  o.content = dir.path();
  eng::Simulation sim(o);
  std::string error;
  ASSERT_TRUE(sim.load("s", &error)) << error;
  auto* p1 = sim.find("P1")->getComponent<TAllFields>();
  EXPECT_EQ(p1->i, 9);
  EXPECT_EQ(p1->s, "base");
  // Two components here would mean the override was added beside the prefab's component instead of
  // merged into it.
  EXPECT_EQ(sim.find("P1")->components().size(), 1u);
  // The second instance gives no name, so it keeps the prefab's "Part", and its extra child hangs
  // below that.
  EXPECT_NE(sim.find("Part/Extra"), nullptr);
}

// Part has a child that is again Part, so building it would never end. The loader has to notice
// the cycle and report it as an ordinary load error.
TEST(SceneFiles, APrefabThatContainsItselfFails) {
  EXPECT_NE(loadError("{ \"objects\": [ { \"prefab\": \"Part\" } ] }",
                      "{ \"name\": \"Part\", \"children\": [ { \"prefab\": \"Part\" } ] }")
                .find("prefab \"Part\" contains itself"),
            std::string::npos);
}

TEST(Reflection, MethodsByNameWithArguments) {
  eng::Simulation sim(test::options());
  ASSERT_TRUE(sim.load("fields"));
  auto* f = sim.find("Holder")->getComponent<TAllFields>();
  struct Case {
    const char* method;
    eng::Arg arg;
    bool ok;
    std::string lastCall;
  };
  // Numbers convert both ways: 2.9 is cut to 2, not rounded to 3, and the integer 3 arrives as a
  // float. An empty argument counts as a null object for SetObject but is refused by SetString,
  // and text is not parsed into a number.
  const Case cases[] = {
      {"Ping", {}, true, "Ping()"},
      {"SetInt", 4, true, "SetInt(4)"},
      {"SetInt", 2.9f, true, "SetInt(2)"},
      {"SetFloat", 3, true, "SetFloat(3.000000)"},
      {"SetString", std::string("x"), true, "SetString(x)"},
      {"SetBool", true, true, "SetBool(true)"},
      {"SetObject", eng::Ref<eng::GameObject>(sim.find("Target")), true, "SetObject(Target)"},
      {"SetObject", {}, true, "SetObject(null)"},
      {"SetInt", std::string("four"), false, ""},
      {"SetString", {}, false, ""},
      {"Missing", {}, false, ""},
  };
  test::LogCapture quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // A refused call must leave this empty, so the text of the previous row has to go first.
    f->lastCall.clear();
    EXPECT_EQ(f->callMethod(c.method, c.arg), c.ok);
    EXPECT_EQ(f->lastCall, c.lastCall);
  }
}

// The result of sendMessage is the number of components that took the call. Of the four on this
// object, the disabled one and the TProbe do not count, which leaves 2.
TEST(Reflection, SendMessageReachesEveryLiveTaker) {
  eng::Simulation sim(test::options());
  eng::GameObject* go = sim.scene().createObject("G");
  auto* a = go->addComponent<TAllFields>();
  auto* b = go->addComponent<TAllFields>();
  auto* off = go->addComponent<TAllFields>();
  go->addComponent<test::TProbe>();
  off->setEnabled(false);
  EXPECT_EQ(go->sendMessage("SetInt", 5), 2);
  EXPECT_EQ(a->lastCall, "SetInt(5)");
  EXPECT_EQ(b->lastCall, "SetInt(5)");
  EXPECT_EQ(off->lastCall, "");
  // Starts only now, so the single line counted below comes from the message that nobody takes.
  test::LogCapture cap;
  EXPECT_EQ(go->sendMessage("Nobody"), 0);
  EXPECT_EQ(cap.lines().size(), 1u);
}

// A derived kind lists the fields of its base first, then its own, and can be found under the
// base's name as well.
TEST(Reflection, InheritedKindsShareFieldsAndVirtualMethods) {
  eng::Simulation sim(test::options());
  auto* d = sim.scene().createObject("D")->addComponent<test::TDerived>();
  const eng::ComponentKind* k = d->kind();
  ASSERT_EQ(k->fields.size(), 2u);
  EXPECT_EQ(k->fields[0].name, "baseValue");
  EXPECT_TRUE(k->isA(eng::Registry::instance().kind("TBase")));
  EXPECT_TRUE(d->callMethod("Hit"));
  EXPECT_EQ(d->baseValue, 11) << "a method by name dispatches virtually";
  // Asking for the base kind by name returns the derived component itself.
  EXPECT_EQ(d->gameObject()->getComponent("TBase"), d);
}
