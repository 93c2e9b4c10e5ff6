// The championship file: the game's own file holds a playable set of championships, and a malformed file
// is refused with a message naming the file, the field and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "championship/championship_inventory.h"
#include "championship/championship_state.h"
#include "content/track.h"

namespace {

namespace fs = std::filesystem;

// Checks the shipped data against itself: every track a championship names must be among the
// tracks loaded from the data directory.
TEST(ChampionshipFile, TheGameHasAtLeastFourChampionshipsOfItsOwnTracksWithRisingDifficulty) {
    const championshipInventory inv =
        readChampionshipInventory(fs::path(POCKETRACE_DATA_DIR) / kChampionshipsFile);
    pr::Log log;
    // Championships refer to tracks by scene name, so only those names are collected for the
    // lookup below.
    std::set<std::string> tracks;
    for (const content::TrackDef& t : content::loadTrackDefs(fs::path(POCKETRACE_DATA_DIR) / "tracks", log))
        tracks.insert(t.sceneName);
    ASSERT_GE(inv.listOfChampionship.size(), 4u);  // more than the selection screen's three slots
    EXPECT_TRUE(inv.UnlockTrackInArcadeAndTimeTrial);
    // Declared outside the loop, so the level may not drop from one championship to the next
    // either. Levels 0, 1 and then 1, 2 pass; 0, 1 and then 0 fail. Equal neighbours are allowed.
    int lastLevel = 0;
    for (size_t i = 0; i < inv.listOfChampionship.size(); ++i) {
        const _Championship& c = inv.listOfChampionship[i];
        SCOPED_TRACE(c.championshipName);
        // Only the first championship is open at the start; the others have to be unlocked.
        EXPECT_EQ(c.UnlockChampionship, i == 0);
        EXPECT_GE(c.scenesName.size(), 2u);
        EXPECT_LE(c.scenesName.size(), 4u);
        // The lists run in parallel: entry k of the scenes, the names and the difficulties
        // describes the same track.
        EXPECT_EQ(c.TracksName.size(), c.scenesName.size());
        EXPECT_EQ(c.AI_Difficulty.size(), c.scenesName.size());
        for (size_t k = 0; k < c.scenesName.size(); ++k) {
            EXPECT_TRUE(tracks.count(c.scenesName[k])) << c.scenesName[k];
            EXPECT_GE(c.AI_Difficulty[k], lastLevel) << "track " << k;
            lastLevel = c.AI_Difficulty[k];
        }
    }
}

// Each case is meant to break one rule. The pieces track and good are valid by themselves, so the
// error reported comes from the part written out in the case.
TEST(ChampionshipFile, AMalformedFileNamesItsFieldAndProblem) {
    const std::string track = R"({"scene": "Track_Meadow", "name": "Meadow", "AI_Difficulty": 0})";
    auto file = [&](const std::string& champ) { return R"({"championships": [)" + champ + "]}"; };
    const std::string good = R"({"championshipName": "Cup", "tracks": [)" + track + "]}";
    // The field is the full path, such as championships[0].tracks[0].scene, and is empty when the
    // document as a whole is wrong. The problem is only a part of the expected message.
    struct Case {
        std::string text, field, problem;
    } cases[] = {
        {"{", "", "is not valid JSON"},
        {"[]", "", "must be an object"},
        {R"({"championships": []})", "championships", "at least one"},
        {R"({"championships": 3})", "championships", "must be an array"},
        {R"({"extra": 1, "championships": [)" + good + "]}", "extra", "is not a field"},
        {R"({"UnlockTrackInArcadeAndTimeTrial": "yes", "championships": [)" + good + "]}",
         "UnlockTrackInArcadeAndTimeTrial", "true or false"},
        {file(R"({"tracks": [)" + track + "]}"), "championships[0].championshipName", "is missing"},
        {file(R"({"championshipName": "A,B", "tracks": [)" + track + "]}"), "championships[0].championshipName",
         "\",\""},
        {file(R"({"championshipName": 7, "tracks": [)" + track + "]}"), "championships[0].championshipName",
         "must be a string"},
        {file(R"({"championshipName": "Cup", "tracks": []})"), "championships[0].tracks", "at least one track"},
        {file(R"({"championshipName": "Cup", "tracks": [{"name": "M", "AI_Difficulty": 0}]})"),
         "championships[0].tracks[0].scene", "is missing"},
        {file(R"({"championshipName": "Cup", "tracks": [{"scene": "T", "name": "M", "AI_Difficulty": 3}]})"),
         "championships[0].tracks[0].AI_Difficulty", "from 0 to 2"},
        {file(R"({"championshipName": "Cup", "tracks": [{"scene": "T", "name": "M", "AI_Difficulty": 0.5}]})"),
         "championships[0].tracks[0].AI_Difficulty", "whole number"},
        {file(R"({"championshipName": "Cup", "championshipIconSize": [0.5, 1e30], "tracks": [)" + track + "]}"),
         "championships[0].championshipIconSize[1]", "at most 10"},
        {file(good + "," + R"({"championshipName": "B", "UnlockChampionship": 1, "tracks": [)" + track + "]}"),
         "championships[1].UnlockChampionship", "true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Has to throw; reaching the next line means the malformed text was taken. An
            // exception of another type is not caught here and fails the test as well.
            parseChampionshipInventory(c.text, "champs.json");
            ADD_FAILURE() << "accepted";
        } catch (const pr::DataError& e) {
            EXPECT_EQ(e.file(), "champs.json");
            // The path must match exactly, index included, while the message is searched for a
            // fragment so that its wording can change around it.
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
        }
    }
    // The smallest good file, with its defaults.
    const championshipInventory inv = parseChampionshipInventory(file(good), "champs.json");
    ASSERT_EQ(inv.listOfChampionship.size(), 1u);
    // The text leaves out both UnlockChampionship and championshipIconSize, so a championship is
    // open unless its file says otherwise.
    EXPECT_TRUE(inv.listOfChampionship[0].UnlockChampionship);
    EXPECT_EQ(inv.listOfChampionship[0].championshipIconSize, pr::Vec2(0.5f, 0.5f));
}

// Unlike the parser, which throws, the loader turns the failure into an empty inventory and a log
// line, so the caller needs no handler.
TEST(ChampionshipFile, AFileThatCannotBeReadGivesNoChampionshipsAndSaysWhy) {
    pr::Log log;
    std::string said;
    log.setSink([&](std::string_view l) { said += l; });
    const championshipInventory inv = loadChampionshipInventory("/no/such/championships.json", log);
    EXPECT_TRUE(inv.listOfChampionship.empty());
    EXPECT_NE(said.find("/no/such/championships.json"), std::string::npos);
}

// Entries are matched by exact spelling, and whatever does not match is dropped without holding a
// place. In "True,,False,true,xyz,False" the empty entry, "true" and "xyz" vanish, which leaves
// three entries, so later ones move forward.
TEST(ChampionshipState, StoredFormReadsBackAndSkipsWhatIsNotAnEntry) {
    const struct {
        const char* stored;
        std::vector<bool> entries;
    } cases[] = {
        {"True,False,False,", {true, false, false}},
        {"", {}},
        {"True", {true}},
        {"True,,False,true,xyz,False", {true, false, false}},
        {",,,", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(parseChampionshipState(c.stored), c.entries);
    }
    // Each entry is followed by a comma, the last one too, and an empty list gives an empty
    // string. Both forms read back to the same list in the cases above.
    EXPECT_EQ(formatChampionshipState({true, false, false}), "True,False,False,");
    EXPECT_EQ(formatChampionshipState({}), "");
    // Read against three championships (only the first open by default).
    const std::vector<bool> defaults = {true, false, false};
    // Two stored entries against three championships: the stored false and true win over the
    // defaults, and the third place is filled from defaults[2], which is false.
    const ChampionshipStateRead shorter = readChampionshipState("False,True,", defaults);
    EXPECT_EQ(shorter.used, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(shorter.extra.empty());
    // Five stored entries against three championships: the first three are used and the last two
    // are handed back in extra, so a caller can keep them when it writes the state again.
    const ChampionshipStateRead longer = readChampionshipState("True,True,True,False,True,", defaults);
    EXPECT_EQ(longer.used, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(longer.extra, (std::vector<bool>{false, true}));
}

}  // namespace
