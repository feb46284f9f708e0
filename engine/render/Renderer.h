#pragma once
// Draws the live engine's scene with OpenGL 3.3 core (or GLES 3.0): a gradient sky, the
// terrain, the model parts (culled per part), water planes, then the UI draw list in pixels.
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
#include "engine/render/GlFunctions.h"
#include "engine/view/RenderModule.h"
#include "engine/render/UiText.h"

namespace eng {

class Engine;
class TerrainCollider;
class Texture;

struct RenderStats {
  int partsDrawn = 0, partsCulled = 0;
  std::size_t triangles = 0;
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

  void draw(Engine& engine) override;
  const RenderStats& stats() const { return stats_; }
  // The view the last frame was drawn with (for tests and tools).
  static CameraView cameraView(Engine& engine, float aspect);

  // The last drawn frame as RGBA rows, top row first.
  void readPixels(std::vector<uint8_t>& rgba) const;

 private:
  struct GpuMesh {
    std::shared_ptr<const Mesh> mesh;  // keeps the address from being reused
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    uint64_t lastUsed = 0;
  };
  unsigned program(const char* vertex, const char* fragment, std::string& error) const;
  GpuMesh upload(const Mesh& mesh) const;
  void release(GpuMesh& m) const;
  const GpuMesh* meshFor(const std::shared_ptr<const Mesh>& mesh);
  void drawSky(Engine& engine, const CameraView& cam);
  void drawWorld(Engine& engine, const CameraView& cam, const glm::mat4& lightViewProj, bool shadows);
  bool initShadows();
  glm::mat4 lightViewProj(const CameraView& cam, vec3 lightDirection) const;
  void drawShadowMap(Engine& engine, const glm::mat4& lightViewProj);
  void drawUi(Engine& engine);
  void drawWorldRenderers(Engine& engine, const CameraView& cam);
  void syncTerrain(Engine& engine);
  unsigned textureFor(const std::shared_ptr<const Texture>& texture);
  void uiBatch(unsigned texture, int mode);

  bool gles_ = false;
  int width_ = 1, height_ = 1;
  unsigned meshProgram_ = 0, skyProgram_ = 0, uiProgram_ = 0, quadProgram_ = 0, depthProgram_ = 0;
  static constexpr int kShadowSize = 2048;
  unsigned shadowFbo_ = 0, shadowMap_ = 0;  // zero: no shadows on this driver
  unsigned skyVao_ = 0, skyVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, atlas_ = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  uint64_t frame_ = 0;
  Ref<TerrainCollider> terrain_;
  std::vector<float> terrainHeights_;
  vec3 terrainSize_{0, 0, 0};
  GpuMesh terrainMesh_;
  GpuMesh waterMesh_;
  UiText text_;
  std::vector<float> uiVertices_;
  std::vector<vec2> fill_;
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
