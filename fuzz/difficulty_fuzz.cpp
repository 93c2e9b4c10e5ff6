// Difficulty tables: any text is read as levels or refused with a DataError.
#include <cstdint>
#include <string_view>

#include "ai/difficulty_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)parseDifficulties(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    } catch (const pr::DataError&) {
    }
    return 0;
}
