#pragma once
// Draws the live engine's scene with OpenGL 3.3 core (or GLES 3.0): the shadow map, the terrain
// (culled per block), a gradient sky, the model parts (culled per part, every copy of a mesh in
// one instanced call), vegetation (culled per chunk), water planes, then the UI draw list.
// Needs a current GL context for its whole life.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Object.h"
#include "engine/model/Mesh.h"
#include "engine/platform/GraphicsOptions.h"
#include "engine/render/Frustum.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/RenderScale.h"
#include "engine/view/RenderModule.h"
#include "engine/render/TerrainMesh.h"
#include "engine/render/UiText.h"
#include "engine/ui/Image.h"

namespace eng {

class Engine;
class TerrainCollider;
class Texture;
class Vegetation;
struct ModelData;

struct RenderStats {
  int partsDrawn = 0, partsCulled = 0;
  int plantsDrawn = 0, plantsCulled = 0;  // vegetation instances in the camera's pass
  int drawCalls = 0;                      // world draws of both passes
  std::size_t triangles = 0;              // the camera's pass
  std::size_t shadowTriangles = 0;        // the light's pass
  int lowDetailParts = 0;                 // parts drawn with their far mesh
  float renderScale = 1;                  // of the 3D view, per side
};

struct CameraView {
  glm::mat4 view{1}, projection{1};
  vec3 position{0, 0, 0};
};

class Renderer : public FrameDrawer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Loads GL and builds the shaders; false with the reason in `error`.
  bool init(gl::ProcGetter getter, bool gles, std::string& error);
  // The drawable size in pixels.
  void setViewport(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // Quality and the 3D view's scale (0: automatic). `vsync`: frames wait for the display, so
  // the automatic scale cannot see headroom from frame times alone. Fixed scale 1 until set.
  void setOptions(const GraphicsOptions& options, bool vsync);
  const GraphicsOptions& options() const { return options_; }

  void draw(Engine& engine) override;
  // A redraw outside the game's frames (minimised, in the background): not a frame time the
  // automatic scale should learn from, nor the start of one.
  void drawUntimed(Engine& engine);
  const RenderStats& stats() const { return stats_; }
  // The view the last frame was drawn with (for tests and tools).
  static CameraView cameraView(Engine& engine, float aspect);

  // The last drawn frame as RGBA rows, top row first.
  void readPixels(std::vector<uint8_t>& rgba) const;

 private:
  // One instance as the shaders read it: three rows of the object-to-world matrix and a tint.
  struct InstanceData {
    float rows[12];
    float tint[4];
  };
  struct GpuMesh {
    std::shared_ptr<const void> source;  // keeps the address it is keyed by from being reused
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    uint64_t lastUsed = 0;
    // This frame's instances of the mesh, for the camera and for the light.
    std::vector<InstanceData> view, shadow;
    std::size_t viewAt = 0, shadowAt = 0;  // where they start in the frame's instance buffer
    float nearest = 0;                     // this frame's nearest instance from the camera
    bool lowDetail = false;                // a part's far mesh: one shadow tap at most
    // Painted bands (Mesh::paint): a one-row texture and where the mesh lies along it.
    unsigned paint = 0;
    float paintAxis[4] = {0, 0, 0, 0};
    int paintVertices = 0;
  };
  // A stretch of one vegetation's instances drawn with one mesh.
  struct PlantRun {
    const GpuMesh* mesh;
    unsigned buffer;
    int first, count;
    vec2 fade;
    bool shadowed = false;  // in the shadow map's square
  };
  struct GpuVegetation {
    Ref<Vegetation> owner;
    uint64_t version = 0;
    unsigned buffer = 0;
    std::shared_ptr<const ModelData> nearModel, farModel;  // as uploaded
    GpuMesh* nearMesh = nullptr;
    GpuMesh* farMesh = nullptr;
    std::vector<vec3> boxes;  // per chunk: min and max, grown by the plants' reach
    uint64_t lastUsed = 0;
  };

  unsigned program(const char* vertex, const char* fragment, std::string& error, bool instanced = false,
                   const char* defines = "") const;
  GpuMesh upload(const Mesh& mesh, bool instanced) const;
  void release(GpuMesh& m) const;
  GpuMesh* meshFor(const std::shared_ptr<const Mesh>& mesh, bool lowDetail = false);
  GpuMesh* modelMeshFor(const std::shared_ptr<const ModelData>& model);
  static InstanceData instance(const glm::mat4& model, Color tint);
  void bindInstances(unsigned buffer, std::size_t first) const;
  void setSingleInstance(const glm::mat4& model, Color tint) const;
  void drawSky(Engine& engine, const CameraView& cam);
  int skyFloor(const CameraView& cam) const;
  void collectParts(Engine& engine, const CameraView& cam, const glm::mat4& lightViewProj, vec3 lightDirection, bool shadows);
  void collectVegetation(const CameraView& cam, const glm::mat4& lightViewProj, vec3 lightDirection, bool shadows);
  GpuVegetation* vegetationFor(Vegetation& v);
  void drawWorld(Engine& engine, const CameraView& cam, const glm::mat4& lightVP, bool shadows);
  void drawRuns(const std::vector<PlantRun>& runs, unsigned shadowed, bool cameraPass);
  bool initShadows();
  bool sizeShadowMap(int size);
  glm::mat4 lightViewProj(const CameraView& cam, vec3 lightDirection) const;
  void drawShadowMap(const CameraView& cam, const glm::mat4& lightViewProj);
  void drawUi(Engine& engine);
  float frameScale();
  bool bindViewTarget(int width, int height);
  void drawView();
  void releaseViewTarget();
  void drawWorldRenderers(Engine& engine, const CameraView& cam);
  void syncTerrain(Engine& engine);
  void evictUnused();
  unsigned textureFor(const std::shared_ptr<const Texture>& texture);
  void uiBatch(unsigned texture, int mode);

  bool gles_ = false;
  int width_ = 1, height_ = 1;          // the screen
  int viewWidth_ = 1, viewHeight_ = 1;  // the 3D view: the screen, or smaller when scaled
  GraphicsOptions options_{GraphicsQuality::high, 1};
  RenderScaleGovernor governor_;
  double lastFrameStart_ = -1;  // seconds on a steady clock
  // The 3D view's own colour and depth textures, at the window's size or scaled down; drawn
  // onto the window (which has no depth buffer) before the UI.
  unsigned viewFbo_ = 0, viewColour_ = 0, viewDepth_ = 0, viewProgram_ = 0, viewVao_ = 0, viewVbo_ = 0;
  int viewFboWidth_ = 0, viewFboHeight_ = 0;
  // The lit world programs by shadow test: none, one filtered tap, four (see Shaders.h); and
  // for painted low-detail meshes: none, one tap.
  unsigned litPrograms_[3] = {0, 0, 0};
  unsigned paintPrograms_[2] = {0, 0};
  unsigned skyProgram_ = 0, uiProgram_ = 0, quadProgram_ = 0, depthProgram_ = 0;
  int shadowSize_ = 0;  // texels a side of the map as allocated (ShadowRule.h: by quality)
  static constexpr float kShadowNormalOffset = 0.05f;  // metres, under one texel (6-8 cm)
  static constexpr float kShadowBias = 0.0002f;        // of the light's 200 m depth: 4 cm
  static constexpr float kFullShadowWithin = 14;       // metres: nearer casters keep every detail
  static constexpr std::size_t kFlushTriangles = 12000; // parts' triangles handed to llvmpipe's threads at once
  unsigned shadowFbo_ = 0, shadowMap_ = 0;  // zero: no shadows on this driver
  // Where this frame's shadows can fall; ground and water elsewhere skip the shadow test.
  ShadowCells shadowCells_;
  unsigned skyVao_ = 0, skyVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, atlas_ = 0;
  std::unordered_map<const void*, GpuMesh> meshes_;  // by part mesh or by merged model
  std::unordered_map<const Vegetation*, GpuVegetation> vegetation_;
  std::vector<GpuMesh*> partMeshes_;            // meshes with parts this frame
  std::vector<InstanceData> frameInstances_;    // everything the frame's parts upload
  // Hold frameInstances_, by turns, so a frame never writes what the last may still be drawing
  // from; they only grow, so a steady frame maps no new memory.
  unsigned frameBuffers_[2] = {0, 0}, frameBuffer_ = 0;
  std::size_t frameCapacity_[2] = {0, 0};
  std::vector<PlantRun> plantRuns_, plantShadowRuns_;
  uint64_t frame_ = 0;
  Ref<TerrainCollider> terrain_;
  std::vector<float> terrainHeights_;
  vec3 terrainSize_{0, 0, 0};
  GpuMesh terrainMesh_;
  std::vector<TerrainBlock> terrainBlocks_;
  GpuMesh waterMesh_;
  UiText text_;
  std::vector<float> uiVertices_;
  std::vector<Image::MeshPoint> mesh_;
  struct UiBatch {
    unsigned texture;
    int mode;
    std::size_t first, count;  // in vertices
  };
  std::vector<UiBatch> batches_;
  std::vector<float> quadVertices_, glyphScratch_;
  struct GpuTexture {
    std::shared_ptr<const Texture> texture;
    unsigned id = 0;
    uint64_t lastUsed = 0;
  };
  std::map<uint64_t, GpuTexture> textures_;
  RenderStats stats_;
};

}  // namespace eng
