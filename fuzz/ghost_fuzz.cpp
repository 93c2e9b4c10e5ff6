// Stored ghost data: whatever a run record holds, decoding it either refuses it with a reason or gives a
// run of the asked-for track with finite positions and unit rotations, which encodes and decodes again
// to the same run.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "race/ghost_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> in(data, data + size);
    GhostRun run;
    std::string why;
    if (!decodeGhost(in, "Track_Meadow", 50, run, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (run.track != "Track_Meadow" || run.samples.empty()) std::abort();
    for (const GhostSample& s : run.samples) {
        if (!std::isfinite(s.position.x) || !std::isfinite(s.position.y) || !std::isfinite(s.position.z)) std::abort();
        if (std::fabs(glm::length(s.rotation) - 1.0f) > 1e-3f) std::abort();
    }
    GhostRun again;
    if (!decodeGhost(encodeGhost(run), "Track_Meadow", 50, again, why)) std::abort();
    if (again.samples.size() != run.samples.size() || again.timeMs != run.timeMs) std::abort();
    return 0;
}
