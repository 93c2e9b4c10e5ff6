// The client's replies reach the frame before any component runs.

#include "platform/net/net_system.h"

#include <gtest/gtest.h>

#include "platform/core/component.h"

using namespace pr;
using namespace pr::net;

namespace {

struct Watcher : Component {
    const bool* delivered = nullptr;
    bool sawItInFrame = false;
    // Records the flag as it stands when components run, so it stays false if the reply comes
    // later in the same frame.
    void onFrame() override { sawItInFrame = *delivered; }
};

}  // namespace

TEST(NetSystem, DeliversRepliesAtTheStartOfTheFrame) {
    // Declared before the runtime, so it outlives the component that keeps its address.
    bool delivered = false;
    Watcher* watcher = nullptr;
    SceneList scenes;
    scenes.add("Online", [&](Scene& s) {
        watcher = &s.createObject("Watcher").addComponent<Watcher>();
        watcher->delivered = &delivered;
    });
    Runtime rt(std::move(scenes));
    ASSERT_TRUE(rt.loadSceneNow(0));
    auto client = makeEnetClient(ClientSettings{});
    rt.addSystem(std::make_unique<NetSystem>(*client));
    // The tab makes the check-in fail, so ok is false and the flag turns true; a successful reply
    // would leave it false.
    client->checkIn("not\tprintable", [&](bool ok, const std::string&) { delivered = !ok; });
    EXPECT_FALSE(delivered);
    rt.frame(0.02);
    EXPECT_TRUE(delivered);
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->sawItInFrame);
}
