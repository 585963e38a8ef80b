/*
 * Replaces the program's global operator new and delete, so that each request made through them
 * adds one to a shared atomic counter and passes its size to an optional hook. The array forms
 * forward to the single-object forms, which keeps one request at one count. Memory comes from
 * malloc and goes back through free, so the two sides must change together.
 */
#include "support/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// GCC takes the free() below for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long long> allocations{0};
std::atomic<void (*)(std::size_t)> hook{nullptr};

void count(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (auto h = hook.load(std::memory_order_relaxed)) h(n);
}
}  // namespace

long long pelmo::test::allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

void pelmo::test::setAllocationHook(void (*h)(std::size_t)) {
    hook.store(h, std::memory_order_relaxed);
}

void* operator new(std::size_t n) {
    count(n);
    // malloc(0) may answer null, which would read as a failure here, so a request for 0 bytes asks
    // for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    count(n);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
