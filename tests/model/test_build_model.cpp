// Building models into scene objects: named parts at their joints, mirrors and tilts, the
// Model component in scene files and prefabs, copies, and the renderer's list of parts.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/model/BuildModel.h"
#include "engine/model/MeshPart.h"
#include "engine/model/Model.h"
#include "engine/model/ModelModule.h"
#include "tests/support/TestKinds.h"

using eng::vec3;

namespace {

// A body with a leg hanging from its hip, a head turned on its neck and a bare joint.
const char* kRig = R"({ "parts": [
  { "name": "Body", "shape": "box", "size": [1, 0.5, 2], "colour": "#808080", "position": [0, 1, 0] },
  { "name": "Leg", "parent": "Body", "shape": "box", "size": [0.2, 1, 0.2], "position": [0.4, -0.5, 0.8], "pivot": [0, 0.5, 0] },
  { "name": "Head", "parent": "Body", "shape": "box", "size": 0.4, "position": [0, 0.3, 1.2], "pivot": [0, 0, -0.2], "rotation": [0, 90, 0] },
  { "name": "Mouth", "parent": "Head", "shape": "none", "position": [0, 0, 0.3] }
] })";

// Compares the distance between the two points, so a single tolerance covers all three axes. 1e-5
// leaves room for float rounding at coordinates near 10, where neighbouring floats are about 1e-6
// apart. A mismatch is recorded and the test goes on.
void expectNear(vec3 a, vec3 b, const char* what) {
  EXPECT_NEAR(glm::length(a - b), 0.f, 1e-5f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                               << b.y << ", " << b.z << ")";
}

// A temporary content folder holding the rig and one scene, with a simulation that reads from it.
// dir is declared before sim because members are destroyed in reverse order, so the folder
// outlives the simulation using it.
struct World {
  test::TempDir dir;
  std::unique_ptr<eng::Simulation> sim;

  // Writes the files and creates the simulation but loads no scene. That lets a test add more
  // models or prefabs through dir before it calls load(), which is when the scene's references are
  // resolved.
  explicit World(const std::string& scene = R"({ "objects": [] })") {
    dir.write("models/rig.json", kRig);
    dir.write("scenes/s.json", scene);
    eng::SimulationOptions o = test::options();
    o.content = dir.path();
    sim = std::make_unique<eng::Simulation>(o);
  }
  eng::ModelModule& models() { return *sim->engine().module<eng::ModelModule>(); }
  std::shared_ptr<const eng::ModelData> model(const char* name) {
    std::string error;
    auto m = models().library().get(name, error);
    EXPECT_TRUE(m) << error;
    return m;
  }
  bool load(std::string* error = nullptr) { return sim->load("s", error); }
  // The length of the list the renderer draws from. One active rig adds 3 (Body, Leg and Head),
  // since Mouth has no mesh; the counts of 3, 6 and 9 in these tests are one, two and three rigs.
  std::size_t liveParts() { return models().meshParts().size(); }
};

}  // namespace

TEST(BuildModel, PartsAreObjectsNamedAndPlacedAtTheirJoints) {
  World w;
  ASSERT_TRUE(w.load());
  auto model = w.model("rig");
  eng::GameObject* root = w.sim->scene().createObject("Rig");
  root->transform().setLocalPosition({10, 0, 0});
  // Set before the build, because the parts are expected to have the root's layer once they are
  // made.
  root->setLayer(3);
  ASSERT_TRUE(eng::buildModel(*model, root));

  eng::GameObject* body = root->findChild("Body");
  eng::GameObject* leg = root->findChild("Body/Leg");
  eng::GameObject* head = root->findChild("Body/Head");
  eng::GameObject* mouth = root->findChild("Body/Head/Mouth");
  ASSERT_TRUE(body && leg && head && mouth);
  EXPECT_EQ(root->childCount(), 1u);
  EXPECT_EQ(body->childCount(), 2u);
  EXPECT_EQ(leg->layer(), 3);
  // Each object sits at its part's pivot: position + pivot in the parent's joint frame.
  expectNear(leg->transform().localPosition(), {0.4f, 0, 0.8f}, "hip");
  // Offsets add up from the root: (10, 0, 0) + Body (0, 1, 0) + hip (0.4, 0, 0.8). The hip itself
  // is the leg's position (0.4, -0.5, 0.8) plus its pivot (0, 0.5, 0).
  expectNear(leg->transform().position(), {10.4f, 1, 0.8f}, "hip in the world");
  expectNear(head->transform().localPosition(), {0, 0.3f, 1.0f}, "neck");
  // The turn belongs to the joint, so it carries children along: Mouth's offset (0, 0, 0.3)
  // becomes (0.3, 0, 0) and is added to the neck at (10, 1.3, 1).
  expectNear(head->transform().localEulerAngles(), {0, 90, 0}, "rest rotation");
  // The head is turned a quarter to the right, so its forward child sits to the right.
  expectNear(mouth->transform().position(), {10.3f, 1.3f, 1.0f}, "mouth");

  // Drawing parts carry their shared mesh; the bare joint draws nothing.
  auto* mp = leg->getComponent<eng::MeshPart>();
  ASSERT_TRUE(mp);
  EXPECT_EQ(mp->mesh.name, "rig/Leg");
  // Compares pointers, not contents: the component must refer to the model's own mesh rather than
  // a duplicate.
  EXPECT_EQ(mp->mesh.ptr, model->part("Leg")->mesh);
  EXPECT_EQ(mp->modelName(), "rig");
  EXPECT_EQ(mp->partName(), "Leg");
  EXPECT_EQ(mouth->getComponent<eng::MeshPart>(), nullptr);
  // findPart takes the bare part name at whatever depth it hangs, while findChild above needs the
  // whole path from the root.
  EXPECT_EQ(eng::findPart(root, "Mouth"), mouth);
  EXPECT_EQ(eng::findPart(root, "Tail"), nullptr);
}

TEST(BuildModel, TurningAPartSwingsItAboutItsPivot) {
  World w;
  ASSERT_TRUE(w.load());
  auto model = w.model("rig");
  // This overload takes the scene instead of an object and returns the root it made, here at the
  // origin.
  eng::GameObject* root = eng::buildModel(*model, w.sim->scene());
  eng::GameObject* leg = root->findChild("Body/Leg");
  const eng::Mesh& mesh = *leg->getComponent<eng::MeshPart>()->mesh.ptr;
  // The leg's mesh hangs from the object's origin, its hip, down to its foot 1 m below.
  EXPECT_NEAR(mesh.boundsMax.y, 0.f, 1e-6f);
  // The box is 1 m tall and centred on the part's position. With the pivot 0.5 above that centre,
  // the vertices run from y = 0 down to y = -1 in the joint's frame.
  EXPECT_NEAR(mesh.boundsMin.y, -1.f, 1e-6f);
  const vec3 foot(0, -1, 0);
  const vec3 hip = leg->transform().position();
  expectNear(leg->transform().transformPoint(foot), {0.4f, 0, 0.8f}, "foot at rest");

  // Swinging the leg back a quarter turn moves the foot; the hip stays where it was.
  leg->transform().setLocalEulerAngles({90, 0, 0});
  expectNear(leg->transform().position(), hip, "hip after the swing");
  // A quarter turn about x takes the foot's offset (0, -1, 0) to (0, 0, -1); added to the hip at
  // (0.4, 1, 0.8) this gives (0.4, 1, -0.2).
  expectNear(leg->transform().transformPoint(foot), {0.4f, 1, -0.2f}, "foot after the swing");
}

TEST(BuildModel, MirrorAndTiltShapeTheGeometryNotTheJoint) {
  World w;
  w.dir.write("models/pair.json", R"({ "parts": [
    { "name": "Body", "shape": "box", "size": 1 },
    { "name": "Arm L", "mirror": "Arm R", "parent": "Body", "shape": "cone", "axis": "-x", "size": [0.8, 0.2, 0.3],
      "position": [-0.9, 0, 0.1], "pivot": [0.4, 0, 0], "tilt": [0, 0, 30],
      "details": [ { "shape": "box", "size": 0.1, "position": [-0.3, 0.1, 0.05], "rotation": [10, 20, 30] } ] },
    { "name": "Hand L", "mirror": "Hand R", "parent": "Arm L", "shape": "box", "size": 0.1, "position": [-0.8, 0, 0] }
  ] })");
  ASSERT_TRUE(w.load());
  auto m = w.model("pair");
  const eng::ModelPart* l = m->part("Arm L");
  const eng::ModelPart* r = m->part("Arm R");
  ASSERT_TRUE(l && r);
  EXPECT_EQ(r->mirrorOf, "Arm L");
  EXPECT_EQ(m->part("Hand R")->parent, "Arm R") << "a mirrored child hangs from the mirrored parent";
  // The left joint is at position plus pivot, -0.9 + 0.4 = -0.5 in x. Mirroring negates x only, so
  // the right one is at 0.5 with y and z unchanged.
  expectNear(r->localPosition(), {0.5f, 0, 0.1f}, "mirrored joint");
  // Every corner of the left arm has its mirror image in the right arm, with a mirrored normal.
  ASSERT_EQ(l->mesh->vertexCount(), r->mesh->vertexCount());
  // Searches the whole right mesh for each left vertex, so the test does not depend on both meshes
  // listing their vertices in the same order.
  for (std::size_t i = 0; i < l->mesh->vertexCount(); ++i) {
    const vec3 p = l->mesh->positions[i] * vec3(-1, 1, 1);
    const vec3 n = l->mesh->normals[i] * vec3(-1, 1, 1);
    bool found = false;
    for (std::size_t k = 0; k < r->mesh->vertexCount() && !found; ++k) {
      found = glm::length(r->mesh->positions[k] - p) < 1e-5f && glm::length(r->mesh->normals[k] - n) < 1e-4f;
    }
    ASSERT_TRUE(found) << "vertex " << i;
  }
  // The tilt turned the geometry (the tip droops below the joint) but not the joint's frame.
  eng::GameObject* root = eng::buildModel(*m, w.sim->scene());
  eng::GameObject* arm = root->findChild("Body/Arm L");
  // Exact equality with the identity (w comes first): the tilt must leave no trace in the joint,
  // or animated rotations and child parts would inherit it.
  EXPECT_EQ(arm->transform().localRotation(), eng::quat(1, 0, 0, 0));
  // Measured from the joint, the cone's tip lies at (-0.8, 0, 0). Tilted 30 degrees about z it
  // moves to about (-0.69, -0.4), just past both limits; untilted, y would reach only about -0.1.
  EXPECT_LT(l->mesh->boundsMin.y, -0.35f);
  EXPECT_LT(l->mesh->boundsMin.x, -0.65f);
}

TEST(BuildModel, ScaleAppliesToEveryLength) {
  World w;
  w.dir.write("models/big.json", std::string(R"({ "base": "rig", "scale": 2 })"));
  ASSERT_TRUE(w.load());
  auto small = w.model("rig");
  auto big = w.model("big");
  // Has to hold before the loop, which pairs the parts of both models by index.
  ASSERT_EQ(small->parts.size(), big->parts.size());
  for (std::size_t i = 0; i < small->parts.size(); ++i) {
    SCOPED_TRACE(small->parts[i].name);
    expectNear(big->parts[i].localPosition(), small->parts[i].localPosition() * 2.f, "joint");
    // A bare joint has no mesh to compare, but its position has already been checked above.
    if (!small->parts[i].mesh) continue;
    expectNear(big->parts[i].mesh->boundsMin, small->parts[i].mesh->boundsMin * 2.f, "mesh");
  }
  EXPECT_EQ(big->triangleCount(), small->triangleCount());
}

TEST(BuildModel, DetachedObjectsGetNoParts) {
  World w;
  ASSERT_TRUE(w.load());
  auto model = w.model("rig");
  // Created directly rather than through a scene, so it belongs to none. The build must refuse,
  // say so in the log and leave the object without children.
  eng::GameObject loose("Loose");
  test::LogCapture log;
  EXPECT_FALSE(eng::buildModel(*model, &loose));
  EXPECT_EQ(loose.childCount(), 0u);
  EXPECT_NE(log.joined().find("\"Loose\" is not in one"), std::string::npos) << log.joined();
}

// ---- the Model component ---------------------------------------------------------------

TEST(ModelComponent, BuildsItsPartsAsTheObjectEntersTheScene) {
  World w(R"({ "objects": [
    { "name": "A", "position": [1, 0, 0], "components": [ { "type": "Model", "model": "rig" } ] },
    { "name": "Off", "active": false, "components": [ { "type": "Model", "model": "rig" } ] } ] })");
  ASSERT_TRUE(w.load());
  eng::GameObject* a = w.sim->find("A");
  ASSERT_TRUE(w.sim->find("A/Body/Head/Mouth"));
  EXPECT_EQ(a->getComponent<eng::Model>()->part("Leg"), w.sim->find("A/Body/Leg"));
  // One switched off has its parts too (a pooled animal switched on later builds nothing
  // then), but they are not drawn until it wakes, and waking builds no second set.
  eng::GameObject* off = w.sim->find("Off");
  EXPECT_EQ(off->childCount(), 1u);
  EXPECT_EQ(w.liveParts(), 3u);
  off->setActive(true);
  EXPECT_EQ(off->childCount(), 1u);
  EXPECT_EQ(w.liveParts(), 6u);

  // A model given only after the object entered the scene is built when it wakes.
  eng::GameObject* late = w.sim->scene().createObject("Late");
  // Switched off before the component is added, so that Model does not wake while its model is
  // still unset.
  late->setActive(false);
  auto* m = late->addComponent<eng::Model>();
  m->model = a->getComponent<eng::Model>()->model;
  EXPECT_EQ(late->childCount(), 0u);
  late->setActive(true);
  EXPECT_EQ(late->childCount(), 1u);
  EXPECT_EQ(w.liveParts(), 9u);

  // The dump names each part's mesh.
  const std::string dump = w.sim->dump().dump();
  EXPECT_NE(dump.find("\"rig/Leg\""), std::string::npos);
}

TEST(ModelComponent, ACopyKeepsOneSetOfPartsSharingTheMeshes) {
  World w(R"({ "objects": [ { "name": "A", "components": [ { "type": "Model", "model": "rig" } ] } ] })");
  ASSERT_TRUE(w.load());
  eng::GameObject* a = w.sim->find("A");
  eng::GameObject* copy = w.sim->scene().instantiate(*a);
  // The copy arrives with its parts already below it; a second build on entering the scene would
  // make this 2.
  EXPECT_EQ(copy->childCount(), 1u) << "the copied parts are used, not built again";
  auto* original = a->findChild("Body/Leg")->getComponent<eng::MeshPart>();
  auto* copied = copy->findChild("Body/Leg")->getComponent<eng::MeshPart>();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->mesh.ptr, original->mesh.ptr);
  EXPECT_EQ(w.liveParts(), 6u);

  // Switched off and destroyed parts leave the renderer's list.
  a->setActive(false);
  EXPECT_EQ(w.liveParts(), 3u);
  w.sim->scene().destroy(copy);
  // The count is read after a step, so that the destruction has been carried out. The original is
  // still switched off, which is why nothing is left.
  w.sim->step();
  EXPECT_EQ(w.liveParts(), 0u);
  a->setActive(true);
  EXPECT_EQ(w.liveParts(), 3u);
  const auto& list = w.models().meshParts();
  // No entry may still point to a part of the destroyed copy.
  for (eng::MeshPart* p : list) EXPECT_TRUE(p->gameObject()->isChildOf(a));
}

TEST(ModelComponent, APrefabBuildsInEachCopyOnly) {
  World w(R"({ "objects": [ { "prefab": "Beast", "name": "B1" } ] })");
  w.dir.write("prefabs/Beast.json", R"({ "name": "Beast", "components": [ { "type": "Model", "model": "rig" } ] })");
  ASSERT_TRUE(w.load());
  EXPECT_EQ(w.sim->find("B1")->childCount(), 1u);
  std::string error;
  auto prefab = eng::AssetKind<eng::Prefab>::load("Beast", error);
  ASSERT_TRUE(prefab) << error;
  EXPECT_EQ(prefab->root->childCount(), 0u) << "the template never runs";
  eng::GameObject* b2 = eng::instantiate(prefab);
  EXPECT_EQ(b2->childCount(), 1u);
  EXPECT_TRUE(b2->findChild("Body/Head/Mouth"));
  // Three parts for each of the two instances; the template adds none.
  EXPECT_EQ(w.liveParts(), 6u);
}

TEST(ModelComponent, MeshPartsByNameInSceneFiles) {
  World w(R"({ "objects": [ { "name": "Stone", "components": [
    { "type": "MeshPart", "mesh": "rig/Leg", "colour": "#FF000080" } ] } ] })");
  ASSERT_TRUE(w.load());
  auto* mp = w.sim->find("Stone")->getComponent<eng::MeshPart>();
  ASSERT_TRUE(mp && mp->mesh.ptr);
  // A "model/part" name resolves to the same shared mesh the model holds, with no Model component
  // on the object.
  EXPECT_EQ(mp->mesh.ptr, w.model("rig")->part("Leg")->mesh);
  EXPECT_FLOAT_EQ(mp->colour.r, 1.f);
  // The last two hex digits are alpha: 0x80 is 128, or about 0.502.
  EXPECT_NEAR(mp->colour.a, 128 / 255.f, 1e-6f);
}

TEST(ModelComponent, BadReferencesFailTheSceneLoad) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the scene text below can be joined with +.
    std::string component;
    std::string expected;
  };
  const Case cases[] = {
      {"unknown model", R"({ "type": "Model", "model": "rgi" })",
       "object \"A\" > Model.model: dangling reference: no model \"rgi\""},
      {"broken model", R"({ "type": "Model", "model": "broken" })",
       "object \"A\" > Model.model: dangling reference: "},
      {"unknown part", R"({ "type": "MeshPart", "mesh": "rig/Tail" })",
       "object \"A\" > MeshPart.mesh: dangling reference: model \"rig\" has no part \"Tail\""},
      {"bare joint", R"({ "type": "MeshPart", "mesh": "rig/Mouth" })",
       "object \"A\" > MeshPart.mesh: dangling reference: part \"Mouth\" of model \"rig\" is a bare joint with no mesh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder and simulation, so nothing loaded for one can affect the next.
    World w(R"({ "objects": [ { "name": "A", "components": [ )" + c.component + " ] } ] }");
    w.dir.write("models/broken.json", "{ \"parts\": [ { \"name\": \"X\",\n \"shape\": \"ball\", \"size\": 1 } ] }");
    test::LogCapture quiet;
    std::string error;
    EXPECT_FALSE(w.load(&error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    if (c.name == std::string("broken model")) {
      EXPECT_NE(error.find("broken.json:2: part \"X\" > shape: unknown shape \"ball\""), std::string::npos) << error;
    }
  }
}

TEST(ModelComponent, NoModelLogsAndBuildsNothing) {
  World w(R"({ "objects": [ { "name": "A", "components": [ { "type": "Model" } ] } ] })");
  // Capturing starts before the load because the message is logged during it. Unlike a dangling
  // reference, an absent model does not fail the load.
  test::LogCapture log;
  ASSERT_TRUE(w.load());
  EXPECT_EQ(w.sim->find("A")->childCount(), 0u);
  EXPECT_NE(log.joined().find("\"A\": Model has no model"), std::string::npos) << log.joined();
}
