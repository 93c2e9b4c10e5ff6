// The main menu in a real window on a private Xvfb: the program opens the menu on each page at two
// window sizes (1280x720 and a phone-like 800x480), writes a screenshot and quits. Each picture is checked
// by content: the page's title and texts are drawn, its main controls are where a player looks for them,
// and nothing bright runs into the window's edge.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/render/virtual_display.h"
#include "screenshot.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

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
bool isTitleYellow(const Rgb& c) { return c.r > 0.85f && c.g > 0.65f && c.g < 0.85f && c.b < 0.35f; }
bool isBright(const Rgb& c) { return isWhite(c) || isTitleYellow(c) || isOrange(c); }

/// A screenshot of the menu on `page` in a window of w × h.
bool shoot(int page, int w, int h, Screenshot& shot, std::string& output) {
    std::string folder = (fs::temp_directory_path() / "pocketrace-menu-XXXXXX").string();
    if (!mkdtemp(folder.data())) return false;
    const fs::path png = fs::path(folder) / "shot.png";
    const std::string cmd = "cd '" + folder + "' && ALSOFT_DRIVERS=null '" + POCKETRACE_BINARY +
                            "' --scene Menu --menu-page " + std::to_string(page) + " --size " + std::to_string(w) +
                            "x" + std::to_string(h) + " --frame-time 0.05 --after-frames 4 --screenshot '" +
                            png.string() + "' --prefs '" + (fs::path(folder) / "prefs.sqlite").string() + "' 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 512> buf;
        while (fgets(buf.data(), int(buf.size()), p)) output += buf.data();
        pclose(p);
    }
    std::string error;
    const bool ok = shot.load(png.string(), error);
    if (!ok) output += "\n" + error;
    if (const char* keep = std::getenv("POCKETRACE_E2E_SHOTS"); keep && *keep && ok) {
        std::error_code ec;
        fs::copy_file(png, fs::path(keep) / ("menu-page" + std::to_string(page) + "-" + std::to_string(w) + ".png"),
                      fs::copy_options::overwrite_existing, ec);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return ok;
}

struct PageCheck {
    int page;
    const char* what;
    std::function<void(const Screenshot&)> check;
};

const Region kTitle{0.3f, 0.0f, 0.7f, 0.14f};
const Region kCoins{0.8f, 0.0f, 1.0f, 0.12f};

void expectTitle(const Screenshot& s) { EXPECT_GT(s.share(kTitle, isWhite), 0.01f) << "the page title"; }

const PageCheck kPages[] = {
    {0, "hub", [](const Screenshot& s) {
         EXPECT_GT(s.share({0.25f, 0.08f, 0.75f, 0.3f}, isTitleYellow), 0.05f) << "the game's title";
         EXPECT_GT(s.share({0.15f, 0.35f, 0.85f, 0.72f}, isButtonFace), 0.3f) << "the hub's buttons";
         EXPECT_GT(s.share({0.15f, 0.35f, 0.5f, 0.5f}, isOrange), 0.2f) << "one player, selected";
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
         EXPECT_GT(s.share({0.35f, 0.68f, 0.65f, 0.82f}, isOrange), 0.3f) << "continue";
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
        ASSERT_EQ(s.width(), w);
        ASSERT_EQ(s.height(), h);
        page.check(s);
        EXPECT_GT(s.share(kCoins, isTitleYellow), 0.01f) << "the coins";
        // Nothing bright (texts, buttons) touches the edges.
        const float fx = 3.0f / float(w), fy = 3.0f / float(h);
        for (const Region& edge : {Region{0, 0, 1, fy}, Region{0, 1 - fy, 1, 1}, Region{0, 0, fx, 1}, Region{1 - fx, 0, 1, 1}})
            EXPECT_LT(s.share(edge, isBright), 0.01f) << "edge " << edge.x0 << "," << edge.y0;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, MenuWindow, ::testing::Range(0, int(std::size(kPages))));
