// Replaces the global allocation functions of the test binary (all forms
// without an alignment, so that every pair matches) by ones that fail on
// request (see failing_new.h) and otherwise take memory from malloc.
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gFailAfter{-1};

void* take(std::size_t n) {
  if (gFailAfter.load() >= 0 && gFailAfter.fetch_sub(1) == 0) return nullptr;
  return std::malloc(n ? n : 1);
}
void* takeOrThrow(std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
} // namespace

void failing_new::failAfter(long n) { gFailAfter.store(n); }

void* operator new(std::size_t n) { return takeOrThrow(n); }
void* operator new[](std::size_t n) { return takeOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
