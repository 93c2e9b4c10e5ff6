// pocketrace: the game's program.

#include <cstdio>
#include <string>
#include <vector>

#include "app/headless_race.h"
#include "app/options.h"
#include "app/prefs_command.h"
#include "app/scenes.h"
#include "platform/core/core.h"
#include "platform/prefs/prefs.h"

namespace {

int runHeadless(const app::Options& o, bool placeholderDefault) {
    pr::Runtime rt(app::makeSceneList());
    rt.random().setSeed(o.seed);
    if (o.verbose) rt.log().lockOn();
    if (auto store = pr::SqlitePrefs::open(pr::resolvePrefsPath(o.prefsPath), rt.log())) {
        rt.setService<pr::Prefs>(std::shared_ptr<pr::Prefs>(std::move(store)));
    } else {
        rt.log().error("pocketrace: preferences will not be kept this run");
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
    }
    std::string scene = o.scene.empty() ? rt.sceneList().at(0).name : o.scene;
    if (rt.sceneList().indexOf(scene) < 0) {
        std::fprintf(stderr, "pocketrace: unknown scene '%s' (see --list-scenes)\n", scene.c_str());
        return 2;
    }
    rt.loadSceneNow(scene);
    pr::FixedClock clock(o.frameTime);
    long frames = 0;
    if (o.frames) {
        for (; frames < *o.frames; ++frames) rt.frame(clock.nextFrameDelta());
    } else {
        frames = rt.runFor(o.seconds.value_or(placeholderDefault ? 3.0 : 10.0), o.frameTime);
    }
    const char* name = rt.activeScene() ? rt.activeScene()->name().c_str() : "(none)";
    std::printf("scene %s: %ld frames, %llu physics steps, %.3f s simulated\n", name, frames,
                static_cast<unsigned long long>(rt.time().stepCount()), rt.time().elapsed());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
    if (o.race) return app::runHeadlessRace(o, stdout, stderr);
    if (!o.headless) {
        // Placeholder until the window exists: the game runs headless and says so.
        std::fprintf(stderr, "pocketrace: the windowed game is not built yet; running headless (see --help)\n");
        return runHeadless(o, true);
    }
    return runHeadless(o, false);
}
