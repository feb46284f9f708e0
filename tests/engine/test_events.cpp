// Multicast callback lists changed while they are being raised.
#include <gtest/gtest.h>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "tests/support/TestKinds.h"

namespace {
// Borrows the output list, which must outlive each raise. The name prefix shows which listener
// ran: "b" called with 5 adds "b5".
struct Listener {
  std::vector<std::string>* out;
  std::string name;
  void On(int v) { out->push_back(name + std::to_string(v)); }
};
}  // namespace

TEST(Events, MutationDuringRaise) {
  struct Case {
    const char* name;
    // Builds the list; handlers may mutate it while raised. Raised twice with 1 and 2.
    std::function<void(eng::Event<int>&, std::vector<std::string>&)> setup;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"no subscriber", [](auto&, auto&) {}, {}},
      {"order of adding",
       [](auto& e, auto& out) {
         e.add([&](int v) { out.push_back("a" + std::to_string(v)); });
         e.add([&](int v) { out.push_back("b" + std::to_string(v)); });
       },
       {"a1", "b1", "a2", "b2"}},
      {"added during a raise runs from the next raise",
       [](auto& e, auto& out) {
         e.add([&](int v) {
           out.push_back("a" + std::to_string(v));
           // The new handler misses the raise that added it: the first raise gives only "a1", the
           // second runs both in order of adding.
           if (v == 1) e.add([&](int w) { out.push_back("new" + std::to_string(w)); });
         });
       },
       {"a1", "a2", "new2"}},
      {"removing a later handler during a raise skips it at once",
       [](auto& e, auto& out) {
         // The id exists only after the second add, yet the first handler needs it, so they share
         // it through a pointer held by value that survives setup. The second raise removes the
         // same id again, which must do no harm.
         auto later = std::make_shared<eng::Event<int>::Id>();
         e.add([&e, &out, later](int v) {
           out.push_back("a" + std::to_string(v));
           e.remove(*later);
         });
         *later = e.add([&](int v) { out.push_back("b" + std::to_string(v)); });
       },
       {"a1", "a2"}},
      {"a handler removing itself",
       [](auto& e, auto& out) {
         auto self = std::make_shared<eng::Event<int>::Id>();
         // If remove destroyed the running handler at once, the next use of this string would read
         // freed heap memory; a short string could hide that inside the handler object.
         std::string captured = "long enough to live on the heap, not in a small buffer";
         *self = e.add([&e, &out, self, captured](int v) {
           e.remove(*self);
           out.push_back(captured.substr(0, 4) + std::to_string(v));  // captures still valid
         });
         e.add([&](int v) { out.push_back("b" + std::to_string(v)); });
       },
       {"long1", "b1", "b2"}},
      {"nested raise",
       [](auto& e, auto& out) {
         e.add([&](int v) {
           out.push_back("a" + std::to_string(v));
           // The guard ends the recursion, since the inner raise passes 10. The inner value
           // appears between "a1" and "a2".
           if (v == 1) e.raise(10);
         });
       },
       {"a1", "a10", "a2"}},
      {"clear during a raise",
       [](auto& e, auto& out) {
         e.add([&](int v) {
           out.push_back("a" + std::to_string(v));
           // Clearing stops the raise in progress too, so "b" never runs, and the second raise
           // finds an empty list.
           e.clear();
         });
         e.add([&](int v) { out.push_back("b" + std::to_string(v)); });
       },
       {"a1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Event<int> e;
    std::vector<std::string> out;
    c.setup(e, out);
    e.raise(1);
    e.raise(2);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Events, MemberHandlersRemoveByPair) {
  std::vector<std::string> out;
  Listener a{&out, "a"}, b{&out, "b"};
  eng::Event<int> e;
  e.add(&a, &Listener::On);
  e.add(&b, &Listener::On);
  EXPECT_TRUE(e.remove(&a, &Listener::On));
  // Removal reports whether the pair was found, so a second attempt gives false and leaves the
  // other listener alone.
  EXPECT_FALSE(e.remove(&a, &Listener::On));
  e.raise(5);
  EXPECT_EQ(out, std::vector<std::string>{"b5"});
  EXPECT_EQ(e.count(), 1u);
}

TEST(Events, HandlerOfADestroyedComponentIsDropped) {
  eng::Simulation sim(test::options());
  auto* holder = sim.scene().createObject("H")->addComponent<test::TAllFields>();
  eng::Event<int> e;
  e.add(holder, &test::TAllFields::SetInt);
  e.raise(3);
  EXPECT_EQ(holder->lastCall, "SetInt(3)");
  sim.scene().destroy(holder->gameObject());
  // The step lets the destruction go through before the next raise.
  sim.step(1);
  e.raise(4);  // would touch freed memory if the handler were kept
  // Counted after the raise, so the test does not settle whether the handler is dropped at
  // destruction or when the event is next raised.
  EXPECT_EQ(e.count(), 0u);
}
