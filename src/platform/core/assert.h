#pragma once
// Programmer-mistake checks. Bad data is never asserted on: it is reported and replaced by a safe value.
// Every failed check goes through one replaceable hook (tests install one that throws).

#include <functional>
#include <string_view>

namespace pr {

/// Called with the failed expression and where it failed. The default prints and aborts.
using AssertHook = std::function<void(std::string_view expr, std::string_view file, int line)>;

/// Replaces the hook; returns the previous one.
AssertHook setAssertHook(AssertHook hook);

/// Runs the current hook.
void assertFailed(std::string_view expr, std::string_view file, int line);

}  // namespace pr

#define PR_ASSERT(cond) \
    do {                \
        if (!(cond)) ::pr::assertFailed(#cond, __FILE__, __LINE__); \
    } while (0)
