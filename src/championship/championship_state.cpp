/*
 * Converts between the saved unlock text and a list of flags, and fits that list to the
 * championships defined now, so a save with more or fewer entries still loads.
 */
#include "championship/championship_state.h"

std::vector<bool> parseChampionshipState(std::string_view stored) {
    std::vector<bool> out;
    size_t from = 0;
    // Equality lets the end be a piece: "True," gives "True", then an empty piece at 5, then from
    // = 6 stops.
    while (from <= stored.size()) {
        size_t comma = stored.find(',', from);
        if (comma == std::string_view::npos) comma = stored.size();
        const std::string_view piece = stored.substr(from, comma - from);
        if (piece == "True")
            out.push_back(true);
        else if (piece == "False")
            out.push_back(false);
        from = comma + 1;
    }
    return out;
}

std::string formatChampionshipState(const std::vector<bool>& entries) {
    std::string out;
    for (bool e : entries)
        out += e ? "True," : "False,";
    return out;
}

ChampionshipStateRead readChampionshipState(std::string_view stored, const std::vector<bool>& defaults) {
    ChampionshipStateRead r;
    const std::vector<bool> entries = parseChampionshipState(stored);
    for (size_t i = 0; i < entries.size(); ++i)
        (i < defaults.size() ? r.used : r.extra).push_back(entries[i]);
    // One stored flag with three defaults: used gets that flag, then defaults 1 and 2.
    for (size_t i = r.used.size(); i < defaults.size(); ++i)
        r.used.push_back(defaults[i]);
    return r;
}
