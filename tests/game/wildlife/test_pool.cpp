// The object pool: hand-out order, reuse, growth by copies, and scene-data faults that must
// leave the rest of the pool working.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/wildlife/MonoPull.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Plays scripted pops and returns against the pool of the f1_pool scene and checks which object
// comes out, whether it is switched on, and how many nodes each kind ends up with. Objects are
// tracked by label, which tells a reused copy from a new one. Init has to run before any other
// pool call, as it fills the hash they search, so PoolScene does it on construction. The remaining
// tests cover copies not yet handed out, faulty scene data or calls, and an instance destroyed
// from outside.
const std::filesystem::path kPoolData = std::filesystem::path(__FILE__).parent_path() / "data";

// A failed load leaves pool null, which is why the tests assert ok before they touch it.
struct PoolScene : f1::SceneRun {
  MonoPull* pool = nullptr;
  PoolScene() : SceneRun(kPoolData, "f1_pool") {
    if (!ok) return;
    pool = get<MonoPull>("Pool");
    if (pool) pool->Init();
  }
};

// One operation and what it should hand out. "pop" names the object expected ("new1", "new2":
// a copy, new the first time its label appears); "return" takes `name` back under `key`; "returnAny" finds the kind.
struct Op {
  // Compared as text: anything other than "pop" or "return" ends up in the Return call without a
  // key.
  const char* op;
  const char* key;
  const char* name;
};

struct Case {
  const char* what;
  std::vector<Op> ops;
  // Counts free and handed-out nodes alike, but not the template: three ready-made zebras and one
  // copy make 4. Kinds left out of the map are not checked.
  std::map<std::string, int> nodes;  // list sizes afterwards
};

TEST(Pool, HandsOutReusesAndGrowsAsLaidOut) {
  // Pop takes the first free node in list order, whatever the order of returns. In the Lion case
  // new1 comes back before L1, yet L1 is handed out first, then new1; new2 is still out, so the
  // next pop has to make new3, which gives 4 nodes.
  const Case cases[] = {
      {"ready-made in child order, then one copy",
       {{"pop", "Zebra", "Z1"}, {"pop", "Zebra", "Z2"}, {"pop", "Zebra", "Z3"}, {"pop", "Zebra", "new1"}},
       {{"Zebra", 4}, {"Lion", 1}}},
      {"a returned instance is handed out again, not a copy",
       {{"pop", "Zebra", "Z1"}, {"pop", "Zebra", "Z2"}, {"return", "Zebra", "Z2"}, {"pop", "Zebra", "Z2"}, {"pop", "Zebra", "Z3"}},
       {{"Zebra", 3}}},
      {"returned twice, handed out once",
       {{"pop", "Zebra", "Z1"}, {"return", "Zebra", "Z1"}, {"return", "Zebra", "Z1"}, {"pop", "Zebra", "Z1"},
        {"pop", "Zebra", "Z2"}, {"pop", "Zebra", "Z3"}, {"pop", "Zebra", "new1"}},
       {{"Zebra", 4}}},
      {"copies are reused in the order they were made",
       {{"pop", "Lion", "L1"}, {"pop", "Lion", "new1"}, {"pop", "Lion", "new2"}, {"returnAny", "", "new1"},
        {"returnAny", "", "L1"}, {"pop", "Lion", "L1"}, {"pop", "Lion", "new1"}, {"pop", "Lion", "new3"}},
       {{"Lion", 4}, {"Zebra", 3}}},
      {"return without a key finds the second kind and frees only its node",
       {{"pop", "Zebra", "Z1"}, {"pop", "Lion", "L1"}, {"returnAny", "", "L1"}, {"pop", "Zebra", "Z2"}, {"pop", "Lion", "L1"}},
       {{"Zebra", 3}, {"Lion", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoolScene s;
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_NE(s.pool, nullptr);
    EXPECT_EQ(MonoPull::Instance.get(), s.pool);
    // Copies have no name known in advance, so the object behind a "new" label is remembered here
    // when it first appears.
    std::map<std::string, eng::GameObject*> seen;  // label -> object
    for (const Op& op : c.ops) {
      const std::string what = std::string(op.op) + " " + op.key + " " + op.name;
      SCOPED_TRACE(what);
      const std::string label = op.name;
      if (std::string(op.op) == "pop") {
        eng::GameObject* got = s.pool->Pop(op.key);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->activeSelf());
        EXPECT_EQ(got->parent(), s.find(std::string("Pool/") + op.key)) << "stays under its category";
        // The first time a "new" label appears, the object must differ from all those labelled so
        // far; after that the same label must bring back the same object.
        if (label.rfind("new", 0) == 0 && !seen.count(label)) {
          for (auto& [l, o] : seen) EXPECT_NE(o, got) << "a copy is a new object, not " << l;
          EXPECT_NE(got, s.find(std::string("Pool/") + op.key)->child(0)) << "the template is never handed out";
          seen[label] = got;
        } else {
          // A ready-made instance is looked up by its scene path once, then compared through the
          // map like the copies.
          if (!seen.count(label)) seen[label] = s.find(std::string("Pool/") + op.key + "/" + label);
          EXPECT_EQ(got, seen[label]);
        }
      } else {
        // at() throws on an unknown label, so a case may only return what it popped earlier.
        eng::GameObject* obj = seen.at(label);
        if (std::string(op.op) == "return") s.pool->Return(obj, op.key);
        else s.pool->Return(obj);
        EXPECT_FALSE(obj->activeSelf());
      }
    }
    for (auto& [key, n] : c.nodes) EXPECT_EQ(s.pool->hash.at(key).size(), std::size_t(n)) << key;
    EXPECT_FALSE(s.find("Pool/Zebra/ZebraTemplate")->activeSelf()) << "the pool never switches the template on";
    EXPECT_FALSE(s.find("Pool/Lion/LionTemplate")->activeSelf());
  }
}

TEST(Pool, CopiesKeepTheTemplatePlaceAndAreFreeUntilPopped) {
  PoolScene s;
  ASSERT_TRUE(s.ok) << s.error;
  // Uses up the three ready-made zebras, so the copy made next is the only free node and the later
  // Pop has to choose it.
  for (int i = 0; i < 3; ++i) s.pool->Pop("Zebra");
  // Extend only adds a node; marking it taken and switching its object on is left to Pop.
  MonoPull::PullNode* node = s.pool->Extend("Zebra");
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->active);
  eng::GameObject* copy = node->obj.get();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), s.find("Pool/Zebra"));
  EXPECT_FALSE(copy->activeSelf()) << "copied switched off, like its template";
  EXPECT_EQ(copy->transform().localPosition(), eng::vec3(0, 0, 5));
  EXPECT_EQ(s.pool->Pop("Zebra"), copy) << "the free copy comes next";
  s.step(2);
  EXPECT_TRUE(copy->activeInHierarchy());
}

TEST(Pool, SceneDataFaultsAreLoggedAndTheRestKeepsWorking) {
  PoolScene s;
  ASSERT_TRUE(s.ok) << s.error;
  // Init: a category without a template and a second one of the same name are left out.
  EXPECT_TRUE(s.logs.has("Pool/Empty")) << s.logs.joined();
  EXPECT_TRUE(s.logs.has("a second category named \"Zebra\"")) << s.logs.joined();
  EXPECT_FALSE(s.pool->Has("Empty"));
  EXPECT_EQ(s.pool->hash.size(), 2u);
  // Fetched by index because its path is the same as the first Zebra's.
  eng::GameObject* second = s.find("Pool")->child(2);
  for (const auto& n : s.pool->hash.at("Zebra")) EXPECT_NE(n.obj->parent(), second) << "the first Zebra wins";

  // An empty logged text means the call must leave the log silent; otherwise exactly one line is
  // expected.
  struct Fault {
    const char* what;
    std::function<void(MonoPull&)> call;
    const char* logged;
  };
  eng::GameObject* stray = s.find("Stray");
  // Neither z1 nor l1 is popped before the faults run, so both are still free at the end, where
  // the pops expect them first.
  eng::GameObject* z1 = s.find("Pool/Zebra/Z1");
  eng::GameObject* l1 = s.find("Pool/Lion/L1");
  const Fault faults[] = {
      {"pop of an unknown key", [](MonoPull& p) { EXPECT_EQ(p.Pop("Unicorn"), nullptr); }, "no category \"Unicorn\""},
      {"pop of a left-out category", [](MonoPull& p) { EXPECT_EQ(p.Pop("Empty"), nullptr); }, "no category \"Empty\""},
      {"return under an unknown key", [&](MonoPull& p) { p.Return(z1, "Unicorn"); }, "no category \"Unicorn\" to take"},
      {"return of another kind's instance", [&](MonoPull& p) { p.Return(l1, "Zebra"); }, "\"Pool/Lion/L1\" is not an instance of \"Zebra\""},
      {"return of an object outside the pool", [&](MonoPull& p) { p.Return(stray); }, "\"Stray\" is not in the pool"},
      {"return of null", [](MonoPull& p) { p.Return(nullptr); p.Return(nullptr, "Zebra"); }, ""},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // Cleared for each fault, so the count of one line covers this call alone.
    s.logs.clear();
    f.call(*s.pool);
    if (*f.logged) {
      EXPECT_TRUE(s.logs.has(f.logged)) << s.logs.joined();
      EXPECT_TRUE(s.logs.has("Pool")) << "names the pool's object";
      EXPECT_EQ(s.logs.lines().size(), 1u) << s.logs.joined();
    } else {
      EXPECT_TRUE(s.logs.lines().empty()) << s.logs.joined();
    }
  }
  EXPECT_TRUE(stray->activeSelf()) << "an object the pool does not own is left as it is";

  s.logs.clear();
  // Needs a key not used above: "Unicorn" and "Empty" have already had their one line, and would
  // now log nothing.
  for (int i = 0; i < 5; ++i) s.pool->Pop("Griffin");
  EXPECT_EQ(s.logs.lines().size(), 1u) << "one line per key, not per call";

  // Also shows that the refused returns changed no node: the first free instance of each kind is
  // still the first in its list.
  EXPECT_EQ(s.pool->Pop("Zebra"), z1) << "the good kinds still work";
  EXPECT_EQ(s.pool->Pop("Lion"), l1);
  s.step(3);
}

TEST(Pool, AnInstanceDestroyedBehindThePoolsBackIsSkipped) {
  PoolScene s;
  ASSERT_TRUE(s.ok) << s.error;
  eng::destroy(s.find("Pool/Zebra/Z1"));
  // Lets the destruction take effect before the pop, which then meets a node whose object is gone
  // and has to move on to Z2.
  s.step();
  EXPECT_EQ(s.pool->Pop("Zebra"), s.find("Pool/Zebra/Z2"));
}

}  // namespace
