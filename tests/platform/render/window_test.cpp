// The window: no display is a one-line error, fullscreen keys and listeners, closing, size, screenshots.

#include <SDL.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "gl_fixture.h"

using namespace pr;
using rendertest::WindowTest;

// Leak checking at exit is off for this program, as for the time-trial window test: its tests are the
// shortest-lived GL contexts of the suite, and with Mesa's rendering threads still winding down the leak
// checker's thread tracer has crashed at exit (twice in three full runs on a loaded machine, always
// after every test had passed). The other programs that open windows keep it and cover the renderer.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// Keeps an environment variable as it was.
struct EnvKeep {
    std::string name;
    // Tells an unset variable from one set to an empty string, because the two are restored
    // differently.
    bool had;
    // A copy, since the pointer from getenv may not survive a later setenv.
    std::string value;
    // Members initialise in declaration order, so had is ready when value reads it. Declaring
    // value first would break that, and the check keeps a null pointer out of the std::string.
    explicit EnvKeep(const char* n)
        : name(n), had(std::getenv(n) != nullptr), value(had ? std::getenv(n) : "") {}
    ~EnvKeep() {
        if (had)
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Fills in only the key symbol and modifiers; the other fields, scancode included, stay zero.
SDL_Event key(SDL_Keycode k, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    return e;
}

}  // namespace

TEST(WindowOpen, NoDisplayIsAOneLineErrorNotACrash) {
    // Declared before the first change, so the destructors put the real display settings back for
    // the tests that follow.
    EnvKeep d("DISPLAY"), w("WAYLAND_DISPLAY"), v("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":4999", 1);  // nothing listens there
    unsetenv("WAYLAND_DISPLAY");
    // Pins SDL to X11, so it cannot fall back on another video driver that needs no display.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    auto win = Window::open(WindowOptions{}, error);
    EXPECT_FALSE(win);
    // rfind with position 0 can only match at the start, which makes this a prefix check.
    EXPECT_EQ(error.rfind("no display", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(WindowTest, OpensAtTheAskedSizeWithACoreContext) {
    EXPECT_EQ(window->width(), kWidth);
    EXPECT_EQ(window->height(), kHeight);
    EXPECT_NE(window->glVersion().find("Core"), std::string::npos) << window->glVersion();
    EXPECT_FALSE(window->fullscreen());
}

TEST_F(WindowTest, EventsReachListenersAndTheWindowHandlesItsKeys) {
    std::vector<uint32_t> seen, seenByRemoved;
    window->addEventListener([&](const SDL_Event& e) { seen.push_back(e.type); });
    int gone = window->addEventListener([&](const SDL_Event& e) { seenByRemoved.push_back(e.type); });
    // Removed before any event is pushed, so an entry in its list would mean that removal had
    // failed.
    window->removeEventListener(gone);
    // Opening the window may leave events queued; dropping them and emptying the list starts the
    // count from nothing.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    seen.clear();

    struct Case {
        SDL_Event event;
        bool fullscreenAfter;
    } cases[] = {
        {key(SDLK_F11), true},
        {key(SDLK_RETURN, KMOD_LALT), false},
        {key(SDLK_KP_ENTER, KMOD_RALT), true},
        {key(SDLK_F11), false},
        {key(SDLK_RETURN), false},  // Enter alone is for the game
    };
    // The rows depend on their order, because each starts from the state the last one left: on,
    // off, on, off, and then a plain Enter that changes nothing.
    for (const Case& c : cases) {
        SDL_Event e = c.event;
        SDL_PushEvent(&e);
        EXPECT_TRUE(window->pollEvents());
        EXPECT_EQ(window->fullscreen(), c.fullscreenAfter);
        // Fullscreen takes the whole display (the test's Xvfb is 1280 × 1024); back in a window, the size
        // it had.
        EXPECT_EQ(window->width(), c.fullscreenAfter ? 1280 : kWidth);
    }
    EXPECT_GE(std::count(seen.begin(), seen.end(), uint32_t(SDL_KEYDOWN)), 5);
    EXPECT_TRUE(seenByRemoved.empty());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit makes pollEvents return false; once the request is cleared, polling returns true
    // again.
    EXPECT_FALSE(window->pollEvents());
    EXPECT_TRUE(window->quitRequested());
    EXPECT_EQ(seen.back(), uint32_t(SDL_QUIT));  // listeners hear it too
    window->clearQuitRequest();
    EXPECT_TRUE(window->pollEvents());
}

TEST_F(WindowTest, ScreenshotsAreThePngOfTheFrame) {
    camera({0, 0, -5}, {0, 0, 0}, {0.2f, 0.4f, 0.6f, 1});
    box({0, 0, 0}, {1, 0, 0, 1}, {2, 2, 2});
    std::string path = (std::filesystem::temp_directory_path() / "pocketrace_shot_test.png").string();
    // Removes any leftover from an earlier run, which could otherwise pass for the new picture.
    std::filesystem::remove(path);
    bool reported = false, reportedOk = false;
    // The callback writes to locals by reference, so it has to run before the test returns; the
    // frame below is what triggers it.
    renderer->requestScreenshot(path, [&](bool ok, const std::string&) {
        reported = true;
        reportedOk = ok;
    });
    rt->frame(1.0 / 60.0);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reportedOk);
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives RGBA whatever the file holds, and the pixel lookup below counts
    // on four bytes per pixel.
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(png);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    auto px = [&](int x, int y) { return png + (size_t(y) * size_t(w) + size_t(x)) * 4; };
    // Index 2 is blue: 0.6 × 255 = 153.
    EXPECT_NEAR(px(2, 2)[2], 153, 3);                // sky in the corner
    EXPECT_EQ(px(kWidth / 2, kHeight / 2)[0], 255);  // the red box in the middle
    EXPECT_EQ(px(kWidth / 2, kHeight / 2)[3], 255);  // opaque
    stbi_image_free(png);
    std::filesystem::remove(path);
    // An unwritable path is reported, not thrown.
    bool failed = false;
    renderer->requestScreenshot("/nonexistent-dir/x.png", [&](bool ok, const std::string&) { failed = !ok; });
    // Set before the frame runs, so log lines about the expected failure are swallowed.
    rt->log().setSink([](std::string_view) {});
    rt->frame(1.0 / 60.0);
    EXPECT_TRUE(failed);
}
