#include "engine/core/LargePages.h"

#if defined(__linux__) && defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace eng::memory {
namespace {

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
// The heap's top pad: it grows by at least this much at a time, so a step is whole pages.
constexpr int kGrowth = 64 << 20;

bool g_on = false;
uintptr_t g_advised = 0;  // the heap is advised below this (a large page boundary)

uintptr_t heapStart() {
  uintptr_t start = 0;
  if (FILE* f = std::fopen("/proc/self/maps", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      if (!std::strstr(line, "[heap]")) continue;
      unsigned long from = 0, to = 0;
      if (std::sscanf(line, "%lx-%lx", &from, &to) == 2) start = from;
      break;
    }
    std::fclose(f);
  }
  return start;
}

void advise(uintptr_t from, uintptr_t to) {
  void* at = reinterpret_cast<void*>(from);
  const std::size_t size = to - from;
  // Pages touched from now on come large; MADV_COLLAPSE (Linux 6.1) gathers the ones already
  // there. Refused (older kernel, huge pages off): the heap just stays as it was.
  if (madvise(at, size, MADV_HUGEPAGE) == 0) madvise(at, size, MADV_COLLAPSE);
}

}  // namespace

void useLargePages() {
  if (g_on) return;
  // TIDEMAW_LARGE_PAGES=0 leaves the heap as the C library keeps it (to compare, or if a
  // system misbehaves with it).
  if (const char* v = std::getenv("TIDEMAW_LARGE_PAGES"); v && std::strcmp(v, "0") == 0) return;
  g_on = true;
  mallopt(M_TOP_PAD, kGrowth);
  const uintptr_t start = heapStart();
  // Round up: the part below the first boundary may hold the program's own data.
  g_advised = start ? (start + kLargePage - 1) & ~(kLargePage - 1) : 0;
  adviseHeapGrowth();
}

void adviseHeapGrowth() {
  if (!g_on || g_advised == 0) return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
  if (end < g_advised) {  // given back (trimmed): advise it again as it comes back
    g_advised = end;
    return;
  }
  if (end == g_advised) return;
  advise(g_advised, end);
  g_advised = end;
}

}  // namespace eng::memory

#else

namespace eng::memory {
void useLargePages() {}
void adviseHeapGrowth() {}
}  // namespace eng::memory

#endif
