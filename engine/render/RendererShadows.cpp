// The shadow pass: terrain and model parts into a depth map seen from the light.
#include "engine/render/Renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/model/MeshPart.h"
#include "engine/model/ModelModule.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/render/Frustum.h"
#include "engine/render/RendererGl.h"

namespace eng {

bool Renderer::initShadows() {
  gl::GenTextures(1, &shadowMap_);
  gl::BindTexture(GL_TEXTURE_2D, shadowMap_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl::GenFramebuffers(1, &shadowFbo_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  const GLenum none = GL_NONE;
  gl::DrawBuffers(1, &none);
  gl::ReadBuffer(GL_NONE);
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    gl::DeleteFramebuffers(1, &shadowFbo_);
    gl::DeleteTextures(1, &shadowMap_);
    shadowFbo_ = shadowMap_ = 0;
  }
  return ok;
}

// The shadowed area: a square round the point the camera looks at, seen along the light.
glm::mat4 Renderer::lightViewProj(const CameraView& cam, vec3 lightDirection) const {
  constexpr float kRadius = 80, kReach = 60;
  const glm::mat4 camToWorld = glm::inverse(cam.view);
  const vec3 forward = -vec3(camToWorld[2]);  // GL eye space looks along -Z
  vec3 focus = cam.position + forward * kReach;
  const vec3 l = glm::normalize(lightDirection);
  const vec3 up = std::abs(l.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
  // Snap to whole texels so the shadow edges do not crawl as the camera moves.
  const float texel = 2 * kRadius / float(kShadowSize);
  glm::mat4 view = glm::lookAt(focus - l * 200.0f, focus, up);
  vec4 origin = view * vec4(0, 0, 0, 1);
  const vec2 snapped = glm::floor(vec2(origin) / texel) * texel;
  view = glm::translate(glm::mat4(1), vec3(snapped - vec2(origin), 0)) * view;
  return glm::ortho(-kRadius, kRadius, -kRadius, kRadius, 1.0f, 400.0f) * view;
}

void Renderer::drawShadowMap(Engine& engine, const glm::mat4& lightVP) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl::Viewport(0, 0, kShadowSize, kShadowSize);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::Enable(GL_POLYGON_OFFSET_FILL);
  gl::PolygonOffset(2.0f, 4.0f);
  gl::UseProgram(depthProgram_);
  const int uMvp = glUniform(depthProgram_, "uLightMvp");
  auto cast = [&](const GpuMesh& m, const glm::mat4& model) {
    const glm::mat4 mvp = lightVP * model;
    gl::UniformMatrix4fv(uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
    gl::BindVertexArray(m.vao);
    gl::DrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
  };
  if (terrainMesh_.vao && terrain_) cast(terrainMesh_, terrain_->transform().localToWorld());
  if (ModelModule* models = engine.module<ModelModule>()) {
    for (MeshPart* part : models->meshParts()) {
      if (!part->mesh.ptr) continue;
      const glm::mat4 model = part->transform().localToWorld();
      if (boxOutside(lightVP * model, part->mesh.ptr->boundsMin, part->mesh.ptr->boundsMax)) continue;
      if (const GpuMesh* g = meshFor(part->mesh.ptr)) cast(*g, model);
    }
  }
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, width_, height_);
}

}  // namespace eng
