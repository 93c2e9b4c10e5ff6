// Bullet's heap blocks. Small ones (broadphase nodes and proxies, contact manifolds and algorithms beyond
// Bullet's own pools, short arrays) are kept on per-thread free lists by size class and reused, so that
// cars respawning, meeting and parting allocate nothing once the lists have grown; larger blocks go to
// the heap. Installed before main, ahead of any Bullet allocation (bullet_world.h: installBulletMemory).

#include <cstdint>
#include <cstdlib>

#include "platform/physics/bullet_world.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PR_POISON(p, n) ((void)(p), (void)(n))
#define PR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pr::physics_detail {

namespace {

constexpr std::size_t kHeader = 16;  // before every block; keeps Bullet's 16-byte alignment
constexpr std::size_t kGranule = 64, kLargest = 1024, kClasses = kLargest / kGranule;
constexpr uint32_t kPooled = 0x706f6f6cu, kLarge = 0x6c617267u;

struct Header {
    uint32_t magic;
    uint32_t sizeClass;
    void* raw;  // what the heap returned
};
static_assert(sizeof(Header) <= kHeader);

/// One thread's free lists (the first word of a listed block links to the next). A block freed on
/// another thread joins that thread's lists: its class is in its header.
struct Lists {
    void* head[kClasses] = {};
    bool closed = false;  // the thread is ending: blocks go straight back to the heap
    ~Lists() {
        for (void*& h : head)
            while (h) {
                void* b = h;
                PR_UNPOISON(b, sizeof(void*));
                h = *static_cast<void**>(b);
                std::free(b);
            }
        closed = true;
    }
};

thread_local Lists lists;

void* allocate(std::size_t size, int alignment) {
    if (alignment <= 16 && size + kHeader <= kLargest) {
        const std::size_t c = (size + kHeader + kGranule - 1) / kGranule - 1;
        void* raw = lists.closed ? nullptr : lists.head[c];
        if (raw) {
            PR_UNPOISON(raw, (c + 1) * kGranule);
            lists.head[c] = *static_cast<void**>(raw);
        } else {
            raw = std::malloc((c + 1) * kGranule);
            if (!raw) return nullptr;
        }
        auto* h = static_cast<Header*>(raw);
        *h = Header{kPooled, uint32_t(c), raw};
        return static_cast<char*>(raw) + kHeader;
    }
    const std::size_t a = alignment > 16 ? std::size_t(alignment) : 16;
    void* raw = std::malloc(size + kHeader + a);
    if (!raw) return nullptr;
    const uintptr_t user = (reinterpret_cast<uintptr_t>(raw) + kHeader + a - 1) & ~uintptr_t(a - 1);
    *reinterpret_cast<Header*>(user - kHeader) = Header{kLarge, 0, raw};
    return reinterpret_cast<void*>(user);
}

void release(void* block) {
    if (!block) return;
    auto* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
    if (h->magic == kLarge) {
        std::free(h->raw);
        return;
    }
    if (h->magic != kPooled) {  // made by Bullet's own allocator before ours was installed
        std::free(static_cast<void**>(block)[-1]);
        return;
    }
    void* raw = h->raw;
    const std::size_t c = h->sizeClass;
    if (lists.closed) {
        std::free(raw);
        return;
    }
    *static_cast<void**>(raw) = lists.head[c];
    lists.head[c] = raw;
    PR_POISON(raw, (c + 1) * kGranule);  // a block used after Bullet freed it is caught in checked builds
}

struct Installer {
    Installer() { btAlignedAllocSetCustomAligned(&allocate, &release); }
    bool installed = true;
};
const Installer installer;

}  // namespace

bool installBulletMemory() {
    return installer.installed;
}

}  // namespace pr::physics_detail
