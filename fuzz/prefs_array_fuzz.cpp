// The stored float and 3-vector arrays (PlayerPrefsX): any stored text reads as an array or as empty,
// and an array written from any floats reads back bit for bit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "persistence/player_prefs_x.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pr::MemoryPrefs prefs;
    pr::Log log;
    log.setSink([](std::string_view) {});
    prefs.setString("stored", std::string_view(reinterpret_cast<const char*>(data), size));
    (void)PlayerPrefsX::GetFloatArray(prefs, log, "stored");
    (void)PlayerPrefsX::GetVector3Array(prefs, log, "stored");

    std::vector<float> floats(size / 4);
    if (!floats.empty()) std::memcpy(floats.data(), data, floats.size() * 4);
    PlayerPrefsX::SetFloatArray(prefs, "floats", floats);
    const std::vector<float> back = PlayerPrefsX::GetFloatArray(prefs, log, "floats");
    if (back.size() != floats.size() ||
        (!floats.empty() && std::memcmp(back.data(), floats.data(), floats.size() * 4) != 0))
        std::abort();
    return 0;
}
