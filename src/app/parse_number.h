#pragma once
// Reading a number from a command-line word: the whole word, nothing more, nothing less.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <type_traits>
#include <string>

namespace app {

/// True (and `out` set) when all of `s` is a number of type T.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
#if defined(__EMSCRIPTEN__)
    // The browser build's libc++ has no floating-point from_chars: strtod, held to the same rules (no
    // leading space or '+', no hexadecimal, the whole word).
    if constexpr (std::is_floating_point_v<T>) {
        const char c = s[0] == '-' && s.size() > 1 ? s[1] : s[0];
        if (std::isspace(static_cast<unsigned char>(s[0])) || s[0] == '+' || s.find_first_of("xX") != std::string::npos ||
            !(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'i' || c == 'n' || c == 'I' || c == 'N'))
            return false;
        char* stop = nullptr;
        errno = 0;
        const long double v = std::strtold(s.c_str(), &stop);
        if (stop != end || errno == ERANGE) return false;
        out = static_cast<T>(v);
        return true;
    } else
#endif
    {
        auto [p, ec] = std::from_chars(s.data(), end, out);
        return ec == std::errc() && p == end;
    }
}

}  // namespace app
