// The creatures and their state graphs.
#include "tools/animgen/Recipe.h"

namespace animgen {

namespace {

using Json = nlohmann::ordered_json;

// The common motion of the three crocodiles. Each takes its own copy and then changes fields, so a
// number tuned here reaches all of them except where a recipe sets its own, as the baby does with
// its two cycle lengths and attackLength. Fields not set here, such as strike and headDown, keep
// the defaults of Recipe.
Recipe crocodileBase() {
  Recipe r;
  r.family = Family::Crocodile;
  // Short sprawled legs cover little ground a step: long sweeps (the leg stretches to keep a
  // standing foot on its line), and a run that is mostly in the air.
  r.walk = {.length = 0.8f, .swing = 44, .lift = 0.35f, .roll = 2, .rock = 7, .nod = 2, .tail = 9, .raise = 8, .duty = 0.55f};
  // With a duty of 0.3 each foot stands 0.3 * 0.55 = 0.165 s of a cycle and is off the ground for
  // the other 0.385 s.
  r.run = {.length = 0.55f, .swing = 42, .lift = 0.45f, .roll = 2, .rock = 10, .nod = 3, .tail = 12, .raise = 18, .duty = 0.3f};
  r.idleLength = 5;
  r.breath = 0.02f;
  r.look = 10;
  r.idleTail = 6;
  r.gape = 20;
  r.eatLength = 3.2f;
  r.attackLength = 0.7f;
  r.lunge = 1.0f;
  return r;
}

// Builds the list in the order recipes() hands it out. push_back copies, so a field must be set
// before its recipe is pushed. Giving a gait a braced list replaces the whole Gait: members left
// out go back to the struct's defaults, not to what crocodileBase had set, and the named ones must
// stay in the order Gait declares them.
std::vector<Recipe> makeRecipes() {
  std::vector<Recipe> out;

  Recipe croc = crocodileBase();
  croc.controller = "Crocodile";
  croc.model = "crocodile";
  croc.about = "The player crocodile: idles, walks while \"Moving\" (playback follows \"Speed\", backwards when it is\n"
               "negative), bites on the \"Attack\" trigger and eats on \"Event\" from any state; \"Jump\" and \"Death\" are\n"
               "played by code.";
  croc.graph = Graph::Player;
  // Backing off: shorter, careful steps, the head raised.
  croc.back = {.length = 0.8f, .swing = 38, .lift = 0.3f, .roll = 1.5f, .rock = 4, .nod = 1, .neck = -4, .tail = 6, .raise = 6, .duty = 0.6f};
  // Here swing is degrees of turning in one stance, not a leg's sweep. With a duty of 0.5 a stance
  // lasts 0.4 s of the 0.8 s cycle.
  croc.turn = {.length = 0.8f, .swing = 14, .lift = 0.3f, .roll = 1, .nod = 1, .tail = 6, .raise = 4, .duty = 0.5f};
  croc.runFrom = 2.6f;
  // Legs this short can only plant at a dash by leaping: a bound of about 3.7 strides a
  // second at 13 m/s, each foot down for a few hundredths of a second, legs stretched no
  // further than a walk's.
  croc.dash = {.length = 0.5f, .swing = 34, .lift = 0.4f, .roll = 1, .rock = 0, .lean = 0, .nod = 6, .tail = 5, .tailLift = 6, .raise = 4, .duty = 0.1f, .snap = 0.2f};
  // Must stay above runFrom: playerGraph tries Dash before Run, and drops back to Run only under
  // 0.85 * 8 = 6.8 m/s.
  croc.dashFrom = 8;
  out.push_back(croc);

  Recipe wild = crocodileBase();
  wild.controller = "CrocodileWild";
  wild.model = "crocodile_wild";
  wild.about = "A wild crocodile: the animals' graph, plus \"Moving\", \"Speed\" and \"InterractRange\" for\n"
               "when it follows the player as a companion.";
  wild.graph = Graph::Companion;
  out.push_back(wild);

  Recipe baby = crocodileBase();
  baby.controller = "CrocodileBaby";
  baby.model = "crocodile_baby";
  baby.about = "A baby crocodile: the wild crocodile's graph on the small rig, with a quicker step.";
  baby.graph = Graph::Companion;
  // Changes the one member and keeps the base's swing, lift and duty: the same step, taken 1 / 0.7
  // = 1.43 times a second instead of 1 / 0.8 = 1.25.
  baby.walk.length = 0.7f;
  baby.run.length = 0.4f;
  baby.attackLength = 0.55f;
  baby.fall = -1;
  out.push_back(baby);

  // From here on the recipes start from a plain Recipe, so they are quadrupeds on the Animal graph
  // unless they say otherwise, and runFrom and dashFrom stay 0 because animalGraph does not read
  // them.
  Recipe zebra;
  zebra.controller = "Zebra";
  zebra.model = "zebra";
  zebra.about = "Zebra: grazes, walks, gallops off when scared and kicks with its hind legs when cornered.";
  zebra.walk = {.length = 1.1f, .swing = 20, .lift = 0.1f, .roll = 2, .nod = 5, .tail = 8};
  zebra.run = {.length = 0.6f, .swing = 32, .lift = 0.16f, .roll = 1.5f, .rock = 3, .lean = 2, .nod = 7, .neck = 12, .tail = 10, .tailLift = 25, .duty = 0.35f};
  zebra.look = 20;
  zebra.idleTail = 18;
  zebra.neckDown = 95;
  zebra.headDown = -65;
  zebra.bodyDip = 4;
  zebra.strike = Strike::Kick;
  zebra.attackLength = 0.9f;
  out.push_back(zebra);

  Recipe elephant;
  elephant.controller = "Elephant";
  elephant.model = "elephant";
  elephant.about = "Elephant: slow and heavy; ears flap, the trunk swings and feeds the mouth, and it rears\n"
                   "and stamps when it fights.";
  elephant.walk = {.length = 1.8f, .swing = 14, .lift = 0.07f, .roll = 2.5f, .nod = 2, .tail = 10, .ears = 10, .trunk = 8};
  elephant.run = {.length = 1.1f, .swing = 22, .lift = 0.1f, .roll = 2, .rock = 2, .lean = 1, .nod = 3, .neck = -4, .tail = 8,
                  .tailLift = 20, .ears = 35, .trunk = 12, .duty = 0.35f};
  elephant.idleLength = 6;
  elephant.look = 8;
  elephant.idleTail = 8;
  elephant.idleEars = 18;
  elephant.idleTrunk = 8;
  elephant.headDown = 10;
  elephant.strike = Strike::Rear;
  elephant.attackLength = 1.5f;
  elephant.fall = -1;
  out.push_back(elephant);

  Recipe lion;
  lion.controller = "Lion";
  lion.model = "lion";
  lion.about = "Lion: prowls, charges low with its tail up and lunges to bite.";
  lion.walk = {.length = 1.0f, .swing = 22, .lift = 0.12f, .roll = 2.5f, .nod = 3, .tail = 12};
  lion.run = {.length = 0.5f, .swing = 36, .lift = 0.18f, .roll = 1, .rock = 5, .lean = 3, .nod = 4, .neck = 8, .tail = 12, .tailLift = 25, .duty = 0.35f};
  lion.look = 25;
  lion.idleTail = 15;
  lion.headDown = 60;
  lion.bodyDip = 10;
  lion.lunge = 0.5f;
  lion.attackLength = 0.75f;
  out.push_back(lion);

  Recipe boar;
  boar.controller = "Boar";
  boar.model = "boar";
  boar.about = "Warthog: trots with its tail up, roots in the ground and hooks upward with its tusks.";
  boar.walk = {.length = 0.7f, .swing = 22, .lift = 0.12f, .roll = 2, .nod = 4, .tail = 10};
  boar.run = {.length = 0.36f, .swing = 34, .lift = 0.18f, .roll = 1, .rock = 4, .lean = 2, .nod = 5, .neck = 6, .tail = 6, .duty = 0.35f};
  boar.look = 20;
  boar.idleTail = 15;
  boar.headDown = 45;
  boar.bodyDip = 6;
  boar.chew = 4;
  boar.strike = Strike::Gore;
  boar.lunge = 0.5f;
  boar.fall = -1;
  out.push_back(boar);

  Recipe rhino;
  rhino.controller = "Rhinoceros";
  rhino.model = "rhinoceros";
  rhino.about = "Rhinoceros: heavy trot, charges head down and tosses its horn.";
  rhino.walk = {.length = 1.3f, .swing = 17, .lift = 0.08f, .roll = 2.5f, .nod = 3, .tail = 10};
  rhino.run = {.length = 0.7f, .swing = 28, .lift = 0.13f, .roll = 1.5f, .rock = 3, .lean = 2, .nod = 4, .neck = 10, .tail = 8, .tailLift = 30, .duty = 0.35f};
  rhino.look = 12;
  rhino.idleTail = 12;
  rhino.headDown = 35;
  rhino.bodyDip = 5;
  rhino.strike = Strike::Gore;
  rhino.lunge = 0.4f;
  rhino.attackLength = 0.9f;
  out.push_back(rhino);

  Recipe hippo;
  hippo.controller = "Hippo";
  hippo.model = "hippo";
  hippo.about = "Hippo: waddles on stubby legs, yawns wide when idle and lunges with its jaws open.";
  hippo.walk = {.length = 1.3f, .swing = 16, .lift = 0.08f, .roll = 3, .nod = 3, .tail = 15};
  hippo.run = {.length = 0.7f, .swing = 26, .lift = 0.12f, .roll = 2, .rock = 3, .lean = 1, .nod = 4, .tail = 12, .duty = 0.35f};
  hippo.look = 12;
  hippo.idleTail = 15;
  hippo.gape = 45;
  hippo.headDown = 30;
  hippo.bodyDip = 4;
  hippo.strike = Strike::Gape;
  hippo.lunge = 0.5f;
  hippo.attackLength = 0.9f;
  hippo.fall = -1;
  out.push_back(hippo);

  Recipe wolf;
  wolf.controller = "Wolf";
  wolf.model = "wolf";
  wolf.about = "Wolf: lopes with its head low, tears at the ground to eat and lunges to bite.";
  wolf.walk = {.length = 0.8f, .swing = 22, .lift = 0.12f, .roll = 2, .nod = 4, .tail = 10};
  wolf.run = {.length = 0.42f, .swing = 36, .lift = 0.18f, .roll = 1, .rock = 5, .lean = 2, .nod = 4, .neck = 15, .tail = 10, .tailLift = 20, .duty = 0.35f};
  wolf.look = 25;
  wolf.neckDown = 50;
  wolf.headDown = 20;
  wolf.bodyDip = 6;
  wolf.chew = 4;
  wolf.lunge = 0.5f;
  wolf.attackLength = 0.7f;
  out.push_back(wolf);

  Recipe snake;
  snake.controller = "Snake";
  snake.model = "snake";
  snake.about = "Snake: lies in an S tasting the air, slithers by a wave down its segments, rears and strikes.";
  snake.family = Family::Snake;
  // The members left out are not zero: lift is still 0.1 and duty 0.6 by default, so code for this
  // family has to ignore what does not apply to a body without legs.
  snake.walk = {.length = 1.2f, .swing = 28, .nod = 2};
  snake.run = {.length = 0.7f, .swing = 34, .nod = 3};
  snake.idleLength = 5;
  snake.breath = 0.3f;
  snake.look = 15;
  snake.eatLength = 3.5f;
  snake.attackLength = 0.8f;
  out.push_back(snake);

  Recipe mouse;
  mouse.controller = "Mouse";
  mouse.model = "mouse";
  mouse.about = "Mouse: quick little steps, twitching ears, nibbling.";
  mouse.walk = {.length = 0.32f, .swing = 24, .lift = 0.2f, .roll = 3, .nod = 5, .tail = 15};
  mouse.run = {.length = 0.18f, .swing = 34, .lift = 0.25f, .roll = 2, .rock = 6, .lean = 2, .nod = 5, .neck = 5, .tail = 12, .tailLift = 10, .duty = 0.35f};
  mouse.idleLength = 3;
  mouse.look = 30;
  mouse.idleTail = 20;
  mouse.idleEars = 15;
  mouse.eatLength = 3;
  mouse.headDown = 30;
  mouse.bodyDip = 8;
  mouse.chew = 8;
  mouse.lunge = 1.0f;
  mouse.attackLength = 0.45f;
  out.push_back(mouse);

  return out;
}

// ---- the graphs ----

Json param(const char* name, const char* type) { return Json{{"name", name}, {"type", type}}; }
// Adds a starting value. The template keeps the value's own type, so true is written as a JSON
// boolean and 1 as a number; the overload without a value writes no "default" key at all.
template <class V>
Json param(const char* name, const char* type, V value) {
  Json j = param(name, type);
  j["default"] = value;
  return j;
}

// The mode is the word "true" or "false" as a string, not a JSON boolean.
Json is(const char* p, bool v = true) { return Json{{"parameter", p}, {"mode", v ? "true" : "false"}}; }
// For triggers: the condition names the parameter and carries no mode or value.
Json fired(const char* p) { return Json{{"parameter", p}}; }
// Strict, like more() below. Together with equal() they split a speed at 0 into three cases that
// do not overlap: below, exactly 0 and above.
Json less(const char* p, float v) { return Json{{"parameter", p}, {"mode", "<"}, {"value", v}}; }
Json more(const char* p, float v) { return Json{{"parameter", p}, {"mode", ">"}, {"value", v}}; }
Json equal(const char* p, float v) { return Json{{"parameter", p}, {"mode", "=="}, {"value", v}}; }
// Locomotion states play at the pace of the body's real motion over the ground, which the
// game writes into "GroundSpeed" (m/s) or "TurnSpeed" (deg/s); their clips say what they cover.
const Json kOnGround{{"motionParameter", "GroundSpeed"}};
// Used by the player's Turn, where GroundSpeed is 0 and could give the clip no pace.
const Json kOnTheSpot{{"motionParameter", "TurnSpeed"}};

// No "exitTime" is written, so the conditions alone decide when it is taken. Entries in one
// condition list must hold together; alternatives are written as separate transitions.
Json go(const char* to, float duration, Json conditions) { return Json{{"to", to}, {"duration", duration}, {"conditions", std::move(conditions)}}; }
// As go(), but held back until exitTime, a share of the clip with 1 as its end. With no conditions
// the key is left out and the transition is taken as soon as that point is reached.
Json goAtEnd(const char* to, float duration, Json conditions = Json::array(), float exitTime = 1) {
  Json j{{"to", to}, {"exitTime", exitTime}, {"duration", duration}};
  if (!conditions.empty()) j["conditions"] = std::move(conditions);
  return j;
}

// The name serves as the clip's name too, so buildClips has to make a clip under the same name.
// Entries of `extra` are copied over what is already there and can replace it. "loop" and
// "transitions" are written only when they say something, so Death ends up with neither.
Json state(const char* name, bool loop, Json transitions, Json extra = Json::object()) {
  Json j{{"name", name}, {"clip", name}};
  if (loop) j["loop"] = true;
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  if (!transitions.empty()) j["transitions"] = std::move(transitions);
  return j;
}

// Adds the elements one by one; pushing the list itself would nest it as a single entry. Inside,
// `more` is the list and hides the condition function of that name.
void append(Json& list, const Json& more) {
  for (const Json& j : more) list.push_back(j);
}

// An aroused animal strikes once its foe is in reach, else runs. Each way into the attack
// comes twice, first with "AttackEnable": a re-arm that came while it ran is used up here,
// so it cannot fire a second bite straight after the first.
Json strikeWhenInReach(bool companion, bool needAgrro) {
  // Gives two transitions for a plain animal and four for a companion: AttackRange with the
  // trigger, AttackRange without, then the same pair for InterractRange. A caller that passes
  // needAgrro as false must put its own way out for a calm animal in front, as Run does.
  Json out = Json::array();
  std::vector<const char*> reach{"AttackRange"};
  if (companion) reach.push_back("InterractRange");  // what a companion is told instead
  for (const char* r : reach) {
    Json base = Json::array();
    if (needAgrro) base.push_back(is("Agrro"));
    base.push_back(is(r));
    // A copy, so that the trigger is not added to the plain transition pushed after it.
    Json armed = base;
    armed.push_back(fired("AttackEnable"));
    out.push_back(go("Attack", 0.1f, armed));
    out.push_back(go("Attack", 0.1f, base));
  }
  return out;
}
// The exact opposite of being in reach: either range is enough to strike, so a companion is out of
// reach only when both are false.
Json outOfReach(bool companion) {
  Json c = Json::array({is("AttackRange", false)});
  if (companion) c.push_back(is("InterractRange", false));
  return c;
}

// Builds the graph of the wild animals and companions. Calm animals move between Idle, Eat and
// Walk; an aroused one goes to Run or Attack, and Attack leads to AttackIdle, which waits for the
// next strike. Transitions are listed by priority, so their order within a state matters.
// Conditions on Moving and InterractRange are added only for a companion, since only its
// controller declares them.
Json animalGraph(const Recipe& r) {
  const bool companion = r.graph == Graph::Companion;
  // Idle starts as true because Walk is entered when it is false: without the default a new animal
  // would set off before the game had written anything.
  Json params = Json::array({param("Idle", "bool", true), param("Agrro", "bool"), param("AttackRange", "bool"), param("AttackEnable", "trigger"),
                             param("Rnd", "float"), param("DamageTaken", "trigger"), param("GroundSpeed", "float")});
  if (companion) append(params, Json::array({param("Moving", "bool"), param("InterractRange", "bool")}));

  // From any calm state: to a fight, or off walking.
  Json aroused = strikeWhenInReach(companion, true);
  // For a companion the finished list reads Agrro, AttackRange false, InterractRange false,
  // GroundSpeed above 0. The last one also stops a loop: Run falls back to Idle at a speed of
  // exactly 0, and Idle must not send it straight back.
  Json run = outOfReach(companion);
  run.insert(run.begin(), is("Agrro"));
  run.push_back(more("GroundSpeed", 0));  // only once it really moves
  aroused.push_back(go("Run", 0.2f, run));
  Json startWalking = Json::array({go("Walk", 0.25f, Json::array({is("Idle", false), is("Agrro", false)}))});
  // A second way in, not an extra condition: a companion told to move walks even while "Idle" is
  // still true.
  if (companion) startWalking.push_back(go("Walk", 0.25f, Json::array({is("Moving"), is("Agrro", false)})));

  // Fighting comes first, then walking. Eating is considered only at the end of the idle clip: a
  // Rnd of 0.2 starts a meal, while 0.35 or more lets Idle loop again.
  Json idle = aroused;
  append(idle, startWalking);
  idle.push_back(goAtEnd("Eat", 0.3f, Json::array({less("Rnd", 0.35f)})));  // now and then, a graze instead

  // The fight and walk transitions have no exit time, so they break off a meal at once; left
  // alone, it runs to its end and returns to Idle.
  Json eat = aroused;
  append(eat, startWalking);
  eat.push_back(goAtEnd("Idle", 0.3f));

  Json walk = aroused;
  // Has to deny each way into Walk. If a companion stopped on "Idle" alone while "Moving" was
  // still true, Idle would send it back to Walk, and the two states would keep swapping.
  Json stop = Json::array({is("Idle"), is("Agrro", false)});
  if (companion) stop.push_back(is("Moving", false));
  walk.push_back(go("Idle", 0.25f, stop));

  // Calming down comes first: "AttackRange" keeps its last value once the animal is calm.
  const Json calm = go("Idle", 0.25f, Json::array({is("Agrro", false)}));
  // With `calm` in front, the strikes after it can leave out the Agrro check.
  Json running = Json::array({calm});
  append(running, strikeWhenInReach(companion, false));

  // Unlike in Run, being in reach is not enough here: each further strike needs a fresh
  // "AttackEnable", which sets the pause between bites.
  Json waiting = Json::array({calm, go("Attack", 0.1f, Json::array({fired("AttackEnable"), is("AttackRange")}))});
  if (companion) waiting.push_back(go("Attack", 0.1f, Json::array({fired("AttackEnable"), is("InterractRange")})));
  // A charge held up short of reach (kept off the crocodile until the next range check)
  // stands instead of freezing mid-stride; from there it strikes or runs on as it moves.
  running.push_back(go("Idle", 0.2f, Json::array({is("Agrro"), equal("GroundSpeed", 0)})));
  // The foe has got away: the same conditions that start a run from Idle, so the animal stays here
  // until it really moves.
  waiting.push_back(go("Run", 0.2f, run));

  // Attack has no conditional way out: the strike plays to its end and passes to AttackIdle, even
  // if the animal has calmed down meanwhile.
  Json states = Json::array({
      state("Idle", true, idle),
      state("Eat", false, eat),
      state("Walk", true, walk, kOnGround),
      state("Run", true, running, kOnGround),
      state("Attack", false, Json::array({goAtEnd("AttackIdle", 0.15f)}), Json{{"behaviours", Json::array({Json{{"type", "NPCAttackSMB"}}})}}),
      state("AttackIdle", true, waiting),
      state("Death", false, Json::array()),  // played by code; nothing leaves it
  });
  return Json{{"parameters", params}, {"layers", Json::array({Json{{"name", "Base"}, {"default", "Idle"}, {"states", states}}})}};
}

// The player: Idle, then by the ground speed Walk, Run (from `runFrom`, back to Walk a little
// below it), Dash (likewise from `dashFrom`), WalkBack, or Turn on the spot when only
// turning; "Moving" false stands it.
Json playerGraph(const Recipe& r) {
  // Speed starts at 1 because Attack1 takes its playback speed from it, and the bite needs a
  // usable pace before the game writes one.
  Json params = Json::array({param("Speed", "float", 1), param("Moving", "bool"), param("Attack", "trigger"), param("Event", "trigger"),
                             param("GroundSpeed", "float"), param("TurnSpeed", "float")});
  // These apply whichever state is playing, so the states below do not list bites or meals
  // themselves. The bite stands first and wins if both triggers are set.
  Json anyState = Json::array({go("Attack1", 0.05f, Json::array({fired("Attack")})), go("Eat", 0.2f, Json::array({fired("Event")}))});
  anyState[0]["canTransitionToSelf"] = true;  // a second bite restarts the first
  // The gap between the two thresholds stops flicker. With runFrom at 2.6 the limit is 2.21, so at
  // 2.4 m/s a running crocodile keeps running and a walking one keeps walking.
  const float walkBelow = 0.85f * r.runFrom;
  // The way into each locomotion state, from a state that is none of them.
  auto into = [&](const char* to, float duration, float exitTime, bool atEnd) {
    // The speed conditions overlap: at 9 m/s those of Walk, Run and Dash all hold. Callers
    // therefore list the fastest state first.
    Json c = Json::array({is("Moving")});
    // Wrapped in std::string because comparing two const char* would compare addresses, not
    // letters.
    if (std::string(to) == "Dash") c.push_back(more("GroundSpeed", r.dashFrom));
    if (std::string(to) == "Run") c.push_back(more("GroundSpeed", r.runFrom));
    if (std::string(to) == "Walk") c.push_back(more("GroundSpeed", 0));
    if (std::string(to) == "WalkBack") c.push_back(less("GroundSpeed", 0));
    if (std::string(to) == "Turn") c.push_back(equal("GroundSpeed", 0));
    // exitTime counts only when atEnd is true; otherwise the value passed is ignored.
    return atEnd ? goAtEnd(to, duration, c, exitTime) : go(to, duration, c);
  };
  // The ways out of a one-shot clip. walkAfter is the share of the clip after which a moving
  // crocodile may leave; a standing one stays to the end. For Eat, 0.35 of an eatLength of 3.2 s
  // is 1.12 s.
  auto backToLocomotion = [&](float walkAfter) {
    Json out = Json::array();
    for (const char* to : {"Dash", "Run", "Walk", "WalkBack", "Turn"}) out.push_back(into(to, 0.15f, walkAfter, true));
    // Last and without conditions, so a crocodile that is not moving has a way out too.
    out.push_back(goAtEnd("Idle", 0.15f));
    return out;
  };
  // Stands first in each locomotion state's list, so stopping wins over a change of gait and the
  // transitions after it need not check "Moving".
  const Json stand = go("Idle", 0.2f, Json::array({is("Moving", false)}));
  Json idle = Json::array();
  // Once "Moving" is true one of these fits whatever the speed: Walk, WalkBack and Turn alone
  // cover above, below and exactly 0.
  for (const char* to : {"Dash", "Run", "Walk", "WalkBack", "Turn"}) idle.push_back(into(to, 0.2f, 0, false));
  // There is no direct way to Dash: a sudden 9 m/s goes through Run first. Turn needs a speed of
  // exactly 0, so even 0.01 m/s left over keeps the walk.
  Json walk = Json::array({stand, go("Run", 0.25f, Json::array({more("GroundSpeed", r.runFrom)})),
                           go("WalkBack", 0.2f, Json::array({less("GroundSpeed", 0)})), go("Turn", 0.2f, Json::array({equal("GroundSpeed", 0)}))});
  // Slowing down goes step by step as well. A run that stops dead while still "Moving" passes
  // through Walk, whose own transitions then lead to Turn or WalkBack.
  Json running = Json::array({stand, go("Walk", 0.25f, Json::array({less("GroundSpeed", walkBelow)})),
                              go("Dash", 0.15f, Json::array({more("GroundSpeed", r.dashFrom)}))});
  Json dashing = Json::array({stand, go("Run", 0.2f, Json::array({less("GroundSpeed", 0.85f * r.dashFrom)}))});
  Json back = Json::array({stand, go("Walk", 0.2f, Json::array({more("GroundSpeed", 0)})), go("Turn", 0.2f, Json::array({equal("GroundSpeed", 0)}))});
  Json turn = Json::array({stand, go("Walk", 0.2f, Json::array({more("GroundSpeed", 0)})), go("WalkBack", 0.2f, Json::array({less("GroundSpeed", 0)}))});
  // state() would ask for a clip called "Attack1", so the clip is set to "Attack" afterwards.
  Json attack = state("Attack1", false, backToLocomotion(1), Json{{"speedParameter", "Speed"}});
  attack["clip"] = "Attack";
  // No transition here leads to Jump or Death, as code starts them. Jump finds its own way back to
  // locomotion when its clip ends.
  Json states = Json::array({
      state("Idle", true, idle),
      state("Walk", true, walk, kOnGround),
      state("Run", true, running, kOnGround),
      state("Dash", true, dashing, kOnGround),
      state("WalkBack", true, back, kOnGround),
      state("Turn", true, turn, kOnTheSpot),
      attack,
      state("Eat", false, backToLocomotion(0.35f)),  // moving off cuts the meal short
      state("Jump", false, backToLocomotion(1)),
      state("Death", false, Json::array()),  // played by code as the last hit lands; nothing leaves it
  });
  return Json{{"parameters", params},
              {"layers", Json::array({Json{{"name", "Base"}, {"default", "Idle"}, {"anyState", anyState}, {"states", states}}})}};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to references
// into the list.
const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> all = makeRecipes();
  return all;
}

// Animal and Companion both go to animalGraph, which tells them apart itself. The JSON type keeps
// insertion order, so the assignments below also fix the order of the sections in the result.
Json buildController(const Rig& rig, const Recipe& r) {
  Json graph = r.graph == Graph::Player ? playerGraph(r) : animalGraph(r);
  Json out;
  out["parameters"] = graph["parameters"];
  out["clips"] = clipsJson(rig, buildClips(rig, r));
  out["layers"] = graph["layers"];
  return out;
}

}  // namespace animgen
