// The stored championship state "chamionnshipState": any text is read against definitions of any length
// without failing; every championship gets one entry, nothing stored is lost, and what a save writes reads
// back the same. The first input byte picks the number of championships (0 to 15).
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "championship/championship_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t count = data[0] % 16;
    const std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<bool> defaults;
    for (size_t i = 0; i < count; ++i)
        defaults.push_back(i == 0);
    const std::vector<bool> entries = parseChampionshipState(stored);
    const ChampionshipStateRead r = readChampionshipState(stored, defaults);
    if (r.used.size() != count) std::abort();
    if (r.used.size() + r.extra.size() < entries.size()) std::abort();
    // A save writes the entries in use and the extra ones; reading that back gives the same lists.
    std::vector<bool> all = r.used;
    all.insert(all.end(), r.extra.begin(), r.extra.end());
    const ChampionshipStateRead again = readChampionshipState(formatChampionshipState(all), defaults);
    if (again.used != r.used || again.extra != r.extra) std::abort();
    return 0;
}
