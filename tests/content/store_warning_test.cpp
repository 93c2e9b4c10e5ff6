// The "progress cannot be saved" notice: hidden while the store keeps everything, shown once when the
// disk fills (a child process whose file-size limit makes every write fail), gone after its seconds.
#include <gtest/gtest.h>

#include "../platform/prefs/temp_dir.h"
#include "content/front_scenes.h"
#include "frontend/store_warning.h"
#include "platform/prefs/prefs.h"

TEST(StoreWarning, TellsThePlayerOnceWhenTheDiskFills) {
    prefstest::TempDir d;
    const std::string problem = prefstest::inChild([&]() -> std::string {
        pr::SceneList scenes;
        scenes.add("A", [](pr::Scene&) {});
        scenes.add("B", [](pr::Scene&) {});
        pr::Runtime rt(std::move(scenes));
        rt.log().setSink([](std::string_view) {});
        std::shared_ptr<pr::Prefs> store = pr::SqlitePrefs::open(d.file("prefs.sqlite"), rt.log());
        if (!store) return "no store";
        rt.setService<pr::Prefs>(store);
        rt.loadSceneNow("A");
        content::addStoreWarning(rt);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) rt.frame(0.1);
        };
        StoreWarning* w = StoreWarning::instance(rt);
        if (!w || !w->panel || !w->message) return "no notice";
        std::string out;
        store->setInt("coins", 100);
        frames(3);
        if (w->panel->activeSelf()) out += "shown while everything is kept; ";
        rt.loadSceneNow("B");  // it stays across scene loads
        frames(1);
        if (StoreWarning::instance(rt) != w) out += "lost on a scene load; ";
        prefstest::fillTheDisk();
        store->setInt("coins", 150);
        frames(1);
        if (!w->panel->activeInHierarchy()) out += "not shown when a change was refused; ";
        if (w->message->text.rfind("Progress cannot be saved", 0) != 0) out += "says: " + w->message->text + "; ";
        frames(90);  // 9 s
        if (w->panel->activeSelf()) out += "still up after its seconds; ";
        store->setInt("coins", 200);
        frames(3);
        if (w->panel->activeSelf()) out += "told twice; ";
        return out;
    });
    EXPECT_EQ(problem, "");
}
