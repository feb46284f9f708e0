#pragma once
// Small helpers the renderer's passes share (Renderer*.cpp only).
#include <cstdint>

#include "engine/render/GlFunctions.h"

namespace eng {

// GPU copies unseen for this many frames are freed.
inline constexpr uint64_t kEvictAfterFrames = 600;

inline int glUniform(unsigned program, const char* name) { return gl::GetUniformLocation(program, name); }

}  // namespace eng
