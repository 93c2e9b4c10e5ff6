#pragma once
// A track's stored best-times board ("<scene>_Lead"): reading it into entries, ordering them, and the
// text of one new entry. The stored string is a sequence of entries of four fields, every field followed
// by ",": name "," score "," loop "," total ",". The game only ever appends to it.

#include <string>
#include <string_view>
#include <vector>

/// One stored run of a board.
struct PlayerScoreCompare {
    std::string name;
    std::string score;  ///< the run's time in milliseconds, as decimal text
    std::string _loop;  ///< free text for the fourth column; empty for runs the game saved
    int total = 0;      ///< the run's time in milliseconds; the sort key

    /// Fastest first: true when this run is faster than `other`.
    bool operator<(const PlayerScoreCompare& other) const { return total < other.total; }
};

/// What reading a board found.
struct LeaderboardRead {
    std::vector<PlayerScoreCompare> entries;  ///< the well-formed entries, in stored order
    int skipped = 0;                          ///< entries (or a trailing piece) that were not well formed
};

/// Reads a stored board. An entry is well formed when its total and its score are whole numbers of
/// milliseconds that fit an int (the score column shows the score); anything else —
/// a trailing piece of fewer than four fields, text written by another tool — is skipped and counted,
/// and reading goes on at the next four fields. Never throws.
LeaderboardRead parseLeaderboard(std::string_view stored);

/// Sorts entries fastest first (stable: equal times keep their stored order).
void sortFastestFirst(std::vector<PlayerScoreCompare>& entries);

/// The stored text of one run: name "," ms "," "," ms ",". A "," in the name would break the board, so
/// it is replaced by a space.
std::string leaderboardEntryText(std::string_view name, int milliseconds);
