/*
 * Gives SQLite a set of memory functions that recycle blocks through one free list per
 * power-of-two size. A header in front of each block records its capacity, which tells memFree and
 * memRealloc whether the block belongs to a list or to malloc. The lists are shared between
 * threads under one mutex. install() has to run before SQLite starts.
 */
#include "platform/store/SqliteMemory.h"

#include <sqlite3.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pelmo {

namespace {

constexpr int MIN_SHIFT = 4;   // 16 bytes
constexpr int MAX_SHIFT = 16;  // 64 KiB
constexpr int CLASSES = MAX_SHIFT - MIN_SHIFT + 1;
constexpr std::size_t LARGEST_POOLED = std::size_t{1} << MAX_SHIFT;

// In front of every block, keeping the user area 16-byte aligned.
struct alignas(16) Header {
    std::size_t capacity;  // a class size when pooled, else the requested size
    Header* next;          // the free list, while pooled and free
};
// userArea() is one Header past the start, so this size keeps malloc's 16-byte alignment for
// SQLite.
static_assert(sizeof(Header) == 16);

struct Pool {
    std::mutex mutex;  // guards the free lists
    std::array<Header*, CLASSES> free{};
    std::atomic<long long> systemAllocations{0};
};

// Never destroyed: SQLite may free memory while other statics are being torn down.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

// The smallest class whose blocks hold n bytes (n <= LARGEST_POOLED).
int classOf(std::size_t n) {
    // 16 bytes give bit_width(15) = 4, class 0; 17 give bit_width(16) = 5, class 1, which is 32
    // bytes. The max covers sizes below 9, whose result would be negative.
    return std::max(0, static_cast<int>(std::bit_width(n - 1)) - MIN_SHIFT);
}

void* userArea(Header* h) {
    return h + 1;
}
Header* headerOf(void* p) {
    return static_cast<Header*>(p) - 1;
}

void* memMalloc(int bytes) {
    const std::size_t n = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    Pool& p = pool();
    if (n > LARGEST_POOLED) {
        auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + n));
        if (!h) return nullptr;
        h->capacity = n;
        p.systemAllocations.fetch_add(1, std::memory_order_relaxed);
        return userArea(h);
    }
    const int c = classOf(n);
    const std::size_t capacity = std::size_t{1} << (c + MIN_SHIFT);
    Header* h = nullptr;
    {
        // Held just to take a block off the list; malloc below runs without it.
        std::lock_guard lock(p.mutex);
        h = p.free[c];
        if (h) p.free[c] = h->next;
    }
    if (h) {
        // memFree poisoned the whole capacity, so the whole of it is opened again, not just the
        // bytes asked for.
        ASAN_UNPOISON_MEMORY_REGION(userArea(h), capacity);
        return userArea(h);
    }
    h = static_cast<Header*>(std::malloc(sizeof(Header) + capacity));
    if (!h) return nullptr;
    h->capacity = capacity;
    p.systemAllocations.fetch_add(1, std::memory_order_relaxed);
    return userArea(h);
}

void memFree(void* ptr) {
    if (!ptr) return;
    Header* h = headerOf(ptr);
    // Pooled capacities stop at LARGEST_POOLED, so a bigger one means the block came straight from
    // malloc.
    if (h->capacity > LARGEST_POOLED) {
        std::free(h);
        return;
    }
    // Done before the block is listed, as another thread may take it from then on. The header
    // stays unpoisoned because the list runs through it.
    ASAN_POISON_MEMORY_REGION(ptr, h->capacity);
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    // A capacity is an exact power of two here, so it maps back to its own class: 32 gives class
    // 1.
    const int c = classOf(h->capacity);
    h->next = p.free[c];
    p.free[c] = h;
}

int memSize(void* ptr) {
    return ptr ? static_cast<int>(headerOf(ptr)->capacity) : 0;
}

int memRoundup(int bytes) {
    const std::size_t n = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    // Large sizes go up to a multiple of 8: 65537 becomes 65544.
    if (n > LARGEST_POOLED) return static_cast<int>((n + 7) & ~std::size_t{7});
    return 1 << (classOf(n) + MIN_SHIFT);
}

void* memRealloc(void* ptr, int bytes) {
    if (!ptr) return memMalloc(bytes);
    const std::size_t old = headerOf(ptr)->capacity;
    const std::size_t wanted = bytes > 0 ? static_cast<std::size_t>(bytes) : 1;
    // A pooled block that still fits stays where it is; a large one staying large is resized.
    if (old <= LARGEST_POOLED && wanted <= old) return ptr;
    if (old > LARGEST_POOLED && wanted > LARGEST_POOLED) {
        auto* h = static_cast<Header*>(std::realloc(headerOf(ptr), sizeof(Header) + wanted));
        // The old block is still valid after a failed realloc, and SQLite goes on owning it.
        if (!h) return nullptr;
        h->capacity = wanted;
        return userArea(h);
    }
    void* moved = memMalloc(bytes);
    if (!moved) return nullptr;
    // Reached when a block outgrows its class or crosses the 64 KiB limit either way, so the
    // smaller size bounds the copy.
    std::memcpy(moved, ptr, old < wanted ? old : wanted);
    memFree(ptr);
    return moved;
}

int memInit(void*) {
    return SQLITE_OK;
}
void memShutdown(void*) {}

bool installOnce() {
    static const sqlite3_mem_methods methods{memMalloc, memFree, memRealloc, memSize, memRoundup, memInit, memShutdown, nullptr};
    // SQLite refuses this call once it has been initialised. It copies the table of functions.
    const int rc = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "pelmo: SQLite's memory pool is not in use (%s); the save allocates as it goes\n", sqlite3_errstr(rc));
        return false;
    }
    return true;
}

}  // namespace

bool SqliteMemory::install() {
    // The static's initialisation runs once, and other threads calling meanwhile wait for its
    // result.
    static const bool installed = installOnce();
    return installed;
}

long long SqliteMemory::systemAllocations() {
    return pool().systemAllocations.load(std::memory_order_relaxed);
}

}  // namespace pelmo
