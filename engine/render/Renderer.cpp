#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/model/MeshPart.h"
#include "engine/model/ModelModule.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/view/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/LevelOfDetail.h"
#include "engine/render/ModelMesh.h"
#include "engine/view/RenderModule.h"
#include "engine/render/RendererGl.h"
#include "engine/render/Shaders.h"
#include "engine/render/ShadowRule.h"
#include "engine/render/TerrainMesh.h"
#include "engine/view/Vegetation.h"
#include "engine/view/WaterPlane.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UiModule.h"

namespace eng {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

// A vertex array over a static buffer of 2D screen positions (attribute 0).
template <std::size_t N>
void screenPositions(const float (&xy)[N], unsigned& vao, unsigned& vbo) {
  gl::GenVertexArrays(1, &vao);
  gl::BindVertexArray(vao);
  gl::GenBuffers(1, &vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
  gl::BufferData(GL_ARRAY_BUFFER, sizeof xy, xy, GL_STATIC_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (!gl::DeleteProgram) return;  // never initialised
  for (auto& [key, m] : meshes_) release(m);
  for (auto& [key, v] : vegetation_) gl::DeleteBuffers(1, &v.buffer);
  gl::DeleteBuffers(2, frameBuffers_);
  for (auto& [key, t] : textures_) gl::DeleteTextures(1, &t.id);
  release(terrainMesh_);
  release(waterMesh_);
  if (quadVao_) gl::DeleteVertexArrays(1, &quadVao_);
  if (quadVbo_) gl::DeleteBuffers(1, &quadVbo_);
  if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
  if (shadowMap_) gl::DeleteTextures(1, &shadowMap_);
  releaseViewTarget();
  for (unsigned p : {litPrograms_[0], litPrograms_[1], litPrograms_[2], paintPrograms_[0], paintPrograms_[1], skyProgram_,
                     uiProgram_, quadProgram_, depthProgram_, viewProgram_}) {
    if (p) gl::DeleteProgram(p);
  }
  if (skyVao_) gl::DeleteVertexArrays(1, &skyVao_);
  if (viewVao_) gl::DeleteVertexArrays(1, &viewVao_);
  if (viewVbo_) gl::DeleteBuffers(1, &viewVbo_);
  if (skyVbo_) gl::DeleteBuffers(1, &skyVbo_);
  if (uiVao_) gl::DeleteVertexArrays(1, &uiVao_);
  if (uiVbo_) gl::DeleteBuffers(1, &uiVbo_);
  if (atlas_) gl::DeleteTextures(1, &atlas_);
}

unsigned Renderer::program(const char* vertex, const char* fragment, std::string& error, bool instanced, const char* defines) const {
  const std::string version = std::string(gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n") + defines;
  auto compile = [&](GLenum kind, const char* body) -> unsigned {
    const unsigned s = gl::CreateShader(kind);
    // World programs share the instance attributes and their placement.
    const char* parts[3] = {version.c_str(), instanced && kind == GL_VERTEX_SHADER ? shaders::kInstanceCommon : "", body};
    gl::ShaderSource(s, 3, parts, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char info[1024] = {};
      gl::GetShaderInfoLog(s, sizeof info, nullptr, info);
      error = std::string("shader: ") + info;
      gl::DeleteShader(s);
      return 0;
    }
    return s;
  };
  const unsigned vs = compile(GL_VERTEX_SHADER, vertex);
  if (!vs) return 0;
  const unsigned fs = compile(GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    gl::DeleteShader(vs);
    return 0;
  }
  const unsigned p = gl::CreateProgram();
  gl::AttachShader(p, vs);
  gl::AttachShader(p, fs);
  gl::LinkProgram(p);
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    gl::GetProgramInfoLog(p, sizeof info, nullptr, info);
    error = std::string("program: ") + info;
    gl::DeleteProgram(p);
    return 0;
  }
  return p;
}

bool Renderer::init(gl::ProcGetter getter, bool gles, std::string& error) {
  gles_ = gles;
  const char* missing = nullptr;
  if (!gl::load(getter, &missing)) {
    error = std::string("the GL driver lacks ") + (missing ? missing : "a function");
    return false;
  }
  const auto* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
  const auto* device = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  log::info(std::string("render: ") + (version ? version : "?") + " on " + (device ? device : "?"));
  for (int paint : {0, 1}) {
    for (int taps : {0, 1, 4}) {
      if (paint && taps == 4) continue;  // painted meshes are far ones: one tap at most
      const std::string defines = "#define PAINT " + std::to_string(paint) + "\n#define SHADOW_TAPS " + std::to_string(taps) + "\n";
      unsigned& p = paint ? paintPrograms_[taps] : litPrograms_[taps == 0 ? 0 : taps == 1 ? 1 : 2];
      p = program(shaders::kMeshVertex, shaders::kMeshFragment, error, true, defines.c_str());
      if (!p) return false;
    }
  }
  skyProgram_ = program(shaders::kSkyVertex, shaders::kSkyFragment, error);
  if (skyProgram_) uiProgram_ = program(shaders::kUiVertex, shaders::kUiFragment, error);
  if (uiProgram_) quadProgram_ = program(shaders::kWorldQuadVertex, shaders::kUiFragment, error);
  if (quadProgram_) depthProgram_ = program(shaders::kDepthVertex, shaders::kDepthFragment, error, true);
  if (depthProgram_) viewProgram_ = program(shaders::kViewVertex, shaders::kViewFragment, error);
  if (!viewProgram_) return false;
  if (!initShadows()) log::warn("render: no shadow map on this driver; drawing without shadows");
  gl::GenBuffers(2, frameBuffers_);

  // The sky: one triangle over the whole screen.
  const float tri[] = {-1, -1, 3, -1, -1, 3};
  screenPositions(tri, skyVao_, skyVbo_);

  // The 3D view's rectangle: two triangles of six vertices, which llvmpipe sees as one rectangle.
  const float rect[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  screenPositions(rect, viewVao_, viewVbo_);

  gl::GenVertexArrays(1, &uiVao_);
  gl::BindVertexArray(uiVao_);
  gl::GenBuffers(1, &uiVbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  const GLsizei stride = 8 * sizeof(float);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));

  gl::GenVertexArrays(1, &quadVao_);
  gl::BindVertexArray(quadVao_);
  gl::GenBuffers(1, &quadVbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  const GLsizei quadStride = 9 * sizeof(float);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, quadStride, nullptr);
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, quadStride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, quadStride, reinterpret_cast<void*>(5 * sizeof(float)));
  gl::BindVertexArray(0);

  // A one-texel atlas stands in when the font is missing, so the UI shader always samples.
  gl::GenTextures(1, &atlas_);
  gl::BindTexture(GL_TEXTURE_2D, atlas_);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (text_.load(kFont)) {
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, UiText::kAtlasSize, UiText::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                   text_.atlas().data());
  } else {
    const uint8_t white = 255;
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
  }
  return true;
}

void Renderer::setViewport(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

Renderer::GpuMesh Renderer::upload(const Mesh& mesh, bool instanced) const {
  GpuMesh g;
  if (mesh.empty() || mesh.normals.size() != mesh.positions.size() || mesh.colours.size() != mesh.positions.size()) return g;
  std::vector<float> v;
  v.reserve(mesh.positions.size() * 10);
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const vec3 p = mesh.positions[i], n = mesh.normals[i];
    const Color c = mesh.colours[i];
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
  }
  gl::GenVertexArrays(1, &g.vao);
  gl::BindVertexArray(g.vao);
  gl::GenBuffers(1, &g.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  gl::GenBuffers(1, &g.ebo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 10 * sizeof(float);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  if (instanced) {
    // Where the instances come from is set per draw (bindInstances); here only that they step per instance.
    for (unsigned a = 3; a <= 6; ++a) {
      gl::EnableVertexAttribArray(a);
      gl::VertexAttribDivisor(a, 1);
    }
  }
  gl::BindVertexArray(0);
  if (const MeshPaint* paint = mesh.paint.get(); paint && !paint->strip.empty() && paint->to > paint->from) {
    std::vector<uint8_t> texels;
    texels.reserve(paint->strip.size() * 4);
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (const Color& c : paint->strip) texels.insert(texels.end(), {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
    gl::GenTextures(1, &g.paint);
    gl::BindTexture(GL_TEXTURE_2D, g.paint);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(paint->strip.size()), 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const float length = paint->to - paint->from;
    const vec3 axis = paint->axis / length;
    g.paintAxis[0] = axis.x;
    g.paintAxis[1] = axis.y;
    g.paintAxis[2] = axis.z;
    g.paintAxis[3] = paint->from / length;
    g.paintVertices = int(paint->vertices);
  }
  g.count = int(mesh.indices.size());
  g.boundsMin = mesh.boundsMin;
  g.boundsMax = mesh.boundsMax;
  return g;
}

void Renderer::release(GpuMesh& m) const {
  if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
  if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
  if (m.ebo) gl::DeleteBuffers(1, &m.ebo);
  if (m.paint) gl::DeleteTextures(1, &m.paint);
  m = GpuMesh{};
}

Renderer::GpuMesh* Renderer::meshFor(const std::shared_ptr<const Mesh>& mesh, bool lowDetail) {
  auto it = meshes_.find(mesh.get());
  if (it == meshes_.end()) {
    GpuMesh g = upload(*mesh, true);
    g.source = mesh;
    g.lowDetail = lowDetail;
    it = meshes_.emplace(mesh.get(), std::move(g)).first;
  }
  it->second.lastUsed = frame_;
  return it->second.count ? &it->second : nullptr;
}

Renderer::GpuMesh* Renderer::modelMeshFor(const std::shared_ptr<const ModelData>& model) {
  if (!model) return nullptr;
  auto it = meshes_.find(model.get());
  if (it == meshes_.end()) {
    GpuMesh g = upload(mergeModelAtRest(*model, true), true);
    g.source = model;
    it = meshes_.emplace(model.get(), std::move(g)).first;
  }
  it->second.lastUsed = frame_;
  return it->second.count ? &it->second : nullptr;
}

Renderer::InstanceData Renderer::instance(const glm::mat4& m, Color tint) {
  InstanceData d;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) d.rows[r * 4 + c] = m[c][r];
  }
  d.tint[0] = tint.r;
  d.tint[1] = tint.g;
  d.tint[2] = tint.b;
  d.tint[3] = tint.a;
  return d;
}

// Points the bound VAO's instance attributes at `buffer`, from instance `first` on.
void Renderer::bindInstances(unsigned buffer, std::size_t first) const {
  gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
  const std::size_t at = first * sizeof(InstanceData);
  for (unsigned a = 0; a < 4; ++a) {
    gl::VertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(at + a * 4 * sizeof(float)));
  }
}

// One object drawn alone (terrain, water): its instance values as constant attributes.
void Renderer::setSingleInstance(const glm::mat4& model, Color tint) const {
  const InstanceData d = instance(model, tint);
  for (unsigned a = 0; a < 3; ++a) gl::VertexAttrib4f(3 + a, d.rows[a * 4], d.rows[a * 4 + 1], d.rows[a * 4 + 2], d.rows[a * 4 + 3]);
  gl::VertexAttrib4f(6, tint.r, tint.g, tint.b, tint.a);
}

CameraView Renderer::cameraView(Engine& engine, float aspect) {
  CameraView v;
  float fov = 60, nearClip = 0.3f, farClip = 1000;
  vec3 pos{0, 12, -30};
  quat rot = glm::quatLookAtLH(glm::normalize(vec3(0, -12, 30)), vec3(0, 1, 0));
  RenderModule* rm = engine.module<RenderModule>();
  if (Camera* cam = rm ? rm->camera() : nullptr) {
    fov = std::clamp(cam->fov, 1.0f, 170.0f);
    nearClip = std::max(cam->nearClip, 0.001f);
    farClip = std::max(cam->farClip, nearClip * 2);
    pos = cam->transform().position();
    rot = cam->transform().rotation();
  } else if (UiModule* ui = engine.module<UiModule>(); ui && ui->camera()) {
    // No Camera component: the object tagged "MainCamera" still sets the view.
    pos = ui->camera()->transform().position();
    rot = ui->camera()->transform().rotation();
  }
  // Our frames look along +Z with +X right; GL's eye space looks along -Z.
  const glm::mat4 flip = glm::scale(glm::mat4(1), vec3(1, 1, -1));
  const glm::mat4 camToWorld = glm::translate(glm::mat4(1), pos) * glm::mat4_cast(rot);
  v.view = flip * glm::inverse(camToWorld);
  v.projection = glm::perspective(glm::radians(fov), std::max(aspect, 1e-3f), nearClip, farClip);
  v.position = pos;
  return v;
}

void Renderer::setOptions(const GraphicsOptions& options, bool vsync) {
  const GraphicsOptions o{options.quality, validRenderScale(options.renderScale) ? options.renderScale : 0};
  governor_.setVsync(vsync);
  if (o == options_) return;
  // A new automatic run starts from the full size and finds its way down.
  if (o.renderScale == 0 && options_.renderScale != 0) governor_.reset(1);
  options_ = o;
}

// The scale of this frame's 3D view; the automatic one learns from the time since the last.
float Renderer::frameScale() {
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (lastFrameStart_ >= 0) governor_.frame(now - lastFrameStart_);
  lastFrameStart_ = now;
  return options_.renderScale > 0 ? options_.renderScale : governor_.scale();
}

// Binds a colour and depth target of that size for the 3D view; false when the driver cannot.
bool Renderer::bindViewTarget(int width, int height) {
  if (!viewFbo_ || viewFboWidth_ != width || viewFboHeight_ != height) {
    releaseViewTarget();
    gl::GenTextures(1, &viewColour_);
    gl::BindTexture(GL_TEXTURE_2D, viewColour_);
    // Unsized RGBA given as BGRA: Mesa then stores it as BGRA, the order llvmpipe's 8-bit path
    // reads (a sized GL_RGBA8 becomes RGBA, which it does not). GLES has no BGRA upload.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, gles_ ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // At the window's size the view is copied texel for texel; smaller, it is stretched.
    const GLint filter = width == width_ && height == height_ ? GL_NEAREST : GL_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::GenTextures(1, &viewDepth_);
    gl::BindTexture(GL_TEXTURE_2D, viewDepth_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::GenFramebuffers(1, &viewFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, viewFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, viewColour_, 0);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, viewDepth_, 0);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log::warn("render: no target for the 3D view on this driver; drawing it on the window without depth");
      releaseViewTarget();
      viewFbo_ = 0;
      viewFboWidth_ = -1;  // do not try again
      return false;
    }
    viewFboWidth_ = width;
    viewFboHeight_ = height;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, viewFbo_);
  return true;
}

// The 3D view onto the window (bound, full viewport), every pixel of it: no clear needed.
void Renderer::drawView() {
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::UseProgram(viewProgram_);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, viewColour_);
  gl::Uniform1i(glUniform(viewProgram_, "uView"), 0);
  gl::BindVertexArray(viewVao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 6);
}

void Renderer::releaseViewTarget() {
  if (!gl::DeleteFramebuffers) return;
  if (viewFbo_) gl::DeleteFramebuffers(1, &viewFbo_);
  if (viewColour_) gl::DeleteTextures(1, &viewColour_);
  if (viewDepth_) gl::DeleteTextures(1, &viewDepth_);
  viewFbo_ = viewColour_ = viewDepth_ = 0;
  viewFboWidth_ = viewFboHeight_ = 0;
}

void Renderer::drawUntimed(Engine& engine) {
  lastFrameStart_ = -1;
  draw(engine);
  lastFrameStart_ = -1;
}

void Renderer::draw(Engine& engine) {
  ++frame_;
  stats_ = {};
  const RenderSettings& s = engine.module<RenderModule>() ? engine.module<RenderModule>()->settings() : RenderSettings{};
  const CameraView cam = cameraView(engine, float(width_) / float(height_));
  syncTerrain(engine);
  const ShadowRule shadowing = shadowRule(options_.quality);
  const bool shadows = s.shadows && s.lightIntensity > 0 && sizeShadowMap(shadowing.mapSize);
  const glm::mat4 lightVP = lightViewProj(cam, s.lightDirection);
  // The 3D view into its own target, at the full size or scaled down (the UI stays sharp),
  // then onto the window. The window has no depth buffer: with one, llvmpipe would draw that
  // full-screen copy and the UI on its general path. Its size is known first: the parts'
  // detail depends on it.
  const float wanted = frameScale();  // the automatic scale learns from every frame
  const float scale = viewFboWidth_ >= 0 ? wanted : 1.0f;  // the driver refused a scaled target
  viewWidth_ = std::max(1, int(std::lround(float(width_) * scale)));
  viewHeight_ = std::max(1, int(std::lround(float(height_) * scale)));
  collectParts(engine, cam, lightVP, s.lightDirection, shadows);
  collectVegetation(cam, lightVP, s.lightDirection, shadows);
  if (shadows) drawShadowMap(cam, lightVP);

  const bool offscreen = viewFboWidth_ >= 0 && bindViewTarget(viewWidth_, viewHeight_);
  if (!offscreen) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    viewWidth_ = width_;
    viewHeight_ = height_;
  }
  stats_.renderScale = float(viewWidth_) / float(width_);
  gl::Viewport(0, 0, viewWidth_, viewHeight_);
  gl::ClearColor(s.horizon.r, s.horizon.g, s.horizon.b, 1);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawWorld(engine, cam, lightVP, shadows);
  drawWorldRenderers(engine, cam);
  gl::Viewport(0, 0, width_, height_);
  if (offscreen) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    drawView();
  }
  drawUi(engine);
  for (GpuMesh* g : partMeshes_) {
    g->view.clear();
    g->shadow.clear();
  }
  partMeshes_.clear();
  if (frame_ % 120 == 0) evictUnused();
}

// Meshes and plants nothing has shown for a while go, so pools of parked parts do not pin
// memory forever. Plants first: they point at their meshes, which are touched with them.
void Renderer::evictUnused() {
  for (auto it = vegetation_.begin(); it != vegetation_.end();) {
    if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
      gl::DeleteBuffers(1, &it->second.buffer);
      it = vegetation_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
      release(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Every live part into its mesh's lists for the camera and for the light, then all of them
// into one buffer: each mesh is then one instanced draw per pass. Far parts are drawn with
// their low-detail mesh; far parts of an animal's size cast no shadow (ShadowRule.h), nor do
// parts whose shadow cannot reach the camera's view.
void Renderer::collectParts(Engine& engine, const CameraView& cam, const glm::mat4& lightVP, vec3 lightDirection, bool shadows) {
  const glm::mat4 viewProj = cam.projection * cam.view;
  // Parts switch to their low-detail mesh by what it leaves out (LevelOfDetail.h), measured in
  // pixels of the full-size screen, or beyond the nearest metres of the 3D view as it is drawn.
  const DetailRule detail = detailRule(options_.quality);
  const float pixelAngle = 2 * std::atan(1 / std::max(cam.projection[1][1], 1e-4f)) / float(height_);
  const float viewScale = float(viewHeight_) / float(height_);
  const ShadowRule shadowing = shadowRule(options_.quality);
  auto enlist = [this](GpuMesh* g, float distance) {
    if (g->view.empty() && g->shadow.empty()) {
      partMeshes_.push_back(g);
      g->nearest = distance;
    }
    g->nearest = std::min(g->nearest, distance);
  };
  shadowCells_.clear();
  if (ModelModule* models = engine.module<ModelModule>()) {
    for (MeshPart* part : models->meshParts()) {
      if (!part->mesh.ptr) continue;
      const Mesh& mesh = *part->mesh.ptr;
      const glm::mat4 model = part->transform().localToWorld();
      const bool seen = !boxOutside(viewProj * model, mesh.boundsMin, mesh.boundsMax);
      const float distance = glm::length(vec3(model[3]) - cam.position);
      const float scale = std::max({glm::length(vec3(model[0])), glm::length(vec3(model[1])), glm::length(vec3(model[2]))});
      const float size = glm::length(mesh.boundsMax - mesh.boundsMin) * scale;
      const bool casts = shadows && castsShadow(shadowing, distance, size) &&
                         !boxOutside(lightVP * model, mesh.boundsMin, mesh.boundsMax) &&
                         (seen || !shadowOutside(viewProj, model, mesh.boundsMin, mesh.boundsMax, lightDirection,
                                                 shadowReach(size, lightDirection)));
      if (!seen) ++stats_.partsCulled;
      if (!seen && !casts) continue;
      const bool far = mesh.lowDetail &&
                       takesLowDetail(detail, distance, mesh.lowDetail->lostDetail,
                                      detailPixelAngle(pixelAngle, viewScale, distance, mesh.lowDetail->paint != nullptr));
      const InstanceData d = instance(model, part->colour);
      if (seen) {
        GpuMesh* g = far ? meshFor(mesh.lowDetail, true) : meshFor(part->mesh.ptr);
        if (!g) continue;
        enlist(g, distance);
        g->view.push_back(d);
        ++stats_.partsDrawn;
        if (far) ++stats_.lowDetailParts;
      }
      // Casters beyond the nearest few metres use their low-detail mesh: it keeps the outline,
      // and from there the map's texels (about 6 cm) cannot show the rounder sides or the small
      // details it leaves out. Near ones, the crocodile above all, shade themselves visibly.
      if (casts) {
        const bool plainShadow = mesh.lowDetail && distance >= kFullShadowWithin;
        if (GpuMesh* g = plainShadow ? meshFor(mesh.lowDetail, true) : meshFor(part->mesh.ptr)) {
          enlist(g, distance);
          g->shadow.push_back(d);
          shadowCells_.mark(lightVP * model, mesh.boundsMin, mesh.boundsMax);
        }
      }
    }
  }
  // Near meshes first: what they hide of the farther ones fails the depth test before shading.
  std::sort(partMeshes_.begin(), partMeshes_.end(), [](const GpuMesh* a, const GpuMesh* b) { return a->nearest < b->nearest; });
  frameInstances_.clear();
  for (GpuMesh* g : partMeshes_) {
    g->viewAt = frameInstances_.size();
    frameInstances_.insert(frameInstances_.end(), g->view.begin(), g->view.end());
    g->shadowAt = frameInstances_.size();
    frameInstances_.insert(frameInstances_.end(), g->shadow.begin(), g->shadow.end());
  }
  if (!frameInstances_.empty()) {
    const std::size_t turn = frame_ & 1, bytes = frameInstances_.size() * sizeof(InstanceData);
    frameBuffer_ = frameBuffers_[turn];
    gl::BindBuffer(GL_ARRAY_BUFFER, frameBuffer_);
    if (bytes > frameCapacity_[turn]) {
      frameCapacity_[turn] = bytes + bytes / 2;
      gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(frameCapacity_[turn]), nullptr, GL_DYNAMIC_DRAW);
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), frameInstances_.data());
  }
}

// Runs of plants; in the camera's pass `shadowed` draws those in the shadow map's square, the
// plain program the rest. The light's pass has one program (0: keep it).
void Renderer::drawRuns(const std::vector<PlantRun>& runs, unsigned shadowed, bool cameraPass) {
  unsigned program = 0;
  int fadeUniform = -1;
  vec2 fade{0, 0};
  auto use = [&](unsigned p) {
    if (cameraPass && p != program) {
      gl::UseProgram(program = p);
      fadeUniform = glUniform(p, "uFade");
      fade = vec2(-1);
    } else if (!cameraPass && fadeUniform < 0) {
      fadeUniform = glUniform(depthProgram_, "uFade");
      fade = vec2(-1);
    }
  };
  for (const PlantRun& r : runs) {
    use(r.shadowed ? shadowed : litPrograms_[0]);
    if (r.fade != fade) {
      fade = r.fade;
      gl::Uniform2f(fadeUniform, fade.x, fade.y);
    }
    gl::BindVertexArray(r.mesh->vao);
    bindInstances(r.buffer, std::size_t(r.first));
    gl::DrawElementsInstanced(GL_TRIANGLES, r.mesh->count, GL_UNSIGNED_INT, nullptr, r.count);
    ++stats_.drawCalls;
    (cameraPass ? stats_.triangles : stats_.shadowTriangles) += std::size_t(r.mesh->count / 3) * std::size_t(r.count);
  }
  // Later draws expect no fade.
  if (!cameraPass && fadeUniform >= 0) gl::Uniform2f(fadeUniform, 0, 0);
  if (cameraPass && program) {
    for (unsigned p : litPrograms_) {
      gl::UseProgram(p);
      gl::Uniform2f(glUniform(p, "uFade"), 0, 0);
    }
  }
}

// The lowest row of pixels (counted from the bottom) where the sky can show. A ray from a camera
// above the terrain that dips below the level by more than `dip` meets the ground before it can
// leave the terrain's square, so under the line where rays dip that much every pixel is terrain
// and the sky need not be tried there: llvmpipe pays for each pixel a triangle covers, hidden
// or not. 0 when nothing is sure (no terrain, the camera off it or under it).
int Renderer::skyFloor(const CameraView& cam) const {
  if (!terrainMesh_.vao || !terrain_) return 0;
  const vec3 local = vec3(glm::inverse(terrain_->transform().localToWorld()) * vec4(cam.position, 1));
  const vec3 lo = terrainMesh_.boundsMin, hi = terrainMesh_.boundsMax;
  if (local.x <= lo.x || local.z <= lo.z || local.x >= hi.x || local.z >= hi.z) return 0;
  if (cam.position.y <= terrain_->heightAt(cam.position)) return 0;
  const float edge = std::min({local.x - lo.x, hi.x - local.x, local.z - lo.z, hi.z - local.z}), drop = local.y - lo.y;
  const float dip = std::atan2(drop, edge) + glm::radians(3.0f);  // a margin for the terrain's turn and scale
  if (!(drop > 0) || dip > glm::radians(85.0f)) return 0;
  const float sinDip = std::sin(dip);
  const glm::mat4 inv = glm::inverse(cam.projection * cam.view);
  // Up each of a few columns from the bottom, to the first ray that dips less; one step lower
  // again for what lies between the samples.
  constexpr int kColumns = 33, kRows = 48;
  float lowest = 1;  // normalised device y
  for (int c = 0; c < kColumns; ++c) {
    const float x = -1 + 2 * float(c) / float(kColumns - 1);
    for (int r = 0; r <= kRows; ++r) {
      const float y = -1 + 2 * float(r) / float(kRows);
      const vec4 a = inv * vec4(x, y, -1, 1), b = inv * vec4(x, y, 1, 1);
      const vec3 ray = glm::normalize(vec3(b) / b.w - vec3(a) / a.w);
      if (-ray.y < sinDip) {
        lowest = std::min(lowest, y - 2.0f / kRows);
        break;
      }
    }
  }
  if (lowest <= -1) return 0;
  return std::min(viewHeight_, int(std::floor((lowest + 1) * 0.5f * float(viewHeight_))));
}

void Renderer::drawSky(Engine& engine, const CameraView& cam) {
  const int floor = skyFloor(cam);
  if (floor >= viewHeight_) return;  // all ground
  RenderModule* rm = engine.module<RenderModule>();
  const RenderSettings s = rm ? rm->settings() : RenderSettings{};
  // Behind everything drawn so far: the depth test leaves it only the uncovered pixels.
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_BLEND);
  gl::UseProgram(skyProgram_);
  const glm::mat4 inv = glm::inverse(cam.projection * cam.view);
  gl::UniformMatrix4fv(glUniform(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
  const vec3 z = rgb(s.zenith), h = rgb(s.horizon), g = rgb(s.ground);
  gl::Uniform3f(glUniform(skyProgram_, "uZenith"), z.x, z.y, z.z);
  gl::Uniform3f(glUniform(skyProgram_, "uHorizon"), h.x, h.y, h.z);
  gl::Uniform3f(glUniform(skyProgram_, "uGround"), g.x, g.y, g.z);
  const vec3 sun = -glm::normalize(s.lightDirection);
  const vec3 sc = rgb(s.lightColour) * std::min(s.lightIntensity, 1.0f);
  gl::Uniform3f(glUniform(skyProgram_, "uSunDir"), sun.x, sun.y, sun.z);
  gl::Uniform3f(glUniform(skyProgram_, "uSunColour"), sc.x, sc.y, sc.z);
  gl::BindVertexArray(skyVao_);
  gl::Enable(GL_SCISSOR_TEST);
  gl::Scissor(0, floor, viewWidth_, viewHeight_ - floor);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  gl::Disable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
}

void Renderer::syncTerrain(Engine& engine) {
  TerrainCollider* t = terrain_.get();
  if (!t || !t->isActiveAndEnabled()) {
    t = engine.scene().findComponent<TerrainCollider>();
    terrain_ = t;
  }
  if (!t) {
    release(terrainMesh_);
    terrainHeights_.clear();
    return;
  }
  const TerrainSamples samples = t->samples();
  const bool same = terrainSize_ == t->size && terrainHeights_.size() == samples.heights.size() &&
                    std::equal(terrainHeights_.begin(), terrainHeights_.end(), samples.heights.begin());
  if (same && terrainMesh_.vao) return;
  terrainHeights_.assign(samples.heights.begin(), samples.heights.end());
  terrainSize_ = t->size;
  release(terrainMesh_);
  terrainMesh_ = upload(buildTerrainMesh(samples, t->size, {}, &terrainBlocks_), false);
}

void Renderer::drawWorld(Engine& engine, const CameraView& cam, const glm::mat4& lightVP, bool shadows) {
  RenderModule* rm = engine.module<RenderModule>();
  const RenderSettings s = rm ? rm->settings() : RenderSettings{};
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  gl::Disable(GL_BLEND);
  // Solids only show their outsides. Our frame is left-handed (+Z forward), so the view's
  // mirror turns outward faces clockwise on screen.
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_BACK);
  const glm::mat4 viewProj = cam.projection * cam.view;
  const vec3 toLight = -glm::normalize(s.lightDirection);
  const vec3 lc = rgb(s.lightColour) * s.lightIntensity;
  const vec3 amb = glm::mix(rgb(s.horizon), vec3(1), 0.5f) * s.ambient;
  // What lies in the shadow map's square gets the quality's shadow test; the rest none.
  const unsigned shadowed = !shadows ? litPrograms_[0] : options_.quality == GraphicsQuality::high ? litPrograms_[2] : litPrograms_[1];
  for (unsigned p : {litPrograms_[0], litPrograms_[1], litPrograms_[2], paintPrograms_[0], paintPrograms_[1]}) {
    gl::UseProgram(p);
    gl::UniformMatrix4fv(glUniform(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::Uniform3f(glUniform(p, "uLightDir"), toLight.x, toLight.y, toLight.z);
    gl::Uniform3f(glUniform(p, "uLightColour"), lc.x, lc.y, lc.z);
    gl::Uniform3f(glUniform(p, "uAmbient"), amb.x, amb.y, amb.z);
    gl::Uniform3f(glUniform(p, "uCameraPos"), cam.position.x, cam.position.y, cam.position.z);
    gl::Uniform1i(glUniform(p, "uFogMode"), int(s.fog.mode));
    gl::Uniform3f(glUniform(p, "uFogColour"), s.fog.colour.r, s.fog.colour.g, s.fog.colour.b);
    gl::Uniform3f(glUniform(p, "uFogParams"), s.fog.start, s.fog.end, s.fog.density);
    gl::UniformMatrix4fv(glUniform(p, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
    gl::Uniform1f(glUniform(p, "uShadowOffset"), kShadowNormalOffset);
    gl::Uniform1f(glUniform(p, "uShadowTexel"), 1.0f / float(shadowSize_));
    gl::Uniform1f(glUniform(p, "uShadowBias"), kShadowBias);
    gl::Uniform1i(glUniform(p, "uShadowMap"), 1);
    gl::Uniform2f(glUniform(p, "uFade"), 0, 0);
    gl::Uniform1i(glUniform(p, "uPaint"), 2);
  }
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, shadowMap_);
  gl::ActiveTexture(GL_TEXTURE0);

  auto drawSingle = [&](const GpuMesh& m, const glm::mat4& model, Color tint) {
    gl::BindVertexArray(m.vao);
    setSingleInstance(model, tint);
    gl::DrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += std::size_t(m.count / 3);
  };
  // The ground and the sky first, then a flush: llvmpipe's threads shade those pixels, the
  // bulk of the frame, while this thread is still working through the vertices of the parts
  // and plants. Those cover little, so what they hide of the ground costs little.
  gl::Enable(GL_CULL_FACE);
  if (terrainMesh_.vao && terrain_) {
    // Block by block; neighbours in view share a call.
    const glm::mat4 model = terrain_->transform().localToWorld();
    const glm::mat4 clip = viewProj * model, lightClip = lightVP * model;
    gl::BindVertexArray(terrainMesh_.vao);
    setSingleInstance(model, Color{});
    int first = 0, count = 0;
    unsigned program = 0;
    auto flush = [&] {
      if (!count) return;
      gl::DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(std::size_t(first) * sizeof(uint32_t)));
      ++stats_.drawCalls;
      stats_.triangles += std::size_t(count / 3);
      count = 0;
    };
    for (const TerrainBlock& b : terrainBlocks_) {
      if (boxOutside(clip, b.min, b.max)) continue;
      const unsigned wanted = shadows && shadowCells_.touched(lightClip, b.min, b.max) ? shadowed : litPrograms_[0];
      if (count && (first + count != b.first || wanted != program)) flush();
      if (wanted != program) gl::UseProgram(program = wanted);
      if (!count) first = b.first;
      count += b.count;
    }
    flush();
  }
  gl::Disable(GL_CULL_FACE);
  drawSky(engine, cam);
  gl::Flush();

  // Far meshes are small on screen: one shadow tap is as good there as four.
  const unsigned farShadowed = shadows ? litPrograms_[1] : litPrograms_[0];
  const unsigned farPainted = shadows ? paintPrograms_[1] : paintPrograms_[0];
  unsigned partProgram = 0;
  gl::Enable(GL_CULL_FACE);
  gl::ActiveTexture(GL_TEXTURE2);
  // The parts go to the pixel threads in batches: those shade the nearest parts (most of the
  // parts' pixels) while this thread still sets up the farther ones' vertices, instead of all
  // of them after the last.
  std::size_t unflushed = 0;
  for (const GpuMesh* g : partMeshes_) {
    if (g->view.empty()) continue;
    if (unflushed >= kFlushTriangles) {
      gl::Flush();
      unflushed = 0;
    }
    unflushed += std::size_t(g->count / 3) * g->view.size();
    const unsigned wanted = g->paint ? farPainted : g->lowDetail ? farShadowed : shadowed;
    if (wanted != partProgram) gl::UseProgram(partProgram = wanted);
    if (g->paint) {
      gl::BindTexture(GL_TEXTURE_2D, g->paint);
      gl::Uniform4f(glUniform(wanted, "uPaintAxis"), g->paintAxis[0], g->paintAxis[1], g->paintAxis[2], g->paintAxis[3]);
      gl::Uniform1i(glUniform(wanted, "uPaintVertices"), g->paintVertices);
    }
    gl::BindVertexArray(g->vao);
    bindInstances(frameBuffer_, g->viewAt);
    gl::DrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(g->view.size()));
    ++stats_.drawCalls;
    stats_.triangles += std::size_t(g->count / 3) * g->view.size();
  }
  gl::ActiveTexture(GL_TEXTURE0);
  drawRuns(plantRuns_, shadowed, true);
  gl::Disable(GL_CULL_FACE);

  // Water last, blended over what lies under it, without hiding it from later water.
  if (rm && !rm->waters().empty()) {
    if (!waterMesh_.vao) {
      Mesh quad;
      MeshBuilder b(quad);
      b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, Color{});
      b.finish();
      waterMesh_ = upload(quad, false);
    }
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    for (WaterPlane* w : rm->waters()) {
      const glm::mat4 model = w->transform().localToWorld() * glm::scale(glm::mat4(1), vec3(w->size.x, 1, w->size.y));
      if (boxOutside(viewProj * model, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f})) continue;
      const unsigned wanted = shadows && shadowCells_.touched(lightVP * model, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}) ? shadowed : litPrograms_[0];
      gl::UseProgram(wanted);
      drawSingle(waterMesh_, model, w->colour);
    }
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
  }
}

void Renderer::readPixels(std::vector<uint8_t>& rgba) const {
  const std::size_t row = std::size_t(width_) * 4;
  std::vector<uint8_t> raw(row * std::size_t(height_));
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  // GL's rows run bottom-up.
  for (int y = 0; y < height_; ++y) {
    std::copy_n(raw.data() + std::size_t(height_ - 1 - y) * row, row, rgba.data() + std::size_t(y) * row);
  }
}

}  // namespace eng
