#pragma once
// Shader sources in the subset GLSL 3.30 core and GLSL ES 3.00 share; only the first line
// differs (see Renderer::program).
namespace eng::shaders {

// Every world mesh is drawn as instances: attributes 3-5 are the first three rows of the
// instance's object-to-world matrix, 6 its tint. A single object sets them as constant
// attributes instead of an array. Shared by the lit and the depth-only programs.
inline constexpr const char* kInstanceCommon = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
uniform vec3 uCameraPos;
uniform vec2 uFade;  // instances shrink to nothing between these distances; y = 0: no fade
mat3 instanceBasis() {
  return mat3(iRow0.x, iRow1.x, iRow2.x, iRow0.y, iRow1.y, iRow2.y, iRow0.z, iRow1.z, iRow2.z);
}
vec3 instanceWorld(mat3 m) {
  vec3 origin = vec3(iRow0.w, iRow1.w, iRow2.w);
  vec3 local = m * aPosition;
  if (uFade.y > 0.0) {
    local *= clamp((uFade.y - length(origin - uCameraPos)) / max(uFade.y - uFade.x, 0.001), 0.0, 1.0);
  }
  return origin + local;
}
)";

// Faces are flat, so their light is the same all over: it is worked out per vertex and only
// the shadow test and fog are left to the pixels (llvmpipe pays for every pixel on the CPU).
inline constexpr const char* kMeshVertex = R"(
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 6) in vec4 iTint;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uLightDir;     // towards the light
uniform vec3 uLightColour;  // colour x intensity
uniform vec3 uAmbient;
uniform int uFogMode;
uniform vec3 uFogParams;    // start, end, density
uniform float uShadowOffset;  // metres along the normal the shadow test is made from
flat out vec3 vAmbient;
flat out vec3 vSun;
flat out float vAlpha;
out float vFog;
out vec3 vLight;
#if PAINT
uniform vec4 uPaintAxis;     // the strip's coordinate is dot(position, xyz) - w (0 to 1 along it)
uniform int uPaintVertices;  // the leading vertices (the part's own shape) that take the paint
out float vPaintAt;
flat out float vPaintable;
flat out vec3 vBase;
flat out vec3 vTint;
#endif
void main() {
  mat3 m = instanceBasis();
  vec3 world = instanceWorld(m);
  // The cofactor matrix turns normals right under any scale; its sign keeps mirrors facing out.
  mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = normalize(cof * aNormal) * sign(dot(m[0], cof[0]));
  vec4 base = aColour * iTint;
#if PAINT
  // The light alone: each pixel takes its colour from the paint or from the vertex.
  vAmbient = uAmbient;
  vSun = uLightColour * max(dot(n, uLightDir), 0.0);
  vBase = base.rgb;
  vTint = iTint.rgb;
  vPaintAt = dot(aPosition, uPaintAxis.xyz) - uPaintAxis.w;
  vPaintable = gl_VertexID < uPaintVertices ? 1.0 : 0.0;
#else
  vAmbient = base.rgb * uAmbient;
  vSun = base.rgb * uLightColour * max(dot(n, uLightDir), 0.0);
#endif
  vAlpha = base.a;
  float d = length(world - uCameraPos);
  vFog = 0.0;
  if (uFogMode == 1) vFog = clamp((d - uFogParams.x) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
  if (uFogMode == 2) vFog = 1.0 - exp(-uFogParams.z * d);
  // The light's projection is orthographic: no divide, so this interpolates exactly. Testing
  // from a little off the surface keeps sloped faces from shadowing themselves in stripes,
  // without a depth bias large enough to lift shadows off their casters.
  vLight = (uLightViewProj * vec4(world + n * uShadowOffset, 1.0)).xyz * 0.5 + 0.5;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// PAINT (defined before this, 0 or 1) draws a low-detail mesh's painted bands (Mesh::paint).
// SHADOW_TAPS (defined before this) picks the shadow test: 0 none (beyond the shadow map, or low
// quality), 1 one filtered tap (the sampler compares the four nearest texels), 4 four filtered
// taps half a texel apart (a 3 x 3 texel filter: soft edges without stair steps). No branch:
// llvmpipe would pay for both sides on every pixel; outside the map the edge fade is 1.
inline constexpr const char* kMeshFragment = R"(
flat in vec3 vAmbient;
flat in vec3 vSun;
flat in float vAlpha;
in float vFog;
in vec3 vLight;
uniform vec3 uFogColour;
#if SHADOW_TAPS > 0
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowTexel;  // one texel of the map, in its coordinates
uniform float uShadowBias;   // in the map's depth units
#endif
#if PAINT
in float vPaintAt;
flat in float vPaintable;
flat in vec3 vBase;
flat in vec3 vTint;
uniform sampler2D uPaint;  // one row of colours; alpha 0 where the vertex's own shows
#endif
out vec4 fragColour;
void main() {
#if PAINT
  vec4 paint = texture(uPaint, vec2(vPaintAt, 0.5));
  vec3 colour = mix(vBase, paint.rgb * vTint, paint.a * vPaintable);
  vec3 ambient = colour * vAmbient;
  vec3 sun = colour * vSun;
#else
  vec3 ambient = vAmbient;
  vec3 sun = vSun;
#endif
#if SHADOW_TAPS > 0
  vec3 p = vec3(vLight.xy, vLight.z - uShadowBias);
#if SHADOW_TAPS == 4
  float h = 0.5 * uShadowTexel;
  float lit = 0.25 * (texture(uShadowMap, vec3(p.x - h, p.y - h, p.z)) + texture(uShadowMap, vec3(p.x + h, p.y - h, p.z)) +
                      texture(uShadowMap, vec3(p.x - h, p.y + h, p.z)) + texture(uShadowMap, vec3(p.x + h, p.y + h, p.z)));
#else
  float lit = texture(uShadowMap, p);
#endif
  // Shadows thin out towards the map's edge instead of ending at a line.
  vec2 edge = abs(vLight.xy - 0.5) * 2.0;
  sun *= mix(lit, 1.0, clamp((max(edge.x, edge.y) - 0.8) * 5.0, 0.0, 1.0));
#endif
  fragColour = vec4(mix(ambient + sun, uFogColour, vFog), vAlpha);
}
)";

inline constexpr const char* kDepthVertex = R"(
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * vec4(instanceWorld(instanceBasis()), 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// One triangle over the screen, drawn after everything opaque at the far end of the depth
// range, so only the pixels nothing covers pay for it. The view ray is linear across the
// screen, so it is found per vertex.
inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
  vec4 a = uInvViewProj * vec4(aPosition, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(aPosition, 1.0, 1.0);
  vRay = b.xyz / b.w - a.xyz / a.w;
  gl_Position = vec4(aPosition, 0.99999, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;      // towards the light
uniform vec3 uSunColour;
out vec4 fragColour;
void main() {
  vec3 dir = normalize(vRay);
  vec3 c;
  if (dir.y >= 0.0) c = mix(uHorizon, uZenith, pow(dir.y, 0.6));
  else c = mix(uHorizon, uGround, clamp(-dir.y * 4.0, 0.0, 1.0));
  float sun = max(dot(dir, uSunDir), 0.0);
  c += uSunColour * (pow(sun, 400.0) * 0.8 + pow(sun, 12.0) * 0.15);
  fragColour = vec4(c, 1.0);
}
)";

inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;  // pixels, top-left origin
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
void main() {
  vUv = aUv;
  vColour = aColour;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// World-space text and sprites: the UI's fragment shader over 3D quads.
inline constexpr const char* kWorldQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColour;
void main() {
  vUv = aUv;
  vColour = aColour;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColour;
uniform sampler2D uTexture;
uniform int uMode;  // 0: glyph atlas (coverage in red; solid colours use its white corner), 1: a picture (RGBA)
out vec4 fragColour;
void main() {
  // No branch on the pixel: llvmpipe would pay for both sides.
  vec4 t = texture(uTexture, vUv);
  fragColour = uMode == 0 ? vec4(vColour.rgb, vColour.a * t.r) : vColour * t;
}
)";

// The 3D view onto the window: one texture read and nothing else over a rectangle. In that
// form (with a BGRA texture and a window without a depth buffer) llvmpipe takes its 8-bit
// path, about twice as fast as its general one for this pass.
inline constexpr const char* kViewVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
  vUv = aPosition * 0.5 + 0.5;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

inline constexpr const char* kViewFragment = R"(
in vec2 vUv;
uniform sampler2D uView;
out vec4 fragColour;
void main() {
  fragColour = texture(uView, vUv);
}
)";

}  // namespace eng::shaders
