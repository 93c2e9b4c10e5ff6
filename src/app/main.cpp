// pocketrace: the game's program.

#include <cstdio>
#include <string>
#include <vector>

#include "app/headless_championship.h"
#include "app/headless_online.h"
#include "app/headless_race.h"
#include "app/options.h"
#include "app/prefs_command.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "app/windowed.h"
#include "platform/core/core.h"

namespace {

/// A scene run without a window for a number of frames or seconds, with a fixed frame time.
int runHeadless(const app::Options& o) {
    pr::Runtime rt(app::makeSceneList());
    app::setUpRuntime(rt, o);
    if (!app::startFirstScene(rt, o)) return 2;
    pr::FixedClock clock(o.frameTime);
    long frames = 0;
    // Counting frames gives an exact run length, and --frames 0 runs none at all.
    if (o.frames) {
        for (; frames < *o.frames; ++frames) rt.frame(clock.nextFrameDelta());
    } else {
        // Neither option given means ten seconds of game time. parseOptions refuses the two
        // together, so the order of this test hides nothing.
        frames = rt.runFor(o.seconds.value_or(10.0), o.frameTime);
    }
    const char* name = rt.activeScene() ? rt.activeScene()->name().c_str() : "(none)";
    std::printf("scene %s: %ld frames, %llu physics steps, %.3f s simulated\n", name, frames,
                static_cast<unsigned long long>(rt.time().stepCount()), rt.time().elapsed());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The prefs command is picked out before parseOptions, which would refuse the bare word as an
    // unknown option. It receives only the words after its own name.
    if (!args.empty() && args[0] == "prefs")
        return app::runPrefsCommand({args.begin() + 1, args.end()}, stdout, stderr);
    app::ParseResult parsed = app::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "pocketrace: %s\n", parsed.error.c_str());
        return 2;
    }
    const app::Options& o = parsed.options;
    if (o.help) {
        std::fputs(app::helpText().c_str(), stdout);
        return 0;
    }
    if (o.listScenes) {
        pr::SceneList list = app::makeSceneList();
        for (int i = 0; i < list.count(); ++i) std::printf("%d %s\n", i, list.at(i).name.c_str());
        return 0;
    }
    // Race, championship and online choices made without --headless also go to the window, so this
    // test has to come before theirs.
    if (!o.headless) return app::runWindowed(o);
    if (o.race) return app::runHeadlessRace(o, stdout, stderr);
    // This asks whether a number was given, not what it is, so championship 0 runs too.
    // parseOptions lets at most one of these three kinds of run through.
    if (o.championship) return app::runHeadlessChampionship(o, stdout, stderr);
    if (o.online) return app::runHeadlessOnline(o, stdout, stderr);
    return runHeadless(o);
}
