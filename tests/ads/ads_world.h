#pragma once
// A runtime with a boot scene (0), a main menu (1) and a race (2), an event system in each, the house
// network with no delays, and the log's lines recorded. settle() lets the network's thread and the main
// thread's queue finish what they have been given.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "platform/ads/ads.h"
#include "platform/ui/ui.h"

namespace adstest {

inline void addEventSystem(pr::Scene& s) {
    pr::GameObject& o = s.createObject("EventSystem");
    o.addComponent<pr::EventSystem>();
    o.addComponent<pr::StandaloneInputModule>();
}

struct AdsWorld : testing::Test {
    pr::Runtime rt{makeList()};
    pr::ads::MobileAds& ads;
    std::vector<std::string> lines;

    explicit AdsWorld(pr::ads::NetworkSettings settings = quick()) : ads(pr::ads::MobileAds::install(rt, settings)) {
        rt.log().setSink([this](std::string_view l) { lines.emplace_back(l); });
        rt.log().lockOn();  // the controller switches the log off; the tests read it
        rt.loadSceneNow(1);
    }
    static pr::ads::NetworkSettings quick() {
        pr::ads::NetworkSettings s;
        s.initDelay = 0.0;
        s.loadDelay = 0.0;
        s.interstitialCloseDelay = 0.5;
        s.rewardedLength = 1.0;
        return s;
    }
    static pr::SceneList makeList() {
        pr::SceneList l;
        for (const char* name : {"Boot", "Menu", "Race"}) l.add(name, [](pr::Scene& s) { addEventSystem(s); });
        return l;
    }
    AdsController& addController() {
        pr::Runtime::BuildScope build(rt);
        return rt.createObject("AdsController").addComponent<AdsController>();
    }
    /// Runs frames until the network's thread and the main thread's queue have nothing left.
    void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            ads.flush();
            rt.frame(1.0 / 50.0);
        }
    }
    void runSeconds(double s) {
        for (double t = 0.0; t < s; t += 0.02) rt.frame(0.02);
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    int count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }
};

}  // namespace adstest
