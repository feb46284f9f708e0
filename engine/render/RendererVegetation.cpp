// Vegetation: each component's instances in one static buffer, sorted by chunk; per frame the
// chunks in view (and in the light's square) become runs of instances drawn with one call each.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Frustum.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererGl.h"
#include "engine/view/Vegetation.h"

namespace eng {

namespace {

// How far a mesh reaches from its origin, in any direction.
float reachOf(const vec3& lo, const vec3& hi) { return glm::length(glm::max(glm::abs(lo), glm::abs(hi))); }

float distanceToBox(vec3 p, vec3 lo, vec3 hi) { return glm::length(glm::max(glm::max(lo - p, p - hi), vec3(0))); }

}  // namespace

Renderer::GpuVegetation* Renderer::vegetationFor(Vegetation& v) {
  const std::vector<VegetationInstance>& plants = v.instances();  // places them if needed
  GpuVegetation& g = vegetation_[&v];
  g.lastUsed = frame_;
  if (g.owner.get() != &v || g.version != v.version() || g.nearModel != v.model.ptr || g.farModel != v.farModel.ptr) {
    g.owner = &v;
    g.version = v.version();
    g.nearModel = v.model.ptr;
    g.farModel = v.farModel.ptr;
    g.nearMesh = modelMeshFor(g.nearModel);
    g.farMesh = modelMeshFor(g.farModel);
    std::vector<InstanceData> data;
    data.reserve(plants.size());
    for (const VegetationInstance& p : plants) {
      const glm::mat4 m = glm::translate(glm::mat4(1), p.position) * glm::mat4_cast(p.rotation) * glm::scale(glm::mat4(1), vec3(p.scale));
      data.push_back(instance(m, p.tint));
    }
    if (!g.buffer) gl::GenBuffers(1, &g.buffer);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.buffer);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(InstanceData)), data.data(), GL_STATIC_DRAW);
    float reach = 0;
    for (const GpuMesh* m : {g.nearMesh, g.farMesh}) {
      if (m) reach = std::max(reach, reachOf(m->boundsMin, m->boundsMax));
    }
    reach *= v.scale.y;  // the largest scale a plant was given
    g.boxes.clear();
    for (const VegetationChunk& c : v.chunks()) {
      g.boxes.push_back(c.min - vec3(reach));
      g.boxes.push_back(c.max + vec3(reach));
    }
  }
  // Touched with the plants, so they are never freed while the plants are kept.
  for (GpuMesh* m : {g.nearMesh, g.farMesh}) {
    if (m) m->lastUsed = frame_;
  }
  return g.nearMesh ? &g : nullptr;
}

void Renderer::collectVegetation(const CameraView& cam, const glm::mat4& lightVP, vec3 lightDirection, bool shadows) {
  plantRuns_.clear();
  plantShadowRuns_.clear();
  const glm::mat4 viewProj = cam.projection * cam.view;
  // Neighbouring chunks of one mesh share a call.
  auto add = [](std::vector<PlantRun>& runs, const PlantRun& r) {
    if (!runs.empty()) {
      PlantRun& last = runs.back();
      if (last.mesh == r.mesh && last.buffer == r.buffer && last.fade == r.fade && last.shadowed == r.shadowed &&
          last.first + last.count == r.first) {
        last.count += r.count;
        return;
      }
    }
    runs.push_back(r);
  };
  constexpr float kNoLimit = std::numeric_limits<float>::infinity();
  for (Vegetation* v : Vegetation::live()) {
    GpuVegetation* g = vegetationFor(*v);
    if (!g) continue;
    const std::vector<VegetationChunk>& chunks = v->chunks();
    const float reach = v->drawDistance > 0 ? v->drawDistance : kNoLimit;
    // Plants shrink away over the last quarter of their distance, so none pops out.
    const vec2 fade = v->drawDistance > 0 ? vec2(v->drawDistance * 0.75f, v->drawDistance) : vec2(0);
    // Lower qualities switch to the far models sooner.
    const float farShare = options_.quality == GraphicsQuality::high ? 1.0f : options_.quality == GraphicsQuality::medium ? 0.75f : 0.5f;
    const float farFrom = v->farDistance > 0 && g->farMesh ? v->farDistance * farShare : kNoLimit;
    const bool casts = shadows && v->castShadows;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      const vec3 lo = g->boxes[2 * c], hi = g->boxes[2 * c + 1];
      const float d = distanceToBox(cam.position, lo, hi);
      const bool inView = d <= reach && !boxOutside(viewProj, lo, hi);
      if (!inView) stats_.plantsCulled += chunks[c].count;
      const bool inLight = casts && d <= reach && !boxOutside(lightVP, lo, hi);
      if (!inView && !inLight) continue;
      // The far model by the chunk's middle, so a chunk straddling the line is split fairly.
      const bool far = glm::length((chunks[c].min + chunks[c].max) * 0.5f - cam.position) >= farFrom;
      const PlantRun run{far ? g->farMesh : g->nearMesh, g->buffer, chunks[c].first, chunks[c].count, fade, inLight};
      if (inView) {
        add(plantRuns_, run);
        stats_.plantsDrawn += chunks[c].count;
      }
      // A chunk out of view whose shadows fall out of view too casts nothing.
      if (!inLight || (!inView && shadowOutside(viewProj, glm::mat4(1), lo, hi, lightDirection, shadowReach(hi.y - lo.y, lightDirection))))
        continue;
      // A far model's shadow looks the same as the near one's, at a fraction of the vertices.
      shadowCells_.mark(lightVP, lo, hi);
      add(plantShadowRuns_, {g->farMesh ? g->farMesh : g->nearMesh, g->buffer, run.first, run.count, fade, true});
    }
  }
}

}  // namespace eng
