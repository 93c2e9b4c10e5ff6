#include "platform/core/frame_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PR_POISON(p, n) ((void)(p), (void)(n))
#define PR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pr::frame_pool {

namespace {

constexpr std::size_t kGranule = 64;  // size classes are multiples of this
constexpr std::size_t kClasses = kLargestPooled / kGranule;

struct FreeBlock {
    FreeBlock* next;
};

/// One thread's free lists. A block freed on another thread than the one that made it simply joins that
/// thread's list: every block of a class has the same size.
struct Lists {
    FreeBlock* head[kClasses] = {};  // the blocks are poisoned for the address checker while listed
    std::size_t held = 0;
    bool closed = false;  // the thread is ending: blocks go straight back to the heap
    ~Lists() {
        for (FreeBlock*& h : head)
            while (h) {
                FreeBlock* b = h;
                PR_UNPOISON(b, sizeof(FreeBlock));
                h = b->next;
                ::operator delete(static_cast<void*>(b));
            }
        held = 0;
        closed = true;
    }
};

thread_local Lists lists;
thread_local int growing = 0;  // Growth objects alive on this thread

std::size_t classOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (size > kLargestPooled) return ::operator new(size);
    const std::size_t c = classOf(size);
    if (FreeBlock* b = lists.closed || growing > 0 ? nullptr : lists.head[c]) {
        PR_UNPOISON(b, (c + 1) * kGranule);
        lists.head[c] = b->next;
        --lists.held;
        return b;
    }
    return ::operator new((c + 1) * kGranule);
}

void release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    if (size > kLargestPooled || lists.closed) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(size);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = lists.head[c];
    lists.head[c] = b;
    ++lists.held;
    PR_POISON(b, (c + 1) * kGranule);  // a frame used after its routine ended is caught in checked builds
}

std::size_t heldBlocks() noexcept {
    return lists.held;
}

Growth::Growth() noexcept {
    ++growing;
}

Growth::~Growth() {
    --growing;
}

}  // namespace pr::frame_pool
