#pragma once
// What the menu walks share: the game's runtime without a window, on a store in memory, with the house
// network as shipped but at once and without a frequency cap (an interstitial is ready at nearly every
// page switch), a short close delay and a short rewarded clip.

#include <functional>
#include <memory>

#include "app/scenes.h"
#include "content/ads_defs.h"
#include "frontend/menu_manager.h"
#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"

namespace menutest {

inline constexpr double kFrame = 1.0 / 60.0;

/// Set up but not started: the test loads the boot scene once it has set what it needs (a screen size).
struct MenuGame {
    pr::Runtime rt{app::makeSceneList()};
    pr::ScriptedInput in{rt};
    std::shared_ptr<pr::MemoryPrefs> prefs = std::make_shared<pr::MemoryPrefs>();

    MenuGame() {
        rt.setService<pr::Prefs>(prefs);
        rt.log().setEnabled(false);
        pr::installPhysics(rt);
        pr::inputOf(rt);
        auto ads = std::make_shared<content::AdsDef>(content::readAdsDef(content::dataFolder() / "ads.json"));
        ads->network.initDelay = ads->network.loadDelay = 0.0;
        ads->network.interstitialCap = 0.0;
        ads->network.interstitialCloseDelay = 0.2;
        ads->network.rewardedLength = 0.5;
        rt.setService<content::AdsDef>(ads);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            if (auto* sdk = rt.service<pr::ads::MobileAds>()) sdk->flush();
            rt.frame(kFrame);
        }
    }
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) frames(1);
        return done();
    }
    Menu_Manager* pages() {
        pr::GameObject* c = rt.find("Canvas_MainMenu");
        return c ? c->getComponent<Menu_Manager>() : nullptr;
    }
    int page() { return pages() ? pages()->CurrentPage : -1; }
    /// Every car of the race crosses the line, player 1 first, and the race manager is told.
    void finishRace() {
        LapCounter& lc = *rt.find("StartLine_lapCounter")->getComponent<LapCounter>();
        for (size_t k = 0; k < lc.carPosition.size(); ++k) {
            lc.raceFinished[k] = true;
            lc.carPosition[k] = int(k) + 1;
            lc.carTime[k] = 60.0f + float(k);
        }
        Game_Manager::instance(rt)->RaceIsFinished();
    }
};

}  // namespace menutest
