#pragma once
// Counts every heap allocation of the program: the malloc family itself is replaced (so operator new,
// the C++ library, SQLite, Bullet and the drivers are all counted) and forwarded to the C library's own
// allocator. Include this header in exactly one source file of a benchmark program.

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace benchalloc {
/// Allocations made so far (malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign, valloc).
inline std::atomic<long> count{0};
inline long now() { return count.load(std::memory_order_relaxed); }
/// While set, every allocation calls benchalloc_trapped(): a place for a debugger's breakpoint, to see
/// where the allocations of a measured stretch come from.
inline bool trap = false;
}  // namespace benchalloc

extern "C" __attribute__((noinline)) inline void benchalloc_trapped() {
    asm volatile("");
}

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    benchalloc::count.fetch_add(1, std::memory_order_relaxed);
    if (benchalloc::trap) benchalloc_trapped();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    benchalloc::count.fetch_add(1, std::memory_order_relaxed);
    if (benchalloc::trap) benchalloc_trapped();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    benchalloc::count.fetch_add(1, std::memory_order_relaxed);
    if (benchalloc::trap) benchalloc_trapped();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(std::size_t align, std::size_t n) {
    benchalloc::count.fetch_add(1, std::memory_order_relaxed);
    if (benchalloc::trap) benchalloc_trapped();
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
void* valloc(std::size_t n) { return memalign(4096, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    void* p = memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
