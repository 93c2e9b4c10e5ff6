#include "race/leaderboard_entries.h"

#include <algorithm>
#include <charconv>

namespace {

/// A whole number of milliseconds that fits an int: an optional "-" and digits, nothing else.
bool readMilliseconds(std::string_view s, int& out) {
    if (s.empty() || s.front() == '+') return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

LeaderboardRead parseLeaderboard(std::string_view stored) {
    LeaderboardRead read;
    // Split at ",": every field is followed by one, so a well-formed board ends with an empty piece (a
    // last field without its "," still counts).
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= stored.size(); ++i)
        if (i == stored.size() || stored[i] == ',') {
            pieces.push_back(stored.substr(start, i - start));
            start = i + 1;
        }
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    const size_t whole = pieces.size() - pieces.size() % 4;
    for (size_t k = 0; k < whole; k += 4) {
        int total = 0, score = 0;
        if (!readMilliseconds(pieces[k + 3], total) || !readMilliseconds(pieces[k + 1], score)) {
            ++read.skipped;
            continue;
        }
        read.entries.push_back({std::string(pieces[k]), std::string(pieces[k + 1]), std::string(pieces[k + 2]), total});
    }
    if (whole < pieces.size()) ++read.skipped;
    return read;
}

void sortFastestFirst(std::vector<PlayerScoreCompare>& entries) { std::stable_sort(entries.begin(), entries.end()); }

std::string leaderboardEntryText(std::string_view name, int milliseconds) {
    std::string n(name);
    std::replace(n.begin(), n.end(), ',', ' ');
    const std::string ms = std::to_string(milliseconds);
    return n + "," + ms + ",," + ms + ",";
}
