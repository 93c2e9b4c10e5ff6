#pragma once
// The stored unlock state "chamionnshipState": for each championship in list order "True" or "False"
// followed by ",", e.g. True,False,False, for three championships of which only the first is open.

#include <string>
#include <string_view>
#include <vector>

/// The entries of a stored state: each piece "True" or "False" in order; every other piece (the empty
/// one after the last comma, stray text) is skipped.
std::vector<bool> parseChampionshipState(std::string_view stored);

/// A stored state read against the definitions.
struct ChampionshipStateRead {
    std::vector<bool> used;   ///< one entry per championship
    std::vector<bool> extra;  ///< stored entries beyond the championships: kept for the next save
};

/// Reads a stored state for championships whose defaults (UnlockChampionship) are `defaults`: the
/// stored entries in order, the defaults for championships the text lacks, the rest set aside.
ChampionshipStateRead readChampionshipState(std::string_view stored, const std::vector<bool>& defaults);

/// The stored form of a list of entries.
std::string formatChampionshipState(const std::vector<bool>& entries);
