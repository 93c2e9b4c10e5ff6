// Driver-names files: any text is read as a list of names or refused with a DataError, and an accepted
// list holds at least seven different names of 1 to 12 letters (a hyphen or an apostrophe allowed).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/driver_names.h"
#include "platform/core/data_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::vector<std::string> names =
            content::parseDriverNames(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
        if (names.size() < 7) std::abort();
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& n = names[i];
            if (n.empty() || n.size() > 12) std::abort();
            for (char c : n)
                if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != '\'') std::abort();
            if (std::find(names.begin() + long(i) + 1, names.end(), n) != names.end()) std::abort();
        }
    } catch (const pr::DataError&) {
    }
    return 0;
}
