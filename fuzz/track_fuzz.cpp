// Track files: any text is read as a track or refused with a DataError; a track that is read samples
// its centre line in bounded memory and time.
#include <cstdint>
#include <string_view>

#include "content/track.h"
#include "content/track_geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const content::TrackDef def =
            content::parseTrackDef(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        const content::trackgeo::CentreLine line(def);
        (void)line.at(0.5f * line.length());
    } catch (const pr::DataError&) {
    }
    return 0;
}
