#pragma once
// The precompiled header of the engine, its modules and the game (CMakeLists.txt,
// TIDEMAW_PCH). Parsing engine/core's headers and the standard library under them was most of
// the time of every unit; they are parsed once per build instead. Only headers nearly every
// unit reads anyway belong here: a unit still includes what it uses, and the builds without
// it (clang's fuzz build, the browser build, -DTIDEMAW_PCH=OFF) are there to tell.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Describe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
