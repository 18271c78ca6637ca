#pragma once
// Counts heap allocations by replacing the global operator new in every
// form: plain and array, with and without nothrow, and the aligned ones
// (the scene's node pool grows with aligned blocks).  Include it in exactly
// one source file of a program (a test or a benchmark).
//
// Under ThreadSanitizer the sanitizer's runtime owns operator new (it must
// see every allocation), and a second definition collides with it: there
// nothing is replaced, kCounting is false and a test that counts says it
// is skipped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define SAVER_ALLOCATIONS_UNCOUNTED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SAVER_ALLOCATIONS_UNCOUNTED 1
#endif
#endif

namespace allocation_counter {
inline std::atomic<long long> count{0};
#ifdef SAVER_ALLOCATIONS_UNCOUNTED
inline constexpr bool kCounting = false;
#else
inline constexpr bool kCounting = true;

inline void* plain(std::size_t n) noexcept {
  count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
// Aligned blocks come from malloc too, over-allocated, with the pointer
// malloc gave kept just before the block: the same on every host, where
// the C library's aligned calls differ (aligned_alloc, _aligned_malloc).
inline void* aligned(std::size_t n, std::align_val_t alignment) noexcept {
  count.fetch_add(1, std::memory_order_relaxed);
  std::size_t a = static_cast<std::size_t>(alignment);
  if (a < alignof(void*)) a = alignof(void*);
  void* raw = std::malloc((n ? n : 1) + a + sizeof(void*));
  if (!raw) return nullptr;
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + a - 1) & ~std::uintptr_t(a - 1);
  reinterpret_cast<void**>(at)[-1] = raw;
  return reinterpret_cast<void*>(at);
}
inline void freeAligned(void* p) noexcept {
  if (p) std::free(static_cast<void**>(p)[-1]);
}
inline void* orThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
#endif
}  // namespace allocation_counter

#ifndef SAVER_ALLOCATIONS_UNCOUNTED

// GCC pairs the free() below with the replaced new by mistake.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) { return allocation_counter::orThrow(allocation_counter::plain(n)); }
void* operator new[](std::size_t n) { return allocation_counter::orThrow(allocation_counter::plain(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter::plain(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter::plain(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

void* operator new(std::size_t n, std::align_val_t a) {
  return allocation_counter::orThrow(allocation_counter::aligned(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocation_counter::orThrow(allocation_counter::aligned(n, a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocation_counter::aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocation_counter::aligned(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept { allocation_counter::freeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { allocation_counter::freeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { allocation_counter::freeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { allocation_counter::freeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { allocation_counter::freeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  allocation_counter::freeAligned(p);
}
#endif
