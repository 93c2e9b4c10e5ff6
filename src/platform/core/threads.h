#pragma once
// Whether this build can start threads. The browser build cannot: work that would go to a thread runs
// on the main loop instead.

namespace pr {

/// True where std::thread can start a thread (every native build), false in the browser build.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kBuildHasThreads = false;
#else
inline constexpr bool kBuildHasThreads = true;
#endif

}  // namespace pr
