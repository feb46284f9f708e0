#pragma once
// Replaces global operator new/delete with counting versions, so a benchmark can report the
// heap allocations of what it times. Include in exactly one file of a benchmark program.
//
// With TIDEMAW_ALLOC_TRACE=N in the environment, the first N allocations made while
// traceAllocations(true) is on print their size and a backtrace of "module(+offset)" lines;
// resolve them with addr2line -f -C -i -e <program> <offset>...
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<uint64_t> allocations{0};
inline std::atomic<uint64_t> bytes{0};  // asked for, in all

namespace detail {
inline bool tracing = false;
inline int traceLeft = 0;
inline thread_local bool inTrace = false;  // the trace must not trace its own allocations

inline void trace(std::size_t size) noexcept {
  if (!tracing || traceLeft <= 0 || inTrace) return;
  inTrace = true;
  --traceLeft;
  void* frames[24];
  const int n = backtrace(frames, 24);
  std::fprintf(stderr, "-- allocation of %zu bytes\n", size);
  for (int i = 1; i < n; ++i) {
    Dl_info info{};
    if (dladdr(frames[i], &info) && info.dli_fname) {
      const auto offset = std::size_t(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase));
      // Return addresses point past the call; one byte back lands inside it for addr2line.
      std::fprintf(stderr, "   %s(+0x%zx) %s\n", info.dli_fname, offset - 1, info.dli_sname ? info.dli_sname : "");
    } else {
      std::fprintf(stderr, "   %p\n", frames[i]);
    }
  }
  inTrace = false;
}
}  // namespace detail

// Arms (or disarms) the trace around the allocations a benchmark counts.
inline void traceAllocations(bool on) {
  static const bool once = [] {
    void* warm[1];
    backtrace(warm, 1);  // the first call loads the unwinder, which allocates
    const char* v = std::getenv("TIDEMAW_ALLOC_TRACE");
    detail::traceLeft = v ? std::atoi(v) : 0;
    return true;
  }();
  (void)once;
  detail::tracing = on;
}

inline void* counted(std::size_t size, std::size_t align) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  bytes.fetch_add(size, std::memory_order_relaxed);
  detail::trace(size);
  if (size == 0) size = 1;
  return align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                           : std::malloc(size);
}

inline void* countedOrThrow(std::size_t size, std::size_t align) {
  if (void* p = counted(size, align)) return p;
  throw std::bad_alloc();
}

}  // namespace bench

void* operator new(std::size_t n) { return bench::countedOrThrow(n, 0); }
void* operator new[](std::size_t n) { return bench::countedOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return bench::counted(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return bench::counted(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return bench::countedOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return bench::countedOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return bench::counted(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return bench::counted(n, std::size_t(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
