// A race asks the preference store nothing while it runs: what its components need from the store they
// read when they start and again only after a change, never every frame.

#include <gtest/gtest.h>

#include <string>

#include "app/headless_race.h"
#include "app/scenes.h"
#include "content/race_scene.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"

namespace {

/// A store in memory that counts the reads made of it.
class CountingPrefs final : public pr::Prefs {
  public:
    // Mutable because the readers below are const in the interface and still have to count.
    mutable int reads = 0;
    // The comma operator counts first and then returns the inner store's answer, so asking for a
    // key that is absent counts as a read too.
    bool hasKey(std::string_view k) const override { return ++reads, mem_.hasKey(k); }
    int32_t getInt(std::string_view k) const override { return ++reads, mem_.getInt(k); }
    float getFloat(std::string_view k) const override { return ++reads, mem_.getFloat(k); }
    std::string getString(std::string_view k) const override { return ++reads, mem_.getString(k); }
    // Changes call noteChange() before they reach mem_ and leave the read counter alone, so a test
    // can write to the store without disturbing its count.
    bool setInt(std::string_view k, int32_t v) override { return noteChange(), mem_.setInt(k, v); }
    bool setFloat(std::string_view k, float v) override { return noteChange(), mem_.setFloat(k, v); }
    bool setString(std::string_view k, std::string_view v) override { return noteChange(), mem_.setString(k, v); }
    void deleteKey(std::string_view k) override { noteChange(), mem_.deleteKey(k); }
    void deleteAll() override { noteChange(), mem_.deleteAll(); }
    std::vector<Entry> entries() const override { return ++reads, mem_.entries(); }

  private:
    pr::MemoryPrefs mem_;
};

struct Case {
    const char* mode;
    int players;
};

class RaceStoreReads : public testing::TestWithParam<Case> {};

TEST_P(RaceStoreReads, NoneWhileRacing) {
    const Case c = GetParam();
    pr::Runtime rt(app::makeSceneList());
    auto store = std::make_shared<CountingPrefs>();
    rt.setService<pr::Prefs>(store);
    pr::installPhysics(rt);
    pr::inputOf(rt);
    content::RaceChoices choices;
    choices.mode = c.mode;
    choices.players = c.players;
    content::storeRaceChoices(rt, choices);
    ASSERT_TRUE(rt.loadSceneNow("Track_Meadow"));
    app::TestDriver driver(rt);
    for (int p = 1; p <= c.players; ++p) {
        std::string error;
        ASSERT_TRUE(driver.bind(p, error)) << error;
    }
    // The driver updates before the runtime steps, so its input is in place for the frame of 1/60
    // s that follows.
    auto frame = [&] {
        driver.update();
        rt.frame(1.0 / 60.0);
    };
    // Through the countdown.
    auto racing = [&] {
        // The order matters: each test guards the next dereference. A missing manager, unfinished
        // setup, an empty car list or a null first car all count as not racing yet, so the loop
        // below keeps waiting.
        Game_Manager* gm = Game_Manager::instance(rt);
        if (!gm || !gm->b_initDone || gm->list_Cars.empty() || !gm->list_Cars[0]) return false;
        return !gm->list_Cars[0]->b_CountdownActivate;
    };
    // Gives up after 600 frames, ten seconds of game time; the assertion after it turns a
    // countdown that never ends into a failure.
    for (int i = 0; i < 60 * 10 && !racing(); ++i) frame();
    ASSERT_TRUE(racing());
    // Another half second lets reads made as the cars are released happen before the count starts.
    for (int i = 0; i < 30; ++i) frame();

    // Setup, scene loading and the countdown may read the store freely, so the count starts over
    // here.
    store->reads = 0;
    for (int i = 0; i < 60 * 5; ++i) frame();
    EXPECT_EQ(store->reads, 0) << "reads of the store in 300 frames of racing";

}

INSTANTIATE_TEST_SUITE_P(Modes, RaceStoreReads,
                         testing::Values(Case{"Arcade", 1}, Case{"TimeTrial", 1}, Case{"Arcade", 2}),
                         [](const testing::TestParamInfo<Case>& i) {
                             // Gives names such as Arcade1Players and Arcade2Players; the player
                             // count keeps the two Arcade cases distinct, as gtest requires.
                             return std::string(i.param.mode) + std::to_string(i.param.players) + "Players";
                         });

TEST(KeptString, FollowsChangesMadeThroughTheStore) {
    CountingPrefs store;
    store.setString("Mode", "Arcade");
    pr::KeptString mode("Mode");
    EXPECT_EQ(mode.get(store), "Arcade");
    EXPECT_EQ(mode.get(store), "Arcade");
    // Two gets cost one read: the second is answered from the kept value.
    EXPECT_EQ(store.reads, 1);
    store.setString("Mode", "TimeTrial");
    EXPECT_EQ(mode.get(store), "TimeTrial");
    store.deleteKey("Mode");
    // A deletion has to be noticed like a write, or the old TimeTrial would still be returned.
    EXPECT_EQ(mode.get(store), "");
    CountingPrefs other;
    other.setString("Mode", "Championship");
    EXPECT_EQ(mode.get(other), "Championship") << "another store is read afresh";
}

}  // namespace

namespace {

TEST(MenuStoreReads, NoneWhileTheMenuIdles) {
    pr::Runtime rt(app::makeSceneList());
    auto store = std::make_shared<CountingPrefs>();
    rt.setService<pr::Prefs>(store);
    pr::installPhysics(rt);
    pr::inputOf(rt);
    ASSERT_TRUE(rt.loadSceneNow("Menu"));
    // Two seconds of frames let the menu finish its start-up reads before counting begins.
    for (int i = 0; i < 120; ++i) rt.frame(1.0 / 60.0);
    store->reads = 0;
    for (int i = 0; i < 300; ++i) rt.frame(1.0 / 60.0);
    EXPECT_EQ(store->reads, 0) << "reads of the store in 300 frames of the idle menu";
}

}  // namespace
