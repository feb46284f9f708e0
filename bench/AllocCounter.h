#pragma once
// Replaces global operator new/delete with counting versions, so a benchmark can report the
// heap allocations of what it times. Include in exactly one file of a benchmark program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<uint64_t> allocations{0};

inline void* counted(std::size_t size, std::size_t align) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
