// The main menu in a real window on a private Xvfb: the program opens the menu on each page at two
// window sizes (1280x720 and a phone-like 800x480), writes a screenshot and quits. Each picture is checked
// by content: the page's title and texts are drawn, its main controls are where a player looks for them,
// and nothing bright runs into the window's edge.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/virtual_display.h"
#include "screenshot.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// The lambda initialises a static, so the display is started once per process and later calls
// return the stored result. An empty string means it is running; a "skip:" prefix means Xvfb is
// not installed and the rest is the skip message; anything else is a failure. The display is
// itself static, so it stays up for the tests that follow.
const std::string& displayProblem() {
    static std::string problem = [] {
        static pr::VirtualDisplay display;
        if (!pr::VirtualDisplay::installed()) return std::string("skip:Xvfb is not installed; no window tests");
        std::string error;
        if (!display.start(1280, 720, error)) return "could not start Xvfb: " + error;
        return std::string();
    }();
    return problem;
}

/// The menu's button face and its strong (orange) button.
bool isButtonFace(const Rgb& c) { return c.b > 0.3f && c.b < 0.62f && c.r < 0.3f && c.g < 0.4f && c.b > c.r + 0.15f; }
bool isOrange(const Rgb& c) { return c.r > 0.8f && c.g > 0.25f && c.g < 0.55f && c.b < 0.3f; }
// Green starts at 0.65 here and ends at 0.55 in isOrange, so no pixel counts as both.
bool isTitleYellow(const Rgb& c) { return c.r > 0.85f && c.g > 0.65f && c.g < 0.85f && c.b < 0.35f; }
// The blue button face is left out, so the edge check ignores ordinary buttons and sees texts and
// orange ones.
bool isBright(const Rgb& c) { return isWhite(c) || isTitleYellow(c) || isOrange(c); }

/// A screenshot of the menu on `page` in a window of w × h, after storing `settings` (each
/// "KEY --int|--string VALUE", as `pocketrace prefs set` takes them); `tag` names a kept copy.
bool shoot(int page, int w, int h, Screenshot& shot, std::string& output, const std::vector<std::string>& settings = {},
           const std::string& tag = "") {
    // mkdtemp replaces the X's in place, so after the call this string holds the real path. Each
    // shot gets its own folder and preferences file, so settings from one cannot show up in
    // another.
    std::string folder = (fs::temp_directory_path() / "pocketrace-menu-XXXXXX").string();
    if (!mkdtemp(folder.data())) return false;
    const fs::path png = fs::path(folder) / "shot.png";
    for (const std::string& setting : settings) {
        // The paths are quoted but the setting is not: the shell has to split it into key, type
        // and value. A value containing a space would therefore be split as well.
        const std::string set = "'" + std::string(POCKETRACE_BINARY) + "' prefs --prefs '" +
                                (fs::path(folder) / "prefs.sqlite").string() + "' set " + setting + " >/dev/null 2>&1";
        if (std::system(set.c_str()) != 0) output += "could not store " + setting + "\n";
    }
    // ALSOFT_DRIVERS=null selects OpenAL Soft's silent backend, so no sound device is needed. The
    // preferences file is the one the loop above wrote to, and 2>&1 sends error messages into the
    // pipe read below.
    const std::string cmd = "cd '" + folder + "' && ALSOFT_DRIVERS=null '" + POCKETRACE_BINARY +
                            "' --scene Menu --menu-page " + std::to_string(page) + " --size " + std::to_string(w) +
                            "x" + std::to_string(h) + " --frame-time 0.05 --after-frames 4 --screenshot '" +
                            png.string() + "' --prefs '" + (fs::path(folder) / "prefs.sqlite").string() + "' 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 512> buf;
        while (fgets(buf.data(), int(buf.size()), p)) output += buf.data();
        // pclose waits for the program to exit, so the picture is read only after the program has
        // finished with it.
        pclose(p);
    }
    std::string error;
    const bool ok = shot.load(png.string(), error);
    if (!ok) output += "\n" + error;
    // With the variable set to a folder, a picture that loaded is also kept there, for example as
    // menu-page3-2p-800.png. A failed copy does not affect the result. This must come before the
    // folder is removed.
    if (const char* keep = std::getenv("POCKETRACE_E2E_SHOTS"); keep && *keep && ok) {
        std::error_code ec;
        fs::copy_file(png, fs::path(keep) / ("menu-page" + std::to_string(page) + tag + "-" + std::to_string(w) + ".png"),
                      fs::copy_options::overwrite_existing, ec);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ok;
}

// The page number goes to --menu-page and is not the index in kPages: settings is page 5 at index
// 4, loading page 10 at index 5.
struct PageCheck {
    int page;
    const char* what;
    std::function<void(const Screenshot&)> check;
};

// In a 1280x720 picture this covers columns 384 to 895 and rows 0 to 100.
const Region kTitle{0.3f, 0.0f, 0.7f, 0.14f};
const Region kCoins{0.8f, 0.0f, 1.0f, 0.12f};

void expectTitle(const Screenshot& s) { EXPECT_GT(s.share(kTitle, isWhite), 0.01f) << "the page title"; }

const PageCheck kPages[] = {
    {0, "hub", [](const Screenshot& s) {
         EXPECT_GT(s.share({0.25f, 0.08f, 0.75f, 0.3f}, isTitleYellow), 0.05f) << "the game's title";
         EXPECT_GT(s.share({0.15f, 0.35f, 0.85f, 0.72f}, isButtonFace), 0.3f) << "the hub's buttons";
         // One focus look on every page: the selected button's bright frame, no fill of its own.
         EXPECT_GT(s.share({0.16f, 0.35f, 0.5f, 0.48f}, isTitleYellow), 0.04f) << "one player, selected";
         EXPECT_LT(s.share({0.15f, 0.35f, 0.85f, 0.72f}, isOrange), 0.01f) << "no orange face on the hub";
     }},
    {1, "modes", [](const Screenshot& s) {
         expectTitle(s);
         EXPECT_GT(s.share({0.02f, 0.25f, 0.98f, 0.55f}, isButtonFace), 0.4f) << "three mode cards";
         EXPECT_GT(s.share({0.05f, 0.28f, 0.3f, 0.52f}, isWhite), 0.003f) << "a card's text";
     }},
    {2, "tracks", [](const Screenshot& s) {
         expectTitle(s);
         EXPECT_GT(s.share({0.33f, 0.17f, 0.67f, 0.56f}, isGrass), 0.2f) << "the track's picture";
         EXPECT_GT(s.share({0.68f, 0.78f, 0.97f, 0.92f}, isOrange), 0.3f) << "the play button";
         EXPECT_GT(s.share({0.3f, 0.58f, 0.7f, 0.68f}, isTitleYellow), 0.02f) << "the track's name";
     }},
    {3, "cars", [](const Screenshot& s) {
         expectTitle(s);
         EXPECT_GT(s.share({0.6f, 0.84f, 0.75f, 0.88f}, isOrange), 0.3f) << "continue";
     }},
    {5, "settings", [](const Screenshot& s) {
         expectTitle(s);
         EXPECT_GT(s.share({0.33f, 0.35f, 0.67f, 0.58f}, isButtonFace), 0.2f) << "sound and graphics";
     }},
    {10, "loading", [](const Screenshot& s) {
         EXPECT_GT(s.share({0.3f, 0.6f, 0.7f, 0.7f}, isTitleYellow), 0.02f) << "Loading 0%";
         EXPECT_GT(s.share({0.3f, 0.18f, 0.7f, 0.5f}, isGrass), 0.2f) << "what loads";
     }},
    {11, "championship", [](const Screenshot& s) { expectTitle(s); }},
};

}  // namespace

// The parameter is an index into kPages.
class MenuWindow : public ::testing::TestWithParam<int> {};

TEST_P(MenuWindow, EachPageShowsItsContentWithinTheWindow) {
    const std::string& problem = displayProblem();
    if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem.substr(5);
    ASSERT_EQ(problem, "");
    const PageCheck& page = kPages[GetParam()];
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 480}}) {
        SCOPED_TRACE(std::string(page.what) + " at " + std::to_string(w) + "x" + std::to_string(h));
        Screenshot s;
        std::string out;
        ASSERT_TRUE(shoot(page.page, w, h, s, out)) << out;
        // Since regions are fractions, a picture of the wrong size could still pass the content
        // checks, so the exact size is checked first.
        ASSERT_EQ(s.width(), w);
        ASSERT_EQ(s.height(), h);
        page.check(s);
        EXPECT_GT(s.share(kCoins, isTitleYellow), 0.01f) << "the coins";
        // Nothing bright (texts, buttons) touches the edges.
        const float fx = 3.0f / float(w), fy = 3.0f / float(h);
        // Four strips, each three pixels deep. At 1280x720 the top one has 3840 pixels, so 38
        // bright ones still pass and 39 fail.
        for (const Region& edge : {Region{0, 0, 1, fy}, Region{0, 1 - fy, 1, 1}, Region{0, 0, fx, 1}, Region{1 - fx, 0, 1, 1}})
            EXPECT_LT(s.share(edge, isBright), 0.01f) << "edge " << edge.x0 << "," << edge.y0;
    }
}

// The range follows the size of kPages, so a new entry there becomes a new test.
INSTANTIATE_TEST_SUITE_P(Pages, MenuWindow, ::testing::Range(0, int(std::size(kPages))));

namespace {

/// A region around a point of the menu's canvas (units from the centre, y up), in a w × h window: the
/// canvas keeps at least 1240 × 720 units.
Region canvasRegion(float cx, float cy, float halfW, float halfH, int w, int h) {
    // The tighter direction sets the scale and the other gains units: 1280x720 gives scale 1 and a
    // 1280 x 720 canvas, 800x480 gives about 0.645 and 1240 x 744.
    const float scale = std::min(float(w) / 1240.0f, float(h) / 720.0f);
    const float cw = float(w) / scale, ch = float(h) / scale;
    // Canvas y points up and region y down, so the upper edge comes from cy + halfH. With cy 100,
    // halfH 90 and a height of 720, the rows run from 0.236 to 0.486.
    return {0.5f + (cx - halfW) / cw, 0.5f - (cy + halfH) / ch, 0.5f + (cx + halfW) / cw, 0.5f - (cy - halfH) / ch};
}

/// Not the display cameras' empty backdrop: a stand or a car.
bool isOnStand(const Rgb& c) {
    // The channel differences are summed: a grey of 0.2 differs by 0.08 + 0.03 + 0.08 = 0.19 and
    // counts.
    return std::fabs(c.r - 0.12f) + std::fabs(c.g - 0.17f) + std::fabs(c.b - 0.28f) > 0.12f;
}

}  // namespace

TEST(MenuWindow, TheCarPageShowsEveryGridSlotsCarForOneAndTwoPlayers) {
    const std::string& problem = displayProblem();
    if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem.substr(5);
    ASSERT_EQ(problem, "");
    const Rgb pebble{0.92f, 0.22f, 0.18f}, bolt{0.2f, 0.78f, 0.38f};  // cars 0 and 3 of data/cars.json
    for (int players : {1, 2}) {
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{800, 480}}) {
            SCOPED_TRACE(std::to_string(players) + " player(s) at " + std::to_string(w) + "x" + std::to_string(h));
            Screenshot s;
            std::string out;
            // Player_1_CarLastSelection sets the second player's car: car 3 is expected on player
            // 2's display, while player 1 shows car 0 with nothing stored.
            ASSERT_TRUE(shoot(3, w, h, s, out,
                              {"HowManyPlayers --int " + std::to_string(players), "Which_GameMode --string Arcade",
                               "Player_1_CarLastSelection --int 3"},
                              "-" + std::to_string(players) + "p"))
                << out;
            const float p1x = players == 2 ? -300.0f : 0.0f;
            const Region p1 = canvasRegion(p1x, 100.0f, 170.0f, 90.0f, w, h);
            EXPECT_GT(s.share(p1, isLitColour(pebble)), 0.01f) << "player 1's red car on its display";
            // The other player's colour must be absent, so swapped cars fail.
            EXPECT_LT(s.share(p1, isLitColour(bolt)), 0.001f);
            EXPECT_GT(s.brightnessSpread(p1), 0.06f);
            if (players == 2) {
                const Region p2 = canvasRegion(300.0f, 100.0f, 170.0f, 90.0f, w, h);
                EXPECT_GT(s.share(p2, isLitColour(bolt)), 0.01f) << "player 2's green car";
                EXPECT_LT(s.share(p2, isLitColour(pebble)), 0.001f);
            }
            // The row of computer cars: slots 1..7, slot 1's cell only while it is a computer car.
            const float rowX = players == 2 ? -80.0f : 0.0f;
            // Both rows are centred on 0: slots 1 to 7 lie at -480 to 480, and slots 2 to 7,
            // shifted by -80, at -400 to 400.
            for (int slot = players == 2 ? 2 : 1; slot < 8; ++slot) {
                const Region cell = canvasRegion(rowX - 480.0f + 160.0f * float(slot - 1), -138.0f, 55.0f, 30.0f, w, h);
                EXPECT_GT(s.share(cell, isOnStand), 0.3f) << "slot " << slot << "'s stand and car";
                EXPECT_GT(s.brightnessSpread(cell), 0.04f) << "slot " << slot;
            }
            EXPECT_GT(s.share(canvasRegion(220.0f, -262.0f, 120.0f, 20.0f, w, h), isOrange), 0.3f) << "continue";
        }
    }
}
