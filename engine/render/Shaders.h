#pragma once
// Shader sources in the subset GLSL 3.30 core and GLSL ES 3.00 share; only the first line
// differs (see Renderer::program).
namespace eng::shaders {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec4 vColour;
out vec3 vWorld;
out vec4 vLight;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vLight = uLightViewProj * world;
  vNormal = uNormalMatrix * aNormal;
  vColour = aColour;
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColour;
in vec3 vWorld;
in vec4 vLight;
uniform vec4 uTint;
uniform int uShadows;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uLightDir;     // towards the light
uniform vec3 uLightColour;  // colour x intensity
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uFogMode;
uniform vec3 uFogColour;
uniform vec3 uFogParams;    // start, end, density
out vec4 fragColour;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, uLightDir), 0.0);
  if (uShadows == 1 && diffuse > 0.0) {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
      // Four taps soften the edge of a low-resolution map.
      vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
      float bias = 0.0008;
      float lit = 0.0;
      lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias));
      lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias));
      lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias));
      lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
      diffuse *= lit * 0.25;
    }
  }
  vec4 base = vColour * uTint;
  vec3 lit = base.rgb * (uAmbient + uLightColour * diffuse);
  float d = length(vWorld - uCameraPos);
  float fog = 0.0;
  if (uFogMode == 1) fog = clamp((d - uFogParams.x) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
  if (uFogMode == 2) fog = 1.0 - exp(-uFogParams.z * d);
  fragColour = vec4(mix(lit, uFogColour, fog), base.a);
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uLightMvp;
void main() { gl_Position = uLightMvp * vec4(aPosition, 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

inline constexpr const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vNdc;
void main() {
  vNdc = aPosition;
  gl_Position = vec4(aPosition, 0.9999, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;      // towards the light
uniform vec3 uSunColour;
out vec4 fragColour;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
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
uniform int uMode;  // 0: glyph atlas (coverage in red), 1: a picture (RGBA)
out vec4 fragColour;
void main() {
  // uv.x < 0 marks a solid-colour vertex.
  if (vUv.x < 0.0) {
    fragColour = vColour;
  } else if (uMode == 0) {
    fragColour = vec4(vColour.rgb, vColour.a * texture(uTexture, vUv).r);
  } else {
    fragColour = vColour * texture(uTexture, vUv);
  }
}
)";

}  // namespace eng::shaders
