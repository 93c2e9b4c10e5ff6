// The game in a real window: the program is started straight into a race on a private Xvfb display
// with Mesa's software OpenGL and OpenAL's null driver, writes a screenshot after a set number of
// frames on a fixed frame time (so the picture shows a set moment of game time) and quits. The pictures
// are checked by content: sky above, road below, player 1's car body colour in front of the camera,
// the in-race display's panels and texts, the split-screen halves and divider. At several window sizes the
// game also writes where its texts and panels are, and the layout is checked: no two texts overlap, every
// text stays on screen and inside its box, and every text sits on an opaque or shaded panel.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/virtual_display.h"
#include "screenshot.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
// Game seconds per frame: big enough that a few frames reach the middle of the race (at most 8 fixed
// steps of 0.02 s fit in one frame), small enough that the camera and particles move as in play.
constexpr const char* kFrameTime = "0.1";
constexpr int kCountdownFrames = 18;  // 1.8 s: the countdown shows "2"
constexpr int kMidRaceFrames = 45;    // 4.5 s: one and a half seconds after the start

/// The program's one private display: empty when it runs, else why not ("skip:" when Xvfb is missing).
const std::string& displayProblem() {
    static std::string problem = [] {
        static pr::VirtualDisplay display;
        if (!pr::VirtualDisplay::installed())
            return std::string("skip:Xvfb is not installed; no window tests");
        std::string error;
        if (!display.start(2560, 1440, error)) return "could not start Xvfb: " + error;  // the largest window
        return std::string();
    }();
    return problem;
}

/// The colour of the car player 1 drives by default: the first car of grid slot 1 in the car list.
Rgb playerOneBodyColour() {
    const fs::path data = POCKETRACE_DATA_DIR;
    const auto inventory = nlohmann::json::parse(std::ifstream(data / "inventory_car.json"));
    const std::string name = inventory.at("inventoryItem").at(0).at("Cars").at(0).get<std::string>();
    const auto cars = nlohmann::json::parse(std::ifstream(data / "cars.json"));
    for (const auto& car : cars.at("cars"))
        if (car.at("name") == name) {
            const auto& c = car.at("bodyColor");
            return {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>()};
        }
    ADD_FAILURE() << "no car " << name << " in cars.json";
    return {};
}

/// One run of the game in the window, in its own folder with its own preference store.
struct GameRun {
    int status = -1;
    std::string output;
    Screenshot shot;
    bool hasShot = false;
    nlohmann::json boxes;  // with `withBoxes`: the texts and panels (see --ui-boxes)
};

/// `raceArgs` follow "--race --track TRACK"; arguments starting with "--scene" replace those two.
GameRun runGame(const std::string& raceArgs, int frames, const std::string& track = "Track_Meadow",
                int width = kWidth, int height = kHeight, bool withBoxes = false) {
    GameRun run;
    std::string folder = (fs::temp_directory_path() / "pocketrace-e2e-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        run.output = "mkdtemp failed";
        return run;
    }
    const fs::path png = fs::path(folder) / "shot.png";
    const fs::path boxes = fs::path(folder) / "boxes.json";
    const std::string cmd = "cd '" + folder + "' && ALSOFT_DRIVERS=null '" + POCKETRACE_BINARY +
                            "' " + (raceArgs.rfind("--scene", 0) == 0 ? std::string() : "--race --track " + track + " ") +
                            raceArgs + " --size " +
                            std::to_string(width) + "x" + std::to_string(height) + " --frame-time " +
                            kFrameTime + " --after-frames " + std::to_string(frames) + " --screenshot '" +
                            png.string() + "' --prefs '" + (fs::path(folder) / "prefs.sqlite").string() + "'" +
                            (withBoxes ? " --ui-boxes '" + boxes.string() + "'" : std::string()) + " 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 512> buf;
        while (fgets(buf.data(), int(buf.size()), p))
            run.output += buf.data();
        const int st = pclose(p);
        run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::string error;
    run.hasShot = run.shot.load(png.string(), error);
    if (!run.hasShot) run.output += "\n" + error;
    if (withBoxes) {
        std::ifstream in(boxes);
        run.boxes = nlohmann::json::parse(in, nullptr, false);
    }
    // POCKETRACE_E2E_SHOTS=DIR keeps the pictures there, named after the test, to look at.
    if (const char* keep = std::getenv("POCKETRACE_E2E_SHOTS"); keep && *keep && run.hasShot) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::error_code ec;
        fs::copy_file(png, fs::path(keep) / (std::string(test ? test->name() : "shot") + ".png"),
                      fs::copy_options::overwrite_existing, ec);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return run;
}

/// Region `r` of the picture taken relative to the view `v` (both in fractions).
Region within(const Region& v, const Region& r) {
    const float w = v.x1 - v.x0, h = v.y1 - v.y0;
    return {v.x0 + r.x0 * w, v.y0 + r.y0 * h, v.x0 + r.x1 * w, v.y0 + r.y1 * h};
}

/// Where the followed car sits in a race camera's view.
const Region kCarInView{0.4f, 0.4f, 0.6f, 0.72f};

/// A race camera's view: sky in its upper part, road in its lower part, player `who`'s car (the body
/// colour) in front of the camera in the lower middle.
void expectRaceView(const Screenshot& s, const Region& view, const Rgb& body, const char* who) {
    SCOPED_TRACE(who);
    const float sky = s.share(within(view, {0.3f, 0.0f, 0.7f, 0.3f}), isSky);
    const float road = s.share(within(view, {0.0f, 0.6f, 1.0f, 1.0f}), isRoad);
    const float car = s.share(within(view, kCarInView), isLitColour(body));
    const float grass = s.share(view, isGrass);
    EXPECT_GT(sky, 0.15f) << "sky share in the upper middle";
    EXPECT_GT(road, 0.25f) << "road share in the lower part";
    EXPECT_GT(car, 0.03f) << "car body share in the lower middle";
    EXPECT_GT(grass, 0.05f) << "grass share";
    // The car's colour belongs to the car, not to the whole view.
    EXPECT_LT(s.share(view, isLitColour(body)), 0.25f);
}

/// A block of the in-race display: a dark panel carrying white and yellow text.
void expectDisplayBlock(const Screenshot& s, const Region& block, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_GT(s.share(block, isPanel), 0.5f) << "panel";
    EXPECT_GT(s.share(block, isWhite), 0.005f) << "white text (lap, speed)";
    EXPECT_GT(s.share(block, isYellow), 0.01f) << "yellow text (position)";
}

// The display's blocks at 1280x720 (laid out in pixels of that reference size).
const Region kP1Block{24.0f / kWidth, 20.0f / kHeight, 274.0f / kWidth, 180.0f / kHeight};
const Region kP2Block{1006.0f / kWidth, 20.0f / kHeight, 1256.0f / kWidth, 180.0f / kHeight};
const Region kClock{525.0f / kWidth, 20.0f / kHeight, 755.0f / kWidth, 76.0f / kHeight};
const Region kCountdownText{540.0f / kWidth, 110.0f / kHeight, 740.0f / kWidth, 270.0f / kHeight};
const Region kDividerColumn{637.0f / kWidth, 0.12f, 643.0f / kWidth, 1.0f};  // below the clock
const Region kWhole{0.0f, 0.0f, 1.0f, 1.0f};

/// Mean absolute channel difference of the same region in two pictures of the same size.
float differenceBetween(const Screenshot& a, const Screenshot& b, const Region& r) {
    const int x0 = int(r.x0 * float(a.width())), x1 = int(r.x1 * float(a.width()));
    const int y0 = int(r.y0 * float(a.height())), y1 = int(r.y1 * float(a.height()));
    double sum = 0.0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            sum += (std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b)) / 3.0;
        }
    return n ? float(sum / double(n)) : 0.0f;
}

/// The face of a menu button.
bool isMenuButton(const Rgb& c) {
    return c.r > 0.12f && c.r < 0.3f && c.g > 0.18f && c.g < 0.36f && c.b > 0.33f && c.b < 0.55f;
}

// The touch controls' buttons at 1280x720: "<" bottom left and GAS bottom right (a whole-window view).
const Region kTouchLeft{20.0f / kWidth, 570.0f / kHeight, 150.0f / kWidth, 700.0f / kHeight};
const Region kTouchGas{1130.0f / kWidth, 570.0f / kHeight, 1260.0f / kWidth, 700.0f / kHeight};
// The controls page at 1280x720: player 1's device-kind button and Pause row, player 2's Pause row.
constexpr float kKindButtonX = 340.0f / kWidth, kKindButtonY = 182.0f / kHeight;
const Region kP1PauseRow{340.0f / kWidth, 556.0f / kHeight, 580.0f / kWidth, 580.0f / kHeight};
const Region kP2PauseRow{940.0f / kWidth, 556.0f / kHeight, 1180.0f / kWidth, 580.0f / kHeight};

class GameWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string& problem = displayProblem();
        if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem.substr(5);
        ASSERT_EQ(problem, "");
        body = playerOneBodyColour();
    }
    /// Runs the game and checks that it wrote a picture of the window's size.
    GameRun run(const std::string& raceArgs, int frames, const std::string& track = "Track_Meadow") {
        GameRun r = runGame(raceArgs, frames, track);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(r.hasShot) << r.output;
        if (r.hasShot) {
            EXPECT_EQ(r.shot.width(), kWidth);
            EXPECT_EQ(r.shot.height(), kHeight);
            EXPECT_GT(r.shot.brightnessSpread(kWhole), 0.08f) << "a blank frame";
        }
        return r;
    }
    Rgb body;
};

}  // namespace

TEST_F(GameWindow, CountdownShowsTheGridBehindTheCountdownText) {
    GameRun r = run("", kCountdownFrames);
    if (!r.hasShot) return;
    const Screenshot& s = r.shot;
    // The camera has settled behind the waiting car.
    expectRaceView(s, kWhole, body, "the grid");
    EXPECT_GT(s.share(kCountdownText, isYellow), 0.02f) << "the countdown figure";
    expectDisplayBlock(s, kP1Block, "player 1's block");
}

TEST_F(GameWindow, MidRaceAloneFillsTheWindowWithOneView) {
    GameRun r = run("", kMidRaceFrames);
    if (!r.hasShot) return;
    const Screenshot& s = r.shot;
    expectRaceView(s, kWhole, body, "the only view");
    expectDisplayBlock(s, kP1Block, "player 1's block");
    EXPECT_GT(s.share(kClock, isPanel), 0.5f) << "the race clock's panel";
    EXPECT_GT(s.share(kClock, isWhite), 0.03f) << "the race clock";
    EXPECT_LT(s.share(kCountdownText, isYellow), 0.01f) << "the countdown is gone";
    EXPECT_LT(s.share(kDividerColumn, isNearBlack), 0.5f) << "no divider with one player (it fills over 80 %)";
    EXPECT_LT(s.share(kP2Block, isYellow), 0.002f) << "no block for a second player";
    EXPECT_LT(s.share(kP2Block, isPanel), 0.35f);
}

// Both players start in the same car; player 2's wears the computer palette's colour furthest from
// player 1's paint and both players' markers: lime.
const Rgb kPlayerTwoRepaint{0.62f, 0.85f, 0.15f};

/// Player 2's view shows player 2's car in its own paint.
void expectPlayerTwoView(const Screenshot& s, const Region& view, const char* who) {
    expectRaceView(s, view, kPlayerTwoRepaint, who);
}

TEST_F(GameWindow, TwoPlayersSideBySideShowTwoViewsWithADivider) {
    GameRun r = run("--players 2", kMidRaceFrames);
    if (!r.hasShot) return;
    const Screenshot& s = r.shot;
    const Region left{0.0f, 0.0f, 0.497f, 1.0f}, right{0.503f, 0.0f, 1.0f, 1.0f};
    expectRaceView(s, left, body, "player 1 on the left");
    expectPlayerTwoView(s, right, "player 2 on the right");
    EXPECT_GT(s.share(kDividerColumn, isNearBlack), 0.8f) << "the divider down the middle";
    // Below the display's blocks the two halves look at different places.
    EXPECT_GT(s.difference({0.0f, 0.3f, 0.49f, 1.0f}, {0.51f, 0.3f, 1.0f, 1.0f}), 0.05f);
    expectDisplayBlock(s, kP1Block, "player 1's block");
    expectDisplayBlock(s, kP2Block, "player 2's block");
}

TEST_F(GameWindow, TwoPlayersOneAboveTheOtherShowTwoViews) {
    GameRun r = run("--players 2 --split stacked", kMidRaceFrames);
    if (!r.hasShot) return;
    const Screenshot& s = r.shot;
    const Region top{0.0f, 0.0f, 1.0f, 0.5f}, bottom{0.0f, 0.5f, 1.0f, 1.0f};
    expectRaceView(s, top, body, "player 1 above");
    expectPlayerTwoView(s, bottom, "player 2 below");
    EXPECT_LT(s.share(kDividerColumn, isNearBlack), 0.2f) << "no upright divider between stacked views";
    EXPECT_GT(s.difference({0.25f, 0.0f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f, 1.0f}), 0.05f);
    expectDisplayBlock(s, kP1Block, "player 1's block");
}

namespace {

/// A colour of a track file's look.
Rgb lookColour(const nlohmann::json& track, const char* which) {
    const auto& c = track.at("look").at(which);
    return {c.at(0).get<float>(), c.at(1).get<float>(), c.at(2).get<float>()};
}

class NewTrackWindow : public GameWindow, public ::testing::WithParamInterface<std::string> {};

}  // namespace

// Each new track on screen at the grid, in its own colours: its sky above, its road below, the
// player's car in front of the camera.
TEST_P(NewTrackWindow, TheGridShowsTheTracksOwnLook) {
    const auto track = nlohmann::json::parse(std::ifstream(fs::path(POCKETRACE_DATA_DIR) / "tracks" / GetParam()));
    GameRun r = run("", kCountdownFrames, track.at("sceneName").get<std::string>());
    if (!r.hasShot) return;
    const Screenshot& s = r.shot;
    EXPECT_GT(s.share({0.3f, 0.0f, 0.7f, 0.25f}, isLitColour(lookColour(track, "sky"))), 0.15f) << "its sky";
    EXPECT_GT(s.share({0.0f, 0.6f, 1.0f, 1.0f}, isLitColour(lookColour(track, "road"))), 0.25f) << "its road";
    EXPECT_GT(s.share(kCarInView, isLitColour(body)), 0.03f) << "the player's car";
    expectDisplayBlock(s, kP1Block, "player 1's block");
}

INSTANTIATE_TEST_SUITE_P(LooseHighAndNarrow, NewTrackWindow,
                         ::testing::Values("04_dustbowl.json", "05_ridge.json", "06_frost.json"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(3, info.param.size() - 8);
                         });

// ---- Layout of the race display at several window sizes ----------------------------------------------

namespace {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool overlaps(const Box& o, float slack) const {
        return x + slack < o.x + o.w && o.x + slack < x + w && y + slack < o.y + o.h && o.y + slack < y + h;
    }
    bool contains(const Box& o, float slack) const {
        return o.x >= x - slack && o.y >= y - slack && o.x + o.w <= x + w + slack && o.y + o.h <= y + h + slack;
    }
};

Box boxOf(const nlohmann::json& a) {
    return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>(), a.at(3).get<float>()};
}

/// The layout rules, for one picture's boxes.
void expectReadableLayout(const nlohmann::json& j, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(j.is_object()) << "no boxes written";
    const float w = j.at("width").get<float>(), h = j.at("height").get<float>();
    const auto& texts = j.at("texts");
    ASSERT_GE(texts.size(), 4u) << "the race display's texts";
    std::vector<std::pair<Box, float>> panels;
    for (const auto& p : j.at("panels")) panels.emplace_back(boxOf(p.at("box")), p.at("alpha").get<float>());
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = texts[i].at("name").get<std::string>() + " \"" + texts[i].at("text").get<std::string>() + "\"";
        const Box ink = boxOf(texts[i].at("ink")), box = boxOf(texts[i].at("box"));
        EXPECT_TRUE((Box{0, 0, w, h}.contains(ink, 1.0f))) << name << " leaves the screen";
        EXPECT_LE(ink.w, box.w + 1.0f) << name << " is wider than its box";
        bool onPanel = false;
        for (const auto& [panel, alpha] : panels) onPanel = onPanel || (alpha >= 0.55f && panel.contains(ink, 1.0f));
        EXPECT_TRUE(onPanel) << name << " is not on an opaque or shaded panel";
        for (size_t k = i + 1; k < texts.size(); ++k)
            EXPECT_FALSE(ink.overlaps(boxOf(texts[k].at("ink")), 0.5f))
                << name << " overlaps " << texts[k].at("name").get<std::string>();
    }
}

}  // namespace

TEST_F(GameWindow, TheRaceDisplayStaysReadableFromTheSmallestToTheLargestWindow) {
    struct Case {
        const char* args;
        int width, height;
    };
    const Case cases[] = {{"", 480, 270},
                          {"", 640, 640},
                          {"", 1280, 720},
                          {"", 2560, 1440},
                          {"--players 2", 640, 640},
                          {"--players 2", 2560, 1440},
                          {"--players 2 --split stacked", 480, 270},
                          {"--players 2 --split stacked", 1280, 720}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.args) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height);
        GameRun r = runGame(c.args, kCountdownFrames, "Track_Meadow", c.width, c.height, true);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
        expectReadableLayout(r.boxes, what);
    }
}

TEST_F(GameWindow, ATouchShowsTheTouchControlsOverTheRace) {
    GameRun plain = run("", kMidRaceFrames);
    GameRun touched = run("--touch-at 0.5,0.4", kMidRaceFrames);
    if (!plain.hasShot || !touched.hasShot) return;
    // The same race frame for frame: only the buttons differ.
    EXPECT_GT(differenceBetween(plain.shot, touched.shot, kTouchLeft), 0.04f) << "the left button";
    EXPECT_GT(differenceBetween(plain.shot, touched.shot, kTouchGas), 0.04f) << "the accelerate button";
    EXPECT_GT(touched.shot.share(kTouchGas, isWhite), 0.01f) << "its label";
    EXPECT_LT(differenceBetween(plain.shot, touched.shot, {0.3f, 0.3f, 0.7f, 0.55f}), 0.01f) << "the middle";
    expectRaceView(touched.shot, kWhole, body, "the race behind the buttons");
}

TEST_F(GameWindow, TheControlsPageShowsTheKeyboardRowsAndWithAGamepadAllRows) {
    GameRun keyboard = run("--scene Menu --menu-page 4", 10);
    const std::string tap =
        " --touch-at " + std::to_string(kKindButtonX) + "," + std::to_string(kKindButtonY);
    GameRun gamepad = run("--scene Menu --menu-page 4 --virtual-gamepads 1" + tap, 10);
    if (!keyboard.hasShot || !gamepad.hasShot) return;
    EXPECT_GT(keyboard.shot.share({340.0f / kWidth, 424.0f / kHeight, 580.0f / kWidth, 456.0f / kHeight},
                                  isMenuButton),
              0.5f)
        << "the Respawn row";
    EXPECT_LT(keyboard.shot.share(kP1PauseRow, isMenuButton), 0.1f) << "no Pause row on the keyboard";
    EXPECT_GT(gamepad.shot.share(kP1PauseRow, isMenuButton), 0.5f) << "player 1's Pause row on the gamepad";
    EXPECT_LT(gamepad.shot.share(kP2PauseRow, isMenuButton), 0.1f) << "player 2 stays on the keyboard";
}
