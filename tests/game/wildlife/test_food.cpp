// Edible things: kinds read from scene data by name or number, and the meal popup's text.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ui/TextMesh.h"
#include "game/ui/InGamePopup.h"
#include "game/wildlife/Food.h"
#include "game/wildlife/MonoPull.h"
#include "tests/game/ui/SceneRun.h"

namespace {

// Each test loads the f1_food scene afresh, sets up or reads its Food objects, and checks the
// result in the scene, the log or a state dump. In a meal, Eated() turns the food's values into
// the text of a popup taken from the pool under "Popup", then calls the OnEat listeners. The
// pool's Init has to run first for a popup to appear, but the listeners are called either way.
const std::filesystem::path kData = std::filesystem::path(__FILE__).parent_path() / "data";

TEST(Food, KindsComeFromSceneDataAsStoredNumbers) {
  f1::SceneRun s(kData, "f1_food");
  ASSERT_TRUE(s.ok) << s.error;
  Food* meat = s.get<Food>("Meat");
  Food* pond = s.get<Food>("Pond");
  EXPECT_EQ(meat->TypeOfFood(), FoodType::FoodSingle);
  // Pins the number itself, because scene data may store a kind as a number and renumbering the
  // enum would turn such entries into another food.
  EXPECT_EQ(int(meat->TypeOfFood()), 2);
  EXPECT_EQ(pond->TypeOfFood(), FoodType::WaterEndless);
  EXPECT_EQ(meat->interractale_type(), InterractableType::Food);
  EXPECT_EQ(meat->GetMB(), meat);
  EXPECT_TRUE(meat->enable_to_eat) << "edible unless the scene says otherwise";
  EXPECT_EQ(meat->task_keys, std::vector<std::string>{"meat"});
  // Stops the test here on a wrong size, since values[0] below would read past the end of an empty
  // list.
  ASSERT_EQ(pond->values.size(), 1u);
  EXPECT_EQ(pond->values[0].type, StatType::water);
  EXPECT_EQ(pond->values[0].value, 20);
  // The dump writes the kinds by name, so saved states and scene files agree.
  const auto dump = s.sim->dump().dump();
  EXPECT_NE(dump.find("\"WaterEndless\""), std::string::npos);
  EXPECT_NE(dump.find("\"hunger\""), std::string::npos);
}

TEST(Food, EatingShowsHealthAndFoodInAWhitePopupThenRaisesOnEat) {
  struct Case {
    const char* what;
    std::vector<StatValuePair> values;
    const char* text;
  };
  // The plus sign is fixed text, so -5 reads "+-5". A later pair of the same kind replaces an
  // earlier one: hunger 5 then 7 shows 7, not 12. A stat without a pair shows 0, and water and
  // energy are left out.
  const Case cases[] = {
      {"health, hunger and an unshown water gain", {{StatType::health, 10}, {StatType::hunger, 25}, {StatType::water, 5}},
       "Health +10 \n Food +25"},
      {"the last of two hunger pairs", {{StatType::hunger, 5}, {StatType::hunger, 7}}, "Health +0 \n Food +7"},
      {"a negative gain keeps its sign", {{StatType::health, -5}, {StatType::energy, 9}}, "Health +-5 \n Food +0"},
      {"nothing to gain", {}, "Health +0 \n Food +0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case keeps the previous popup out of the pool, so child(1) below is
    // this meal's.
    f1::SceneRun s(kData, "f1_food");
    ASSERT_TRUE(s.ok) << s.error;
    s.get<MonoPull>("Pool")->Init();
    Food* meat = s.get<Food>("Meat");
    meat->values = c.values;
    std::vector<Food*> eaten;
    meat->OnEat.add([&](Food* f) {
      eaten.push_back(f);
      // The popup is out before the listeners hear of the meal.
      EXPECT_TRUE(s.find("Pool/Popup")->child(1) && s.find("Pool/Popup")->child(1)->activeSelf());
    });
    meat->Eated();
    EXPECT_EQ(eaten, std::vector<Food*>{meat});
    // Child 0 is the template, so the first copy made from it sits at index 1.
    eng::GameObject* popup = s.find("Pool/Popup")->child(1);
    ASSERT_NE(popup, nullptr) << "a copy of the template";
    auto* text = popup->getComponent<eng::TextMesh>();
    EXPECT_EQ(text->text, c.text);
    EXPECT_EQ(text->color, (eng::Color{1, 1, 1, 1}));
    EXPECT_EQ(text->sortingOrder, 10);
    EXPECT_EQ(popup->transform().position(), eng::vec3(4, 4, -2)) << "3 above the food";
    EXPECT_FLOAT_EQ(popup->getComponent<InGamePopup>()->special_ttl, 1);
    EXPECT_TRUE(meat->gameObject()->activeSelf()) << "what becomes of the food is the listeners' call";
  }
}

TEST(Food, AMealCountsEvenWithoutPopups) {
  f1::SceneRun s(kData, "f1_food");
  ASSERT_TRUE(s.ok) << s.error;
  // No pool at all, then a pool without the "Popup" kind.
  Food* meat = s.get<Food>("Meat");
  int eaten = 0;
  meat->OnEat.add([&](Food*) { ++eaten; });
  meat->Eated();
  EXPECT_EQ(eaten, 1);
  // The rename must come before Init, which files each category under its object's name; the pool
  // then comes up without the key a meal asks for.
  s.find("Pool/Popup")->setName("Popups");
  s.get<MonoPull>("Pool")->Init();
  // Drops what was logged so far, so the message checked below can only come from the second meal.
  s.logs.clear();
  meat->Eated();
  EXPECT_EQ(eaten, 2);
  EXPECT_TRUE(s.logs.has("no category \"Popup\"")) << s.logs.joined();
  s.step(3);
}

}  // namespace
