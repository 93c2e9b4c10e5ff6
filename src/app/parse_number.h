#pragma once
// Reading a number from a command-line word: the whole word, nothing more, nothing less.

#include <charconv>
#include <string>

namespace app {

/// True (and `out` set) when all of `s` is a number of type T.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace app
