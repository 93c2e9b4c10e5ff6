// Placed-scenery files (data/scenery/*.json): any text is read as a track's placed props or refused with
// a DataError; props that are read are built beside a real track's road in bounded memory and time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "content/track.h"
#include "content/track_geometry.h"

namespace {

/// The track the props are placed along (read once; the file is the repository's, see CMakeLists.txt).
const content::TrackDef& track() {
    static const std::optional<content::TrackDef> def = []() -> std::optional<content::TrackDef> {
        try {
            return content::readTrackDef(FUZZ_TRACK_FILE);
        } catch (const pr::DataError& e) {
            std::fprintf(stderr, "scenery fuzz: %s\n", e.what());
            return std::nullopt;
        }
    }();
    if (!def) std::abort();
    return *def;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    content::TrackDef def = track();
    try {
        content::parsePlacedScenery(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", def);
    } catch (const pr::DataError&) {
        return 0;
    }
    const content::trackgeo::CentreLine line(def);
    float groundY = line.lowest() - 0.02f;
    pr::Vec3 lo(1e30f), hi(-1e30f);
    for (const auto& s : line.samples()) {
        lo = glm::min(lo, s.p);
        hi = glm::max(hi, s.p);
    }
    content::trackgeo::Piece placed, water;
    content::trackgeo::addPlacedProps(placed, water, line, def, groundY, lo - pr::Vec3(14.0f, 0.0f, 14.0f),
                                      hi + pr::Vec3(14.0f, 0.0f, 14.0f));
    if (!placed.mesh->valid() || !water.mesh->valid()) std::abort();
    return 0;
}
