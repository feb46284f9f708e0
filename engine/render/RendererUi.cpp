// The blended passes: world-space text and sprites, then the screen's UI draw list.
#include "engine/render/Renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/render/RendererGl.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/Texture.h"
#include "engine/ui/UiModule.h"

namespace eng {

namespace {

// A sprite's region inset by half a texel, so filtering never pulls in its neighbours on the sheet.
vec4 insetUv(const Sprite& sp) {
  vec4 uv = sp.uv();
  // Half a texel in UV units: a sheet 64 texels wide gives 0.5 / 64 = 0.0078. The max keeps a
  // zero-sized texture from dividing by zero.
  const float hx = 0.5f / float(std::max(1, sp.texture->width())), hy = 0.5f / float(std::max(1, sp.texture->height()));
  // A region may run backwards (uv.z below uv.x). The sign moves both ends towards the middle
  // either way; a fixed sign would push a mirrored region out into its neighbours.
  const float sx = uv.z >= uv.x ? 1.0f : -1.0f, sy = uv.w >= uv.y ? 1.0f : -1.0f;
  return {uv.x + hx * sx, uv.y + hy * sy, uv.z - hx * sx, uv.w - hy * sy};
}

// Text shadows: shifted down and right by this share of the font size, in a near-black that
// keeps the text's own fading.
constexpr float kShadowShift = 0.08f;
// Alpha is scaled, not replaced: text faded to 0.5 casts a shadow of 0.35.
Color shadowOf(Color c) { return {0.02f, 0.03f, 0.02f, c.a * 0.7f}; }
// Dark lettering (on a light button) gains nothing from a dark shadow but a smudge.
bool darkText(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.3f; }

}  // namespace

// Uploads a texture on first use and afterwards finds it by its id. The pointer is followed
// unchecked, so callers test for a null texture and empty pixels first. The map's entry shares
// ownership of the texture until the sweep in drawUi drops it.
unsigned Renderer::textureFor(const std::shared_ptr<const Texture>& texture) {
  auto it = textures_.find(texture->id());
  if (it == textures_.end()) {
    GpuTexture g;
    g.texture = texture;
    gl::GenTextures(1, &g.id);
    gl::BindTexture(GL_TEXTURE_2D, g.id);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up top row first, so v = 0 is the picture's top, as Sprite::uv() counts.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texture->pixels().data());
    it = textures_.emplace(texture->id(), std::move(g)).first;
  }
  // Stamped on every request, since the sweep in drawUi goes by the age of this number.
  it->second.lastUsed = frame_;
  return it->second.id;
}

// Consecutive items on the same texture share one draw call.
void Renderer::uiBatch(unsigned texture, int mode) {
  // Eight floats make a vertex. Call this before appending an item's vertices: the current end of
  // the array closes the previous batch and starts the new one. With 12 vertices queued, a change
  // of texture gives the old batch its count up to 12 and starts the next at 12.
  const std::size_t vertices = uiVertices_.size() / 8;
  // Only neighbours merge. Gathering equal textures from further back would change which blended
  // item lies on top.
  if (!batches_.empty() && batches_.back().texture == texture && batches_.back().mode == mode) return;
  if (!batches_.empty()) batches_.back().count = vertices - batches_.back().first;
  batches_.push_back({texture, mode, vertices, 0});
}

void Renderer::drawUi(Engine& engine) {
  UiModule* ui = engine.module<UiModule>();
  if (!ui) return;
  uiVertices_.clear();
  batches_.clear();
  // Position, UV, colour: the same eight floats that text_.layout appends to this array, so text
  // and solid images can share a batch.
  auto vertex = [&](vec2 p, vec2 uv, Color c) { uiVertices_.insert(uiVertices_.end(), {p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a}); };
  for (const UiDrawItem& item : ui->drawList()) {
    Graphic* g = item.graphic.get();
    if (!g) continue;
    const Color colour = g->drawColor();
    if (auto* image = dynamic_cast<Image*>(g)) {
      const vec2 size = item.frame.max - item.frame.min;
      image->meshTriangles(size, mesh_);
      const Sprite* sprite = image->sprite.get();
      const bool textured = sprite && sprite->texture && !sprite->texture->pixels().empty();
      // All four values are equal, so the interpolation below lands on the same atlas point
      // whatever the mesh's own UV.
      vec4 uv{UiText::kSolidUv, UiText::kSolidUv, UiText::kSolidUv, UiText::kSolidUv};
      if (textured) {
        uiBatch(textureFor(sprite->texture), 1);
        uv = insetUv(*sprite);
      } else {
        uiBatch(atlas_, 0);  // solid colour: the atlas's white corner, with the text
      }
      for (const Image::MeshPoint& m : mesh_) {
        // V is turned over: a mesh v of 0 takes uv.w, the bottom of the picture, and 1 takes uv.y,
        // its top.
        const vec2 tc = vec2(uv.x + m.uv.x * (uv.z - uv.x), uv.w + m.uv.y * (uv.y - uv.w));
        vertex(item.frame.toScreen.apply(item.frame.min + m.at * size), tc, colour);
      }
    } else if (auto* text = dynamic_cast<Text*>(g)) {
      uiBatch(atlas_, 0);
      const ScreenRect r = item.frame.bounds();
      // The length of the transformed x axis is the frame's scale: font size 20 under an axis of
      // length 1.5 is laid out at 30.
      const float scale = glm::length(item.frame.toScreen.x);
      const float size = float(text->fontSize) * scale;
      if (text->shadow && colour.a > 0 && !darkText(colour)) {
        // Down and right by a tenth of the size (at least a pixel and a half), drawn first.
        const float d = std::max(1.5f, size * kShadowShift);
        // Both corners move by the same d, so alignment and wrapping match the text above. At size
        // 30 the shift is 2.4; below 18.75 the floor of 1.5 decides.
        text_.layout(text->text, size, int(text->alignment), {r.x + d, r.y + d}, {r.x + r.w + d, r.y + r.h + d},
                     shadowOf(colour), uiVertices_, text->wrap);
      }
      text_.layout(text->text, size, int(text->alignment), {r.x, r.y}, {r.x + r.w, r.y + r.h}, colour, uiVertices_, text->wrap);
    }
  }
  // Past this point batches_ cannot be empty, because each branch opens a batch before it adds
  // vertices.
  if (uiVertices_.empty()) return;
  batches_.back().count = uiVertices_.size() / 8 - batches_.back().first;
  // Draw list order alone decides what covers what. The test stays off afterwards; drawShadowMap
  // and drawWorldRenderers turn it on for themselves.
  gl::Disable(GL_DEPTH_TEST);
  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl::UseProgram(uiProgram_);
  // The layout is in UI screen units; the drawable may be larger (HiDPI).
  const vec2 screen = ui->screenSize();
  gl::Uniform2f(glUniform(uiProgram_, "uScreen"), screen.x, screen.y);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Uniform1i(glUniform(uiProgram_, "uTexture"), 0);
  const int uMode = glUniform(uiProgram_, "uMode");
  gl::BindVertexArray(uiVao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiVertices_.size() * sizeof(float)), uiVertices_.data(), GL_STREAM_DRAW);
  for (const UiBatch& b : batches_) {
    // An empty text opens a batch without adding vertices to it.
    if (!b.count) continue;
    gl::BindTexture(GL_TEXTURE_2D, b.texture);
    gl::Uniform1i(uMode, b.mode);
    gl::DrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
  }
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  // Pictures no element has shown for a while go (downloaded banners come and go).
  if (frame_ % 120 == 0) {
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
        gl::DeleteTextures(1, &it->second.id);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// Turns sprites and text meshes into world-space triangles on the CPU, in sorting order, then
// draws them blended against the scene's depth.
void Renderer::drawWorldRenderers(Engine& engine, const CameraView& cam) {
  UiModule* ui = engine.module<UiModule>();
  if (!ui || ui->worldRenderers().empty()) return;
  std::vector<WorldRenderer*> order;
  for (const auto& r : ui->worldRenderers()) {
    if (WorldRenderer* w = r.get(); w && w->isActiveAndEnabled()) order.push_back(w);
  }
  // Stable, so equal orders keep their place in the module's list and do not swap from frame to
  // frame: orders 1, 0, 1 draw the middle one first, then the other two as listed.
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  quadVertices_.clear();
  // Shared with drawUi; each pass clears the list and finishes with it before returning.
  batches_.clear();
  // The same rule as uiBatch, over quadVertices_ with its nine floats a vertex.
  auto batch = [&](unsigned texture, int mode) {
    const std::size_t n = quadVertices_.size() / 9;
    if (!batches_.empty() && batches_.back().texture == texture && batches_.back().mode == mode) return;
    if (!batches_.empty()) batches_.back().count = n - batches_.back().first;
    batches_.push_back({texture, mode, n, 0});
  };
  // Transformed here rather than by a uniform, so renderers with different transforms can share a
  // draw call.
  auto vertex = [&](const glm::mat4& m, vec2 local, vec2 uv, Color c) {
    const vec4 p = m * vec4(local.x, local.y, 0, 1);
    quadVertices_.insert(quadVertices_.end(), {p.x, p.y, p.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  };
  for (WorldRenderer* w : order) {
    const glm::mat4 m = w->transform().localToWorld();
    if (auto* sr = dynamic_cast<SpriteRenderer*>(w)) {
      const Sprite* sp = sr->sprite.get();
      if (!sp || !sp->texture || sp->texture->pixels().empty()) continue;
      batch(textureFor(sp->texture), 1);
      // The pivot is a share of the size and lands on the local origin: pivot (0.5, 0) with size
      // (2, 4) spans (-1, 0) to (1, 4).
      const vec2 size = sr->worldSize(), lo = -sp->pivot * size, hi = lo + size;
      vec4 uv = insetUv(*sp);  // u0, v0 (top), u1, v1 (bottom)
      // Flipping swaps texture edges only; the quad stays where the pivot put it.
      if (sr->flipX) std::swap(uv.x, uv.z);
      if (sr->flipY) std::swap(uv.y, uv.w);
      const vec2 a{lo.x, lo.y}, b{hi.x, lo.y}, c{hi.x, hi.y}, d{lo.x, hi.y};
      // Local y points up, so the lower corners a and b take uv.w, the bottom of the picture.
      const vec2 ua{uv.x, uv.w}, ub{uv.z, uv.w}, uc{uv.z, uv.y}, ud{uv.x, uv.y};
      for (auto [p, t] : {std::pair{a, ua}, {b, ub}, {c, uc}, {a, ua}, {c, uc}, {d, ud}}) vertex(m, p, t, sr->color);
    } else if (auto* tm = dynamic_cast<TextMesh*>(w)) {
      batch(atlas_, 0);
      // Laid out in font units (y down) round the origin by its anchor, then into the XY plane.
      glyphScratch_.clear();
      if (tm->shadow && tm->color.a > 0) {
        const float d = float(tm->fontSize) * kShadowShift;
        text_.layout(tm->text, float(tm->fontSize), int(tm->anchor), {d, d}, {d, d}, shadowOf(tm->color), glyphScratch_);
      }
      text_.layout(tm->text, float(tm->fontSize), int(tm->anchor), {0, 0}, {0, 0}, tm->color, glyphScratch_);
      // From font units to local units: at characterSize 1, a font size of 40 comes to 4.
      const float k = tm->characterSize * 0.1f;
      for (std::size_t i = 0; i + 8 <= glyphScratch_.size(); i += 8) {
        const float* g = &glyphScratch_[i];
        vertex(m, {g[0] * k, -g[1] * k}, {g[2], g[3]}, Color{g[4], g[5], g[6], g[7]});
      }
    }
  }
  if (quadVertices_.empty()) return;
  batches_.back().count = quadVertices_.size() / 9 - batches_.back().first;
  gl::Enable(GL_DEPTH_TEST);
  // Depth is tested but not written. Otherwise a quad's transparent corners would hide what is
  // drawn later behind them, and a text's shadow would compete with the letters in its own plane.
  gl::DepthMask(GL_FALSE);
  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl::UseProgram(quadProgram_);
  const glm::mat4 viewProj = cam.projection * cam.view;
  gl::UniformMatrix4fv(glUniform(quadProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Uniform1i(glUniform(quadProgram_, "uTexture"), 0);
  const int uMode = glUniform(quadProgram_, "uMode");
  gl::BindVertexArray(quadVao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadVertices_.size() * sizeof(float)), quadVertices_.data(), GL_STREAM_DRAW);
  for (const UiBatch& b : batches_) {
    if (!b.count) continue;
    gl::BindTexture(GL_TEXTURE_2D, b.texture);
    gl::Uniform1i(uMode, b.mode);
    gl::DrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
  }
  // The mask also governs glClear, so leaving it off would stop later depth clears from working.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

}  // namespace eng
