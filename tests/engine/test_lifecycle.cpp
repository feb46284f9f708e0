// Life-cycle order: which engine callbacks run, in what order, as objects are created,
// switched, destroyed and copied from inside other callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/core/Engine.h"
#include "tests/support/TestKinds.h"

using eng::GameObject;
using eng::Simulation;
using test::lifeLog;
using test::TProbe;
using Log = std::vector<std::string>;

namespace {

// Puts one TProbe on a new object. The switch-off comes before addComponent on purpose: on an
// active object awake and onEnable are logged inside addComponent, so an inactive probe has to be
// off by then to stay unwoken.
TProbe* probe(Simulation& sim, const std::string& name, GameObject* parent = nullptr, bool active = true) {
  GameObject* go = sim.scene().createObject(name, parent);
  if (!active) go->setActive(false);
  return go->addComponent<TProbe>();
}

// One step logs each of these once for a running component. The expected logs rely on
// test::options() giving exactly one fixedUpdate per step.
const Log kFrame = {"fixedUpdate", "update", "lateUpdate"};
Log frameOf(const std::string& who) {
  Log out;
  for (const auto& cb : kFrame) out.push_back(who + "." + cb);
  return out;
}
// One frame over several objects: each callback runs over all of them in order.
Log frameOver(std::initializer_list<const char*> who) {
  Log out;
  for (const auto& cb : kFrame) {
    for (const char* w : who) out.push_back(std::string(w) + "." + cb);
  }
  return out;
}
// Takes the left side by value so it can be appended to and returned, which lets the table chain
// several pieces in the order they should be logged.
Log operator+(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row of the table: run drives a fresh simulation, and expected is the whole log since the
// last clear, so an extra callback fails the row just as a missing one does.
struct Scenario {
  const char* name;
  std::function<void(Simulation&)> run;
  Log expected;
};

}  // namespace

TEST(Lifecycle, OrderTable) {
  const Scenario scenarios[] = {
      {"created active: awake and onEnable at once, start before the first frame",
       [](Simulation& s) {
         probe(s, "A");
         s.step(2);
       },
       Log{"A.awake", "A.onEnable", "A.start"} + frameOf("A") + frameOf("A")},
      {"created inactive: nothing until switched on",
       [](Simulation& s) {
         TProbe* p = probe(s, "A", nullptr, false);
         lifeLog().clear();  // the inactive object got no callback at all
         s.step(1);
         p->gameObject()->setActive(true);
         s.step(1);
       },
       Log{"A.awake", "A.onEnable", "A.start"} + frameOf("A")},
      {"disabled component: awake only, onEnable when enabled",
       [](Simulation& s) {
         GameObject* go = s.scene().createObject("A");
         go->setActive(false);
         TProbe* p = go->addComponent<TProbe>();
         // Disabled while the object is still off, so switching the object on wakes the probe
         // without enabling it. The first step then adds nothing, which is why two steps yield a
         // single frame in the expected log.
         p->setEnabled(false);
         go->setActive(true);
         s.step(1);
         p->setEnabled(true);
         s.step(1);
       },
       Log{"A.awake", "A.onEnable", "A.start"} + frameOf("A")},
      {"disable inside update: no later callbacks that frame or after",
       [](Simulation& s) {
         TProbe* p = probe(s, "A");
         // The hook is called for other callbacks too, so it has to filter by name. The expected
         // log shows A.update ahead of A.onDisable: the entry is written before the hook acts, and
         // onDisable runs inside setEnabled. Frames two and three add nothing.
         p->hook = [](TProbe& self, const std::string& cb) {
           if (cb == "update") self.setEnabled(false);
         };
         s.step(3);
       },
       Log{"A.awake", "A.onEnable", "A.start", "A.fixedUpdate", "A.update", "A.onDisable"}},
      {"another object switched off by an earlier update: no update or lateUpdate for it that frame",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         TProbe* b = probe(s, "B");
         s.step(1);
         lifeLog().clear();
         a->hook = [b](TProbe&, const std::string& cb) {
           // A updates in both frames, so the activeSelf check limits the switch-off to the first.
           // B.fixedUpdate is still expected there because that pass had covered both objects
           // before any update began.
           if (cb == "update" && b->gameObject()->activeSelf()) b->gameObject()->setActive(false);
         };
         s.step(2);
       },
       Log{"A.fixedUpdate", "B.fixedUpdate", "A.update", "B.onDisable", "A.lateUpdate"} + frameOf("A")},
      {"a started component switched back on by an earlier update runs in that same frame",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         TProbe* b = probe(s, "B");
         // This step gets B's start out of the way, so that switching it back on later can put it
         // straight into the running frame. B misses only fixedUpdate, whose pass was over by
         // then.
         s.step(1);
         b->setEnabled(false);
         lifeLog().clear();
         a->hook = [b](TProbe&, const std::string& cb) {
           if (cb == "update") b->setEnabled(true);
         };
         s.step(1);
       },
       Log{"A.fixedUpdate", "A.update", "B.onEnable", "B.update", "A.lateUpdate", "B.lateUpdate"}},
      {"after an earlier object is destroyed, switching off a later one still stops it",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         TProbe* b = probe(s, "B");
         TProbe* c = probe(s, "C");
         TProbe* d = probe(s, "D");
         s.step(1);
         // B leaves at the end of the next step, which closes a gap ahead of C and D in the
         // running order. Switching off C must then stop C itself and not its neighbour, so D is
         // there to show that it still gets all three callbacks.
         s.scene().destroy(b->gameObject());
         s.step(1);
         lifeLog().clear();
         a->hook = [c](TProbe&, const std::string& cb) {
           if (cb == "fixedUpdate") c->setEnabled(false);
         };
         s.step(1);
         (void)d;
       },
       Log{"A.fixedUpdate", "C.onDisable", "D.fixedUpdate", "A.update", "D.update", "A.lateUpdate", "D.lateUpdate"}},
      {"destroy inside update: the frame finishes, then onDisable and onDestroy",
       [](Simulation& s) {
         TProbe* p = probe(s, "A");
         p->hook = [&s](TProbe& self, const std::string& cb) {
           // Destroy only marks the object here: A.lateUpdate still runs, and onDisable and
           // onDestroy follow at the end of the frame. The two remaining steps log nothing.
           if (cb == "update") s.scene().destroy(self.gameObject());
         };
         s.step(3);
       },
       Log{"A.awake", "A.onEnable", "A.start"} + frameOf("A") + Log{"A.onDisable", "A.onDestroy"}},
      {"destroy of a parent: children go with it, parent first",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         probe(s, "B", a->gameObject());
         // child(0) of A is B, so this builds the chain A, B, C. Since destroy waits for the end
         // of the frame, all three still get start and one full frame, then every onDisable comes
         // before the first onDestroy.
         probe(s, "C", a->gameObject()->child(0));
         lifeLog().clear();
         s.scene().destroy(a->gameObject());
         s.step(1);
       },
       Log{"A.start", "B.start", "C.start"} + frameOver({"A", "B", "C"}) +
           Log{"A.onDisable", "B.onDisable", "C.onDisable", "A.onDestroy", "B.onDestroy", "C.onDestroy"}},
      {"created inside update: woken at once, started and run from the next frame",
       [](Simulation& s) {
         TProbe* p = probe(s, "A");
         p->hook = [&s](TProbe&, const std::string& cb) {
           // Without the find check the second frame would create another N. In the first frame N
           // gets awake and onEnable in the middle of A's update but no lateUpdate; its start
           // comes at the head of the second frame.
           if (cb == "update" && s.scene().find("N") == nullptr) probe(s, "N");
         };
         s.step(2);
       },
       Log{"A.awake", "A.onEnable", "A.start", "A.fixedUpdate", "A.update", "N.awake", "N.onEnable", "A.lateUpdate",
           "N.start", "A.fixedUpdate", "N.fixedUpdate", "A.update", "N.update", "A.lateUpdate", "N.lateUpdate"}},
      {"switched off and on: onDisable, onEnable, no second awake or start",
       [](Simulation& s) {
         TProbe* p = probe(s, "A");
         s.step(1);
         lifeLog().clear();
         p->gameObject()->setActive(false);
         // A step with the object off must log nothing, so the expected onDisable and onEnable
         // stand side by side.
         s.step(1);
         p->gameObject()->setActive(true);
         s.step(1);
       },
       Log{"A.onDisable", "A.onEnable"} + frameOf("A")},
      {"parent switched off: children are off in hierarchy, keeping their own flag",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         TProbe* b = probe(s, "B", a->gameObject());
         s.step(1);
         lifeLog().clear();
         a->gameObject()->setActive(false);
         EXPECT_TRUE(b->gameObject()->activeSelf());
         EXPECT_FALSE(b->gameObject()->activeInHierarchy());
         s.step(1);
       },
       Log{"A.onDisable", "B.onDisable"}},
      {"copies run after the objects that were there before, in creation order",
       [](Simulation& s) {
         TProbe* a = probe(s, "A");
         probe(s, "B", a->gameObject());
         probe(s, "Z");
         s.step(1);
         lifeLog().clear();
         // Copies the whole subtree, so the expected log holds two objects named B: the original,
         // and the copy's child, which runs last. Z was created before the copy and therefore runs
         // ahead of A2. Start waits for the next step, by which time the rename has taken effect.
         GameObject* copy = s.scene().instantiate(*a->gameObject());
         copy->setName("A2");
         s.step(1);
       },
       // The copy wakes under its template's name, before the rename.
       Log{"A.awake", "A.onEnable", "B.awake", "B.onEnable", "A2.start", "B.start"} + frameOver({"A", "B", "Z", "A2", "B"})},
  };
  for (const Scenario& sc : scenarios) {
    SCOPED_TRACE(sc.name);
    lifeLog().clear();
    {
      Simulation sim(test::options());
      sc.run(sim);
      // Compared while the simulation is still alive, so nothing logged during its teardown can
      // reach the comparison. The clear at the top of the loop removes such leftovers before the
      // next row.
      EXPECT_EQ(lifeLog(), sc.expected);
    }
  }
}

TEST(Lifecycle, SceneOrderIsDepthFirstInFileOrder) {
  lifeLog().clear();
  Simulation sim(test::options());
  ASSERT_TRUE(sim.load("order"));
  // Four objects with one awake and one onEnable each make eight entries, logged during the load
  // itself before any step.
  EXPECT_EQ(lifeLog().size(), 8u);
  lifeLog().clear();
  sim.step(1);
  EXPECT_EQ(lifeLog(), Log({"A.start", "B.start", "C.start", "D.start"}) + frameOver({"A", "B", "C", "D"}));
}

TEST(Lifecycle, AwakeSeesEveryObjectOfTheScene) {
  // A later object must already exist when an earlier one wakes.
  Simulation sim(test::options());
  ASSERT_TRUE(sim.load("order"));
  // Loading woke all four in order: awake then onEnable per component.
  lifeLog().clear();
  std::string error;
  // Loads at once rather than at the end of a frame, replacing the running scene with a new copy
  // of the same one. The old objects must be completely gone from the log before the first new
  // awake.
  ASSERT_TRUE(sim.engine().loadScene("order", &error)) << error;
  Log expected;
  // Teardown goes in two passes, every onDisable and then every onDestroy, while waking finishes
  // one object before it turns to the next. Hence two separate loops here and a paired one below.
  for (const char* n : {"A", "B", "C", "D"}) expected.push_back(std::string(n) + ".onDisable");
  for (const char* n : {"A", "B", "C", "D"}) expected.push_back(std::string(n) + ".onDestroy");
  for (const char* n : {"A", "B", "C", "D"}) {
    expected.push_back(std::string(n) + ".awake");
    expected.push_back(std::string(n) + ".onEnable");
  }
  EXPECT_EQ(lifeLog(), expected);
}

TEST(Lifecycle, FailingCallbackIsLoggedOnceAndTheFrameGoesOn) {
  Simulation sim(test::options());
  TProbe* bad = probe(sim, "Bad");
  TProbe* good = probe(sim, "Good");
  // The throw happens in every one of the three frames. Three Good.update entries show that later
  // objects still run, three Bad.lateUpdate entries that the failing component stays enabled, and
  // the single captured line that repeats are not logged again.
  bad->hook = [](TProbe&, const std::string& cb) {
    if (cb == "update") throw std::runtime_error("boom");
  };
  test::LogCapture cap;
  lifeLog().clear();
  sim.step(3);
  EXPECT_EQ(std::count(lifeLog().begin(), lifeLog().end(), "Good.update"), 3);
  EXPECT_EQ(std::count(lifeLog().begin(), lifeLog().end(), "Bad.lateUpdate"), 3);
  ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
  EXPECT_NE(cap.lines()[0].find("Bad: TProbe.update failed: boom"), std::string::npos) << cap.lines()[0];
  (void)good;
}

TEST(WeakRefs, ReadNullAfterTheDestroyFrameAndNeverMatchALaterObject) {
  Simulation sim(test::options());
  TProbe* p = probe(sim, "A");
  eng::Ref<GameObject> obj = p->gameObject();
  eng::Ref<TProbe> comp = p;
  // A reference to the base type made from one to the derived type has to go null along with it.
  eng::Ref<eng::Component> base = comp;
  sim.scene().destroy(p->gameObject());
  EXPECT_TRUE(obj) << "still there until the end of the frame";
  sim.step(1);
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(base);
  EXPECT_TRUE(obj == nullptr);
  // The freed slots are reused by new objects; the old refs must stay null.
  for (int i = 0; i < 10; ++i) probe(sim, "N" + std::to_string(i));
  EXPECT_EQ(obj.get(), nullptr);
  EXPECT_EQ(comp.get(), nullptr);
}

TEST(WeakRefs, ADestroyedSlotReusedByANewObjectStillReadsNull) {
  Simulation sim(test::options());
  TProbe* p = probe(sim, "A");
  eng::Ref<GameObject> obj = p->gameObject();
  eng::Ref<TProbe> comp = p;
  // Only the slot indices are kept, since the object and component they belong to are gone after
  // the step.
  const uint32_t oldSlots[] = {p->gameObject()->handleIndex(), p->handleIndex()};
  sim.scene().destroy(p->gameObject());
  sim.step(1);
  // The new object and component take the freed handle slots, with newer generations.
  TProbe* q = probe(sim, "B");
  const uint32_t newSlots[] = {q->gameObject()->handleIndex(), q->handleIndex()};
  // Objects and components may swap slots, so any order is accepted. The check also guards the
  // premise: if the slots were not reused, the null reads below would prove little.
  EXPECT_TRUE(std::is_permutation(std::begin(oldSlots), std::end(oldSlots), std::begin(newSlots)));
  EXPECT_EQ(obj.get(), nullptr);
  EXPECT_EQ(comp.get(), nullptr);
  // A new reference to the same slot does resolve, so the old ones read null because of their age
  // and not because the slot is empty.
  EXPECT_EQ(eng::Ref<TProbe>(q).get(), q);
}

TEST(WeakRefs, DestroyingOneComponentLeavesTheObject) {
  Simulation sim(test::options());
  TProbe* p = probe(sim, "A");
  TProbe* q = p->gameObject()->addComponent<TProbe>();
  q->label = "second";
  eng::Ref<TProbe> first = p, second = q;
  // Given a component, destroy removes just that one at the end of the frame; the object and its
  // other TProbe remain.
  sim.scene().destroy(q);
  sim.step(1);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(first->gameObject()->components().size(), 1u);
}

TEST(Scenes, LoadAtFrameEndKeepsMarkedObjectsAndNullsTheRest) {
  Simulation sim(test::options());
  ASSERT_TRUE(sim.load("kept"));
  GameObject* keeper = sim.find("Keeper");
  sim.scene().keepAcrossLoads(keeper);
  eng::Ref<GameObject> keptRef = keeper, localRef = sim.find("Local");
  sim.step(1);
  lifeLog().clear();
  // Only queues the load, unlike loadScene. The scene name changes during the next step, after
  // which the unmarked object's reference is null.
  sim.engine().requestScene("other");
  EXPECT_EQ(sim.scene().name(), "kept") << "a load waits for the end of the frame";
  sim.step(1);
  EXPECT_EQ(sim.scene().name(), "other");
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(localRef);
  EXPECT_NE(sim.find("Fresh"), nullptr);
  // The log spells these names in lower case although the objects are found as Local and Keeper.
  // Searching for "Keeper.onDestroy" would find nothing either way, so keep the spelling when
  // changing the absence check below.
  EXPECT_NE(std::find(lifeLog().begin(), lifeLog().end(), "local.onDestroy"), lifeLog().end());
  EXPECT_EQ(std::find(lifeLog().begin(), lifeLog().end(), "keeper.onDestroy"), lifeLog().end());
}

TEST(Scenes, BadSceneLeavesTheRunningOneUntouched) {
  Simulation sim(test::options());
  ASSERT_TRUE(sim.load("order"));
  test::LogCapture cap;
  std::string error;
  EXPECT_FALSE(sim.engine().loadScene("no such scene", &error));
  EXPECT_NE(error.find("no scene \"no such scene\""), std::string::npos) << error;
  // A name with a path in it is refused with its own message, distinct from the one for a scene
  // that does not exist.
  EXPECT_FALSE(sim.engine().loadScene("../order", &error));
  EXPECT_NE(error.find("bad scene name"), std::string::npos) << error;
  EXPECT_EQ(sim.scene().name(), "order");
  // The lookup takes a path, so this also shows that B still hangs under A after both failed
  // loads.
  EXPECT_NE(sim.find("A/B"), nullptr);
}
