#pragma once
// Counts heap allocations by replacing the global operator new.  Include it
// in exactly one source file of a program (a test or a benchmark).
//
// Under ThreadSanitizer the sanitizer's runtime owns operator new (it must
// see every allocation), and a second definition collides with it: there
// nothing is replaced, kCounting is false and a test that counts says it
// is skipped.

#include <atomic>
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
#endif
}  // namespace allocation_counter

#ifndef SAVER_ALLOCATIONS_UNCOUNTED

// GCC pairs the free() below with the replaced new by mistake.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  allocation_counter::count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
