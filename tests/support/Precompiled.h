#pragma once
// The test programs' precompiled header: the engine's and GoogleTest's, which every test
// unit reads (CMakeLists.txt, TIDEMAW_PCH).
#include <gtest/gtest.h>

#include "engine/Precompiled.h"
