#pragma once
// Memory for coroutine frames (routines) that is reused instead of going back to the heap: frames are
// kept on per-thread free lists by size class, so that starting a routine after warm-up allocates nothing.

#include <cstddef>

namespace pr::frame_pool {

/// Blocks up to this size are pooled; larger ones come straight from the heap.
inline constexpr std::size_t kLargestPooled = 4096;

/// A block of at least `size` bytes, suitably aligned for any coroutine frame.
void* allocate(std::size_t size);
/// Returns a block from allocate() with the same `size`; it is kept for reuse by this thread.
void release(void* block, std::size_t size) noexcept;
/// Blocks this thread holds for reuse (for tests and benchmarks).
std::size_t heldBlocks() noexcept;

/// While one lives on a thread, that thread's allocate() takes every block fresh from the heap instead
/// of reusing one, so the blocks released meanwhile add to what the thread holds. A component that may
/// run routines at the same time as many others (a computer driver in a large field) creates and drops
/// one frame of each of its routines under a Growth when it starts: the pool then holds a frame for
/// every such component, whatever the field size, and none has to be allocated later in the race.
class Growth {
  public:
    Growth() noexcept;
    ~Growth();
    Growth(const Growth&) = delete;
    Growth& operator=(const Growth&) = delete;
};

}  // namespace pr::frame_pool
