// Base64 of the stored arrays: any text decodes or is refused, and what decodes encodes back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = base64Decode(text)) {
        if (base64Encode(*bytes) != text) std::abort();  // only canonical text decodes
    }
    const std::string encoded = base64Encode({data, size});
    auto back = base64Decode(encoded);
    if (!back || back->size() != size || !std::equal(back->begin(), back->end(), data)) std::abort();
    return 0;
}
