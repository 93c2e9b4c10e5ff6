// A heap-allocation counter to preload into any program (LD_PRELOAD): the malloc family of
// alloc_counter.h, and at exit the count written to the file named by $POCKETRACE_ALLOC_COUNT (as one
// decimal number). The program itself is unchanged: this is how bench_game_allocs counts the real game.
#include "alloc_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs after the program's own static destructors have had their turn as far as the loader allows; the
// count is what the whole run allocated up to here.
__attribute__((destructor)) void writeCount() {
    const char* path = std::getenv("POCKETRACE_ALLOC_COUNT");
    if (!path || !*path) return;
    char line[32];
    const int n = std::snprintf(line, sizeof line, "%ld\n", benchalloc::now());
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || n <= 0) return;
    ssize_t written = ::write(fd, line, size_t(n));
    (void)written;
    ::close(fd);
}

}  // namespace
