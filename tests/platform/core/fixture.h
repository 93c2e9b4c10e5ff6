#pragma once
// Shared helpers of the core tests: a runtime with one empty scene and a component that records calls.

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace coretest {

inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

/// Writes "<tag>:<callback>" to the journal for each callback.
class Recorder : public pr::Component {
public:
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;
    bool recordFrames = true;
    void note(const char* what) { journal().push_back(tag + ":" + what); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onStart() override { note("start"); }
    void onFrame() override {
        if (recordFrames) note("frame");
    }
    void onPhysicsStep() override {
        if (recordFrames) note("step");
    }
    void onDestroy() override { note("destroy"); }
};

/// A runtime with an empty live scene "Test" (and an empty second scene "Other").
struct World {
    pr::Runtime rt;
    World() : rt(makeList()) {
        journal().clear();
        rt.loadSceneNow(0);
    }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Test", nullptr);
        l.add("Other", nullptr);
        return l;
    }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) rt.frame(dt);
    }
};

}  // namespace coretest
