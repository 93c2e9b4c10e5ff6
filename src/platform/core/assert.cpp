/*
 * Routes a failed check to the installed hook, or prints it to stderr and aborts when none is set.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace pr {
namespace {
AssertHook& hook() {
    static AssertHook h;
    return h;
}
}  // namespace

AssertHook setAssertHook(AssertHook h) {
    AssertHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

void assertFailed(std::string_view expr, std::string_view file, int line) {
    if (hook()) {
        hook()(expr, file, line);
        // A hook that returns lets the caller run on past the failed check.
        return;
    }
    std::fprintf(stderr, "%.*s:%d: check failed: %.*s\n", int(file.size()), file.data(), line,
                 int(expr.size()), expr.data());
    std::abort();
}

}  // namespace pr
