// What the main menu takes from a track file: its display data (defaults, checks) and its pictures,
// drawn from the track's own line and colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "content/menu/track_pictures.h"
#include "content/race_scene.h"
#include "content/track.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Checks the menu part of a track file and the pictures drawn from it. The data tests start from a
// small valid track, change its "menu" object, and pass it through a temporary file to the real
// reader, so they cover the same path as the game's own files. The picture tests draw the tracks
// in the game's data folder and measure how much of each picture has a given colour, instead of
// comparing it with a stored image.
json smallTrack() {
    return json::parse(R"({"displayName": "Test", "sceneName": "Track_Test",
        "centreLine": [[0, 0, 0], [0, 0, 10], [10, 0, 10], [10, 0, 0]]})");
}

struct TempFile {
    fs::path path = fs::temp_directory_path() / ("pocketrace_menu_track_" + std::to_string(::getpid()) + ".json");
    // Removes the file even when a test ends early through a failed ASSERT or an exception.
    ~TempFile() { fs::remove(path); }
    content::TrackDef read(const json& j) {
        // The unnamed stream closes at the end of this line, so the reader sees the whole text;
        // each call overwrites the last.
        std::ofstream(path) << j.dump();
        return content::readTrackDef(path);
    }
};

/// Share of a picture's pixels within 0.02 of a colour.
float share(const content::menu::Picture& p, const pr::Vec3& c) {
    int n = 0;
    // Four bytes make a pixel, and the fourth, the alpha, is ignored. The tolerance of 0.02 is
    // about 5 steps out of 255, which absorbs rounding to bytes.
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        if (std::abs(p.rgba[i] / 255.0f - c.r) < 0.02f && std::abs(p.rgba[i + 1] / 255.0f - c.g) < 0.02f &&
            std::abs(p.rgba[i + 2] / 255.0f - c.b) < 0.02f)
            ++n;
    return float(n) / float(p.rgba.size() / 4);
}

}  // namespace

TEST(TrackMenuData, DefaultsToUnlockedWithNoBoardAndReadsWhatTheFileSays) {
    TempFile f;
    // The small track has no "menu" object at all, so these are the values used when a file says
    // nothing.
    const content::TrackDef plain = f.read(smallTrack());
    EXPECT_TRUE(plain.menu.unlockedFromStart);
    EXPECT_TRUE(plain.menu.leaderboard.empty());
    EXPECT_EQ(plain.menu.backgroundScale, pr::Vec2(1.0f, 1.0f));

    json j = smallTrack();
    j["menu"] = json::parse(R"({"unlockedFromStart": false, "backgroundScale": [1.2, 0.8],
        "leaderboard": [{"name": "ACE", "time": 61000}, {"name": "B", "time": 62000}]})");
    const content::TrackDef d = f.read(j);
    EXPECT_FALSE(d.menu.unlockedFromStart);
    ASSERT_EQ(d.menu.leaderboard.size(), 2u);
    EXPECT_EQ(d.menu.leaderboard[0].name, "ACE");
    // The file's "time" is a whole number of milliseconds and arrives as timeMs.
    EXPECT_EQ(d.menu.leaderboard[1].timeMs, 62000);
    EXPECT_EQ(d.menu.backgroundScale, pr::Vec2(1.2f, 0.8f));

    // The game's own tracks: at least one starts locked, so the lock and the reward can be seen.
    pr::Log log;
    bool someLocked = false;
    for (const content::TrackDef& t : content::loadTrackDefs(content::dataFolder() / "tracks", log))
        someLocked = someLocked || !t.menu.unlockedFromStart;
    EXPECT_TRUE(someLocked);
}

TEST(TrackMenuData, AMalformedEntryNamesItsField) {
    // Pairs of a faulty menu object and the path the error must name, with list positions counted
    // from 0. A comma in a name is refused because the stored boards separate their fields with
    // commas. Empty and overlong names, zero, fractional or absent times, a zero scale and unknown
    // fields are refused as well.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"unlockedFromStart": "yes"})", "menu.unlockedFromStart"},
        {R"({"leaderboard": {"name": "A"}})", "menu.leaderboard"},
        {R"({"leaderboard": [{"name": "A,B", "time": 1000}]})", "menu.leaderboard[0].name"},
        {R"({"leaderboard": [{"name": "TOOLONG", "time": 1000}]})", "menu.leaderboard[0].name"},
        {R"({"leaderboard": [{"name": "", "time": 1000}]})", "menu.leaderboard[0].name"},
        {R"({"leaderboard": [{"name": "A", "time": 1.5}]})", "menu.leaderboard[0].time"},
        {R"({"leaderboard": [{"name": "A", "time": 0}]})", "menu.leaderboard[0].time"},
        {R"({"leaderboard": [{"name": "A"}]})", "menu.leaderboard[0].time"},
        {R"({"leaderboard": [{"name": "A", "time": 5, "rank": 1}]})", "menu.leaderboard[0].rank"},
        {R"({"backgroundScale": [1, 0]})", "menu.backgroundScale[1]"},
        {R"({"locked": true})", "menu.locked"},
    };
    TempFile f;
    for (auto [menu, field] : cases) {
        json j = smallTrack();
        j["menu"] = json::parse(menu);
        try {
            f.read(j);
            // Reached only if the reader accepted the entry. It records a failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << menu;
        } catch (const pr::DataError& e) {
            EXPECT_EQ(e.field(), field) << menu << ": " << e.what();
        }
    }
}

TEST(TrackPictures, EachTrackIsDrawnFromItsOwnLineAndColours) {
    pr::Log log;
    const auto tracks = content::loadTrackDefs(content::dataFolder() / "tracks", log);
    // The comparison at the end needs at least one pair of tracks.
    ASSERT_GE(tracks.size(), 2u);
    std::vector<content::menu::Picture> pictures;
    for (const content::TrackDef& t : tracks) {
        const content::menu::Picture p = content::menu::drawTrackPicture(t, 160, 100);
        ASSERT_EQ(p.rgba.size(), 160u * 100u * 4u);
        float road = share(p, t.look.road);  // the road, in its own colour and its surfaces
        // Stretches with a surface of their own are painted in that surface's colour, so their
        // shares are added to the plain road's.
        for (const content::TrackSurface& s : t.surfaces) road += share(p, s.color);
        // The limits are low because the road is a thin line: of 16000 pixels, 0.012 is 192 and
        // the 0.003 for kerbs is 48, while the grass must fill over 3200.
        EXPECT_GT(road, 0.012f) << t.sceneName;
        EXPECT_GT(share(p, t.look.grass), 0.2f) << t.sceneName;   // round it, the grass
        EXPECT_GT(share(p, t.look.kerb), 0.003f) << t.sceneName;  // edged with kerbs
        const content::menu::Picture dim = content::menu::drawTrackPicture(t, 160, 100, 0.4f);
        // Darkened by the factor 0.4, the road no longer matches its full colour, so fewer than
        // 160 pixels may still do so.
        EXPECT_LT(share(dim, t.look.road), 0.01f) << t.sceneName;  // the background is darker
        pictures.push_back(p);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            // Counts pixels that differ in red or green; a difference in blue alone is not
            // counted. More than 3200 of the 16000, a fifth, must differ. Starting b at a + 1
            // compares each pair once and no picture with itself.
            int differing = 0;
            for (size_t i = 0; i < pictures[a].rgba.size(); i += 4)
                differing += pictures[a].rgba[i] != pictures[b].rgba[i] || pictures[a].rgba[i + 1] != pictures[b].rgba[i + 1];
            EXPECT_GT(differing, 160 * 100 / 5) << tracks[a].sceneName << " and " << tracks[b].sceneName;
        }
}
