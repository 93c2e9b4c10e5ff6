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

}  // namespace pr::frame_pool
