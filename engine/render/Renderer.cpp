#include "engine/render/Renderer.h"

#include <algorithm>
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
#include "engine/view/RenderModule.h"
#include "engine/render/RendererGl.h"
#include "engine/render/Shaders.h"
#include "engine/render/TerrainMesh.h"
#include "engine/view/WaterPlane.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UiModule.h"

namespace eng {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (!gl::DeleteProgram) return;  // never initialised
  for (auto& [key, m] : meshes_) release(m);
  for (auto& [key, t] : textures_) gl::DeleteTextures(1, &t.id);
  release(terrainMesh_);
  release(waterMesh_);
  if (quadVao_) gl::DeleteVertexArrays(1, &quadVao_);
  if (quadVbo_) gl::DeleteBuffers(1, &quadVbo_);
  if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
  if (shadowMap_) gl::DeleteTextures(1, &shadowMap_);
  for (unsigned p : {meshProgram_, skyProgram_, uiProgram_, quadProgram_, depthProgram_}) {
    if (p) gl::DeleteProgram(p);
  }
  if (skyVao_) gl::DeleteVertexArrays(1, &skyVao_);
  if (skyVbo_) gl::DeleteBuffers(1, &skyVbo_);
  if (uiVao_) gl::DeleteVertexArrays(1, &uiVao_);
  if (uiVbo_) gl::DeleteBuffers(1, &uiVbo_);
  if (atlas_) gl::DeleteTextures(1, &atlas_);
}

unsigned Renderer::program(const char* vertex, const char* fragment, std::string& error) const {
  const char* version = gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  auto compile = [&](GLenum kind, const char* body) -> unsigned {
    const unsigned s = gl::CreateShader(kind);
    const char* parts[2] = {version, body};
    gl::ShaderSource(s, 2, parts, nullptr);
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
  meshProgram_ = program(shaders::kMeshVertex, shaders::kMeshFragment, error);
  if (meshProgram_) skyProgram_ = program(shaders::kSkyVertex, shaders::kSkyFragment, error);
  if (skyProgram_) uiProgram_ = program(shaders::kUiVertex, shaders::kUiFragment, error);
  if (uiProgram_) quadProgram_ = program(shaders::kWorldQuadVertex, shaders::kUiFragment, error);
  if (quadProgram_) depthProgram_ = program(shaders::kDepthVertex, shaders::kDepthFragment, error);
  if (!depthProgram_) return false;
  if (!initShadows()) log::warn("render: no shadow map on this driver; drawing without shadows");

  // The sky: one triangle over the whole screen.
  const float tri[] = {-1, -1, 3, -1, -1, 3};
  gl::GenVertexArrays(1, &skyVao_);
  gl::BindVertexArray(skyVao_);
  gl::GenBuffers(1, &skyVbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  gl::BufferData(GL_ARRAY_BUFFER, sizeof tri, tri, GL_STATIC_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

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

Renderer::GpuMesh Renderer::upload(const Mesh& mesh) const {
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
  gl::BindVertexArray(0);
  g.count = int(mesh.indices.size());
  return g;
}

void Renderer::release(GpuMesh& m) const {
  if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
  if (m.vbo) gl::DeleteBuffers(1, &m.vbo);
  if (m.ebo) gl::DeleteBuffers(1, &m.ebo);
  m = GpuMesh{};
}

const Renderer::GpuMesh* Renderer::meshFor(const std::shared_ptr<const Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it == meshes_.end()) {
    GpuMesh g = upload(*mesh);
    g.mesh = mesh;
    it = meshes_.emplace(mesh.get(), std::move(g)).first;
  }
  it->second.lastUsed = frame_;
  return it->second.count ? &it->second : nullptr;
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

void Renderer::draw(Engine& engine) {
  ++frame_;
  stats_ = {};
  gl::Viewport(0, 0, width_, height_);
  const RenderSettings& s = engine.module<RenderModule>() ? engine.module<RenderModule>()->settings() : RenderSettings{};
  gl::ClearColor(s.horizon.r, s.horizon.g, s.horizon.b, 1);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const CameraView cam = cameraView(engine, float(width_) / float(height_));
  syncTerrain(engine);
  const bool shadows = s.shadows && shadowFbo_ && s.lightIntensity > 0;
  const glm::mat4 lightVP = lightViewProj(cam, s.lightDirection);
  if (shadows) drawShadowMap(engine, lightVP);
  drawSky(engine, cam);
  drawWorld(engine, cam, lightVP, shadows);
  drawWorldRenderers(engine, cam);
  drawUi(engine);
  // Meshes no part has shown for a while go, so pools of parked parts do not pin memory forever.
  if (frame_ % 120 == 0) {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
        release(it->second);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void Renderer::drawSky(Engine& engine, const CameraView& cam) {
  RenderModule* rm = engine.module<RenderModule>();
  const RenderSettings s = rm ? rm->settings() : RenderSettings{};
  gl::Disable(GL_DEPTH_TEST);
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
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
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
  terrainMesh_ = upload(buildTerrainMesh(samples, t->size));
}

void Renderer::drawWorld(Engine& engine, const CameraView& cam, const glm::mat4& lightVP, bool shadows) {
  RenderModule* rm = engine.module<RenderModule>();
  const RenderSettings s = rm ? rm->settings() : RenderSettings{};
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_BLEND);
  gl::UseProgram(meshProgram_);
  const glm::mat4 viewProj = cam.projection * cam.view;
  gl::UniformMatrix4fv(glUniform(meshProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  const vec3 toLight = -glm::normalize(s.lightDirection);
  const vec3 lc = rgb(s.lightColour) * s.lightIntensity;
  const vec3 amb = glm::mix(rgb(s.horizon), vec3(1), 0.5f) * s.ambient;
  gl::Uniform3f(glUniform(meshProgram_, "uLightDir"), toLight.x, toLight.y, toLight.z);
  gl::Uniform3f(glUniform(meshProgram_, "uLightColour"), lc.x, lc.y, lc.z);
  gl::Uniform3f(glUniform(meshProgram_, "uAmbient"), amb.x, amb.y, amb.z);
  gl::Uniform3f(glUniform(meshProgram_, "uCameraPos"), cam.position.x, cam.position.y, cam.position.z);
  gl::Uniform1i(glUniform(meshProgram_, "uFogMode"), int(s.fog.mode));
  gl::Uniform3f(glUniform(meshProgram_, "uFogColour"), s.fog.colour.r, s.fog.colour.g, s.fog.colour.b);
  gl::Uniform3f(glUniform(meshProgram_, "uFogParams"), s.fog.start, s.fog.end, s.fog.density);
  gl::UniformMatrix4fv(glUniform(meshProgram_, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
  gl::Uniform1i(glUniform(meshProgram_, "uShadows"), shadows ? 1 : 0);
  gl::Uniform1i(glUniform(meshProgram_, "uShadowMap"), 1);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, shadowMap_);
  gl::ActiveTexture(GL_TEXTURE0);
  const int uModel = glUniform(meshProgram_, "uModel"), uNormal = glUniform(meshProgram_, "uNormalMatrix"),
            uTint = glUniform(meshProgram_, "uTint");

  auto drawMesh = [&](const GpuMesh& m, const glm::mat4& model, Color tint) {
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    gl::UniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(model));
    gl::UniformMatrix3fv(uNormal, 1, GL_FALSE, glm::value_ptr(normal));
    gl::Uniform4f(uTint, tint.r, tint.g, tint.b, tint.a);
    gl::BindVertexArray(m.vao);
    gl::DrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    stats_.triangles += std::size_t(m.count / 3);
  };

  if (terrainMesh_.vao && terrain_) {
    drawMesh(terrainMesh_, terrain_->transform().localToWorld(), Color{});
  }

  if (ModelModule* models = engine.module<ModelModule>()) {
    for (MeshPart* part : models->meshParts()) {
      if (!part->mesh.ptr) continue;
      const glm::mat4 model = part->transform().localToWorld();
      if (boxOutside(viewProj * model, part->mesh.ptr->boundsMin, part->mesh.ptr->boundsMax)) {
        ++stats_.partsCulled;
        continue;
      }
      if (const GpuMesh* g = meshFor(part->mesh.ptr)) {
        drawMesh(*g, model, part->colour);
        ++stats_.partsDrawn;
      }
    }
  }

  // Water last, blended over what lies under it, without hiding it from later water.
  if (rm && !rm->waters().empty()) {
    if (!waterMesh_.vao) {
      Mesh quad;
      MeshBuilder b(quad);
      b.quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, Color{});
      b.finish();
      waterMesh_ = upload(quad);
    }
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    for (WaterPlane* w : rm->waters()) {
      const glm::mat4 model = w->transform().localToWorld() * glm::scale(glm::mat4(1), vec3(w->size.x, 1, w->size.y));
      if (boxOutside(viewProj * model, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f})) continue;
      drawMesh(waterMesh_, model, w->colour);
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
