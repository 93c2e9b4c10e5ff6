// Fuzz target: the networking message decoder. Whatever the bytes, decoding never reads out of
// bounds or crashes; a message it accepts encodes back to bytes it accepts again, unchanged.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pr::net;
    Message m;
    if (decode(data, size, m) != DecodeStatus::Ok) return 0;
    std::vector<uint8_t> bytes = encode(m);
    Message again;
    if (decode(bytes.data(), bytes.size(), again) != DecodeStatus::Ok) std::abort();
    if (encode(again) != bytes) std::abort();
    return 0;
}
