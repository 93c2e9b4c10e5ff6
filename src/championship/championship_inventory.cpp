// Reading the championship file: every field checked in one place, each problem named with its file and
// field.
#include "championship/championship_inventory.h"
#include "platform/core/data_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

constexpr size_t kMaxChampionships = 64;
constexpr size_t kMaxTracks = 16;
// Compared with std::string::size(), so the limit counts bytes: in UTF-8 an accented letter uses
// up two or more of the 64.
constexpr size_t kMaxText = 64;

/// The reader of one file: knows the file's name for its messages.
struct Reader {
    std::string file;

    // Never returns, so the code after a failed check can rely on the checked condition. The first
    // problem found ends the whole read.
    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw pr::DataError(file, field, problem);
    }
    // Rejecting unknown keys means a misspelt optional key is reported instead of quietly leaving
    // the default in place. It also proves that `o` is an object, so callers run it before they
    // look up any key. `field` is the path to the object, empty for the top level, where a key is
    // named without a leading dot.
    void onlyKeys(const json& o, const std::string& field, std::initializer_list<const char*> allowed) const {
        if (!o.is_object()) fail(field, "must be an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                fail(field.empty() ? it.key() : field + "." + it.key(), "is not a field of this object");
    }
    const json& need(const json& o, const char* key, const std::string& field) const {
        if (!o.contains(key)) fail(field.empty() ? key : field + "." + key, "is missing");
        // On a const json, operator[] must not be given an absent key, hence the contains() check
        // first. The result refers into `o`, so the parsed document has to outlive it.
        return o[key];
    }
    std::string text(const json& j, const std::string& field, bool mayBeEmpty = false) const {
        if (!j.is_string()) fail(field, "must be a string");
        std::string s = j.get<std::string>();
        if (s.empty() && !mayBeEmpty) fail(field, "must not be empty");
        if (s.size() > kMaxText) fail(field, "is longer than " + std::to_string(kMaxText) + " characters");
        return s;
    }
    bool boolean(const json& j, const std::string& field) const {
        if (!j.is_boolean()) fail(field, "must be true or false");
        return j.get<bool>();
    }
    int wholeNumber(const json& j, const std::string& field, int lo, int hi) const {
        // Tests how the number is written, not its value: 1 is accepted, 1.0 is refused.
        if (!j.is_number_integer()) fail(field, "must be a whole number");
        // Read wider than int so that the range check sees the real value: 4294967296 is refused
        // here, where a 32-bit int could have wrapped it to 0.
        const auto v = j.get<long long>();
        if (v < lo || v > hi)
            fail(field, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
        return int(v);
    }
    float scale(const json& j, const std::string& field) const {
        if (!j.is_number()) fail(field, "must be a number");
        const double v = j.get<double>();
        // The finite test comes first because NaN would pass both comparisons.
        if (!std::isfinite(v) || v <= 0.0 || v > 10.0) fail(field, "must be above 0 and at most 10");
        return float(v);
    }
};

// Builds one championship from its JSON object, with `field` (such as championships[2]) as the
// prefix of every message. An optional key that is absent leaves the default from _Championship:
// open from the start, no icon pictures, icon scale 0.5 by 0.5.
_Championship readOne(const Reader& r, const json& c, const std::string& field) {
    r.onlyKeys(c, field,
               {"championshipName", "tracks", "UnlockChampionship", "championshipIconOn",
                "championshipIconOff", "championshipIconSize"});
    _Championship d;
    d.championshipName = r.text(r.need(c, "championshipName", field), field + ".championshipName");
    if (d.championshipName.find(',') != std::string::npos)
        r.fail(field + ".championshipName", "must not contain \",\"");
    if (c.contains("UnlockChampionship"))
        d.UnlockChampionship = r.boolean(c["UnlockChampionship"], field + ".UnlockChampionship");
    if (c.contains("championshipIconOn"))
        d.championshipIconOn = r.text(c["championshipIconOn"], field + ".championshipIconOn", true);
    if (c.contains("championshipIconOff"))
        d.championshipIconOff = r.text(c["championshipIconOff"], field + ".championshipIconOff", true);
    if (c.contains("championshipIconSize")) {
        const json& s = c["championshipIconSize"];
        const std::string f = field + ".championshipIconSize";
        if (!s.is_array() || s.size() != 2) r.fail(f, "must be an array of 2 numbers");
        d.championshipIconSize = {r.scale(s[0], f + "[0]"), r.scale(s[1], f + "[1]")};
    }
    const json& tracks = r.need(c, "tracks", field);
    const std::string tf = field + ".tracks";
    if (!tracks.is_array()) r.fail(tf, "must be an array");
    if (tracks.empty()) r.fail(tf, "must hold at least one track");
    if (tracks.size() > kMaxTracks) r.fail(tf, "must hold at most " + std::to_string(kMaxTracks) + " tracks");
    // Each pass adds exactly one entry to scenesName, TracksName, AI_Difficulty and scenesSprite.
    // The four lists must stay the same length, since a track is looked up in them by one shared
    // index.
    for (size_t k = 0; k < tracks.size(); ++k) {
        const std::string f = tf + "[" + std::to_string(k) + "]";
        const json& t = tracks[k];
        r.onlyKeys(t, f, {"scene", "name", "AI_Difficulty", "sprite"});
        // Added before the duplicate check below, which therefore stops one short of the end: the
        // third track is compared with entries 0 and 1, not with itself. A repeat of entry 0 is
        // reported as race 1, counted from one for the reader.
        d.scenesName.push_back(r.text(r.need(t, "scene", f), f + ".scene"));
        d.TracksName.push_back(r.text(r.need(t, "name", f), f + ".name"));
        d.AI_Difficulty.push_back(r.wholeNumber(r.need(t, "AI_Difficulty", f), f + ".AI_Difficulty", 0, 2));
        // A series races each of its tracks once.
        for (size_t earlier = 0; earlier + 1 < d.scenesName.size(); ++earlier)
            if (d.scenesName[earlier] == d.scenesName.back())
                r.fail(f + ".scene", "\"" + d.scenesName.back() + "\" is already race " + std::to_string(earlier + 1) +
                                         " of this championship");
        // A track without a picture still gets an empty entry; skipping it would shift the
        // pictures of all later tracks.
        d.scenesSprite.push_back(t.contains("sprite") ? r.text(t["sprite"], f + ".sprite", true) : std::string());
    }
    return d;
}

}  // namespace

// Returns a complete inventory or throws; a partly filled one never reaches the caller.
championshipInventory parseChampionshipInventory(const std::string& text, const std::string& fileName) {
    Reader r{fileName};
    const json j = pr::parseDataJson(text, fileName);
    // Must precede the lookups below, as it establishes that the top level is an object.
    r.onlyKeys(j, "", {"UnlockTrackInArcadeAndTimeTrial", "championships"});
    championshipInventory inv;
    if (j.contains("UnlockTrackInArcadeAndTimeTrial"))
        inv.UnlockTrackInArcadeAndTimeTrial =
            r.boolean(j["UnlockTrackInArcadeAndTimeTrial"], "UnlockTrackInArcadeAndTimeTrial");
    const json& list = r.need(j, "championships", "");
    if (!list.is_array()) r.fail("championships", "must be an array");
    if (list.empty()) r.fail("championships", "must hold at least one championship");
    if (list.size() > kMaxChampionships)
        r.fail("championships", "must hold at most " + std::to_string(kMaxChampionships) + " championships");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string field = "championships[" + std::to_string(i) + "]";
        // The new entry is already last when its name is compared, so the loop below leaves out
        // the final index.
        inv.listOfChampionship.push_back(readOne(r, list[i], field));
        // The championship page and the results name a series by its name.
        for (size_t k = 0; k + 1 < inv.listOfChampionship.size(); ++k)
            if (inv.listOfChampionship[k].championshipName == inv.listOfChampionship.back().championshipName)
                r.fail(field + ".championshipName", "\"" + inv.listOfChampionship.back().championshipName +
                                                        "\" is already the name of championships[" + std::to_string(k) + "]");
    }
    return inv;
}

// Refusing i below 1 first keeps i - 1 from going negative and the conversions to size_t from
// wrapping. With three championships, i = 2 names the one at index 1, while 0 and 3 give an empty
// text.
std::string unlockHint(const championshipInventory& inv, int i) {
    // Winning a championship with a local player leading the final standings opens the next one.
    if (i < 1 || size_t(i) >= inv.listOfChampionship.size()) return "";
    return "Win the " + inv.listOfChampionship[size_t(i - 1)].championshipName + " to open it";
}

// The whole path, not just the file name, goes into the messages. Errors pass through to the
// caller.
championshipInventory readChampionshipInventory(const std::filesystem::path& file) {
    return parseChampionshipInventory(pr::readDataFile(file), file.string());
}

// One bad field costs the whole list: nothing read before the error is kept. Only pr::DataError is
// turned into a log line; any other exception still leaves this function.
championshipInventory loadChampionshipInventory(const std::filesystem::path& file, pr::Log& log) {
    try {
        return readChampionshipInventory(file);
    } catch (const pr::DataError& e) {
        log.error(std::string(e.what()) + " (no championships)");
        return {};
    }
}

// Needs the scene list, which the parser does not have, so it is a separate pass over an inventory
// already read. It goes on after a bad track, so one call reports them all, with the same
// zero-based paths as the parser's messages.
void checkChampionshipTracks(const championshipInventory& inv, const std::string& fileName,
                             const pr::SceneList& scenes, pr::Log& log) {
    for (size_t i = 0; i < inv.listOfChampionship.size(); ++i) {
        const _Championship& c = inv.listOfChampionship[i];
        for (size_t k = 0; k < c.scenesName.size(); ++k)
            if (scenes.indexOf(c.scenesName[k]) < 0)
                log.error(fileName + ": championships[" + std::to_string(i) + "].tracks[" + std::to_string(k) +
                          "].scene: \"" + c.scenesName[k] + "\" is not a scene of the game");
    }
}
