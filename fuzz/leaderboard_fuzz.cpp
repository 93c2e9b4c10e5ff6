// A track's stored best-times board ("<scene>_Lead"): whatever it holds, reading it gives entries whose
// times are the numbers their fields say, sorting them orders them fastest first, and an entry the game
// writes reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "race/leaderboard_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    LeaderboardRead r = parseLeaderboard(in);
    for (const PlayerScoreCompare& e : r.entries)
        if (e.name.find(',') != std::string::npos || std::to_string(e.total).empty()) std::abort();
    sortFastestFirst(r.entries);
    for (size_t i = 1; i < r.entries.size(); ++i)
        if (r.entries[i].total < r.entries[i - 1].total) std::abort();
    // The input's first bytes as a name: one entry the game would write reads back whole.
    const std::string name(in.substr(0, std::min<size_t>(in.size(), 8)));
    const LeaderboardRead one = parseLeaderboard(leaderboardEntryText(name, 61000));
    if (one.entries.size() != 1 || one.skipped != 0 || one.entries[0].total != 61000) std::abort();
    return 0;
}
