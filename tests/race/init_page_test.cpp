// The boot screen waits two seconds of game time, then opens the menu at build index 1.
#include <gtest/gtest.h>

#include "content/front_scenes.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "race/init_page.h"

TEST(InitPage, WaitsThenOpensTheMenu) {
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe ? "wiping the store" : "keeping the store");
        pr::SceneList scenes;
        if (wipe)
            scenes.add("Boot", [](pr::Scene& s) {
                // The flag has to be set while the scene is being built, because the wipe is
                // expected before the first frame.
                s.createObject("InitPage").addComponent<InitPage>().ForcePlayerPrefsInitialization = true;
            });
        else
            scenes.add("Boot", content::buildBootScene);
        // Added second, which gives it build index 1.
        scenes.add("Menu", [](pr::Scene&) {});
        pr::Runtime rt(std::move(scenes));
        rt.log().setEnabled(false);
        pr::Prefs& prefs = pr::prefsOf(rt);
        prefs.setInt(keys::WeAreOnTrack, 1);
        prefs.setString(keys::LastTimeTrialPlayer, "ANA");
        rt.loadSceneNow(0);
        // Checked before any frame has run: the wipe belongs to the load, not to the end of the
        // wait.
        EXPECT_EQ(prefs.hasKey(keys::LastTimeTrialPlayer), !wipe);

        for (int i = 0; i < 119; ++i)
            rt.frame(1.0 / 60.0);  // 1.983 s
        EXPECT_EQ(rt.activeScene()->name(), "Boot");
        // After a wipe the key is missing and reads as 0; otherwise the 1 stays until the wait is
        // over.
        EXPECT_EQ(prefs.getInt(keys::WeAreOnTrack), wipe ? 0 : 1);
        // 121 frames make 2.017 s, just past the two seconds.
        for (int i = 0; i < 2; ++i)
            rt.frame(1.0 / 60.0);
        EXPECT_EQ(rt.activeScene()->name(), "Menu");
        EXPECT_EQ(prefs.getInt(keys::WeAreOnTrack), 0);
        // A missing key would read as 0 too, so this shows that the 0 was really written.
        EXPECT_TRUE(prefs.hasKey(keys::WeAreOnTrack));
    }
}
