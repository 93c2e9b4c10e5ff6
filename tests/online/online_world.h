/*
 * Builds a pr::Runtime whose networking is served by a fake and whose preferences live in memory,
 * so online scenes can run inside a test. The constructor hands over the scene list, records log
 * lines and installs the services. A test then moves time on with frame() or tap() and looks at
 * the outcome through scene(), logged() and get(). No time passes between those calls, because
 * frames run only when asked for.
 */
#pragma once
// A runtime with the online scenes and a FakeNetClient as its networking client.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/online_scenes.h"
#include "fake_net_client.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"

namespace onlinetest {

struct OnlineWorld {
    // The runtime's NetClient service is this same object, so what a test does to net is what the
    // scenes meet.
    std::shared_ptr<FakeNetClient> net = std::make_shared<FakeNetClient>();
    pr::Runtime rt;
    std::vector<std::string> logLines;

    OnlineWorld() : rt(scenes()) {
        rt.log().setSink([this](std::string_view l) { logLines.emplace_back(l); });
        rt.log().lockOn();
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
        rt.setService<pr::net::NetClient>(net);
        pr::installPhysics(rt);
        pr::inputOf(rt);
    }
    static pr::SceneList scenes() {
        pr::SceneList l;
        l.add("Boot", [](pr::Scene& s) { s.createObject("BootMarker"); });
        l.add("Menu", [](pr::Scene& s) { s.createObject("MenuMarker"); });
        l.add("ZNK_Lobby", content::buildLobbyScene);
        l.add("ZNK_OnlineRace", content::buildOnlineRaceScene);
        return l;
    }
    void frame(int n = 1) {
        // A frame lasts 0.02 s, so frame(50) is one second of game time.
        for (int i = 0; i < n; ++i) rt.frame(1.0 / 50.0);
    }
    std::string scene() const { return rt.activeScene() ? rt.activeScene()->name() : ""; }
    bool logged(const std::string& line) const {
        // Matches a whole log line; a part of a line is not found.
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    /// Presses and releases a key over two frames.
    void tap(pr::KeyCode k) {
        pr::inputOf(rt).devices().setKey(k, true);
        frame();
        pr::inputOf(rt).devices().setKey(k, false);
        frame();
    }
    template <class T>
    T& get(const std::string& name) {
        pr::GameObject* o = rt.activeScene() ? rt.activeScene()->findAnyObject(name) : nullptr;
        EXPECT_NE(o, nullptr) << name;
        return *o->getComponent<T>();
    }
};

}  // namespace onlinetest
