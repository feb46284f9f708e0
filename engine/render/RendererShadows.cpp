// The shadow pass: model parts and plants into a depth map seen from the light.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/RendererGl.h"
#include "engine/render/ShadowRule.h"

namespace eng {

bool Renderer::initShadows() {
  gl::GenTextures(1, &shadowMap_);
  gl::BindTexture(GL_TEXTURE_2D, shadowMap_);
  shadowSize_ = shadowRule(GraphicsQuality::high).mapSize;
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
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

// A smaller map at a lower quality: fewer texels to clear and fill, softer edges. The texture
// keeps its name, so the framebuffer keeps it attached. False (and no shadows) if the driver
// will not take the size.
bool Renderer::sizeShadowMap(int size) {
  if (!shadowFbo_ || size <= 0) return false;
  if (size == shadowSize_) return true;
  gl::BindTexture(GL_TEXTURE_2D, shadowMap_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    log::warn("render: a " + std::to_string(size) + " texel shadow map is refused; drawing without shadows");
    gl::DeleteFramebuffers(1, &shadowFbo_);
    gl::DeleteTextures(1, &shadowMap_);
    shadowFbo_ = shadowMap_ = 0;
    return false;
  }
  shadowSize_ = size;
  return true;
}

// The shadowed area: a square seen along the light, reaching from behind the camera to
// kRadius * 1.6 ahead of it on the level, where a player looks. Beyond it nothing casts, which
// keeps the map's texels small (2 * kRadius / the map's size: 6 cm at 1024, 8 cm at 768) and
// far casters free.
glm::mat4 Renderer::lightViewProj(const CameraView& cam, vec3 lightDirection) const {
  constexpr float kRadius = 32, kAhead = 0.6f * kRadius, kDepth = 200;
  const glm::mat4 camToWorld = glm::inverse(cam.view);
  vec3 forward = -vec3(camToWorld[2]);  // GL eye space looks along -Z
  forward.y = 0;
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : vec3(0, 0, 1);
  const vec3 focus = cam.position + forward * kAhead;
  const vec3 l = glm::normalize(lightDirection);
  const vec3 up = std::abs(l.y) > 0.99f ? vec3(0, 0, 1) : vec3(0, 1, 0);
  // Snap to whole texels so the shadow edges do not crawl as the camera moves.
  const float texel = 2 * kRadius / float(shadowSize_);
  glm::mat4 view = glm::lookAt(focus - l * (kDepth / 2), focus, up);
  vec4 origin = view * vec4(0, 0, 0, 1);
  const vec2 snapped = glm::floor(vec2(origin) / texel) * texel;
  view = glm::translate(glm::mat4(1), vec3(snapped - vec2(origin), 0)) * view;
  return glm::ortho(-kRadius, kRadius, -kRadius, kRadius, 1.0f, kDepth) * view;
}

// The casters are the parts and plants collected for the light. The terrain casts nothing: it
// would fill the whole map, and its gentle slopes seldom shade each other.
void Renderer::drawShadowMap(const CameraView& cam, const glm::mat4& lightVP) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  gl::Viewport(0, 0, shadowSize_, shadowSize_);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::Enable(GL_POLYGON_OFFSET_FILL);
  gl::PolygonOffset(2.0f, 4.0f);
  // Only the sides turned away from the light go into the map: half the triangles to set up,
  // and the lit sides sit well in front of what they are compared with (no acne).
  gl::Enable(GL_CULL_FACE);
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_FRONT);
  gl::UseProgram(depthProgram_);
  gl::UniformMatrix4fv(glUniform(depthProgram_, "uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightVP));
  // Fading plants shrink in their shadows too, by their distance from the camera.
  gl::Uniform3f(glUniform(depthProgram_, "uCameraPos"), cam.position.x, cam.position.y, cam.position.z);
  gl::Uniform2f(glUniform(depthProgram_, "uFade"), 0, 0);
  for (const GpuMesh* g : partMeshes_) {
    if (g->shadow.empty()) continue;
    gl::BindVertexArray(g->vao);
    bindInstances(frameBuffer_, g->shadowAt);
    gl::DrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(g->shadow.size()));
    ++stats_.drawCalls;
    stats_.shadowTriangles += std::size_t(g->count / 3) * g->shadow.size();
  }
  drawRuns(plantShadowRuns_, 0, false);
  gl::Disable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace eng
