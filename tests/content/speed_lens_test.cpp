// The race camera's motion cue: the lens widens with the camera's speed and settles back when it stops.
#include <gtest/gtest.h>

#include "content/speed_lens.h"

using namespace pr;

TEST(SpeedLens, WidensWithSpeedAndSettlesBackWhenStill) {
    SceneList scenes;
    scenes.add("Test", nullptr);
    Runtime rt(std::move(scenes));
    rt.loadSceneNow(0);
    GameObject& o = rt.createObject("cam");
    auto& cam = o.addComponent<Camera>();
    cam.fieldOfView = 60.0f;
    auto& lens = o.addComponent<content::SpeedLens>();
    const float dt = 1.0f / 60.0f;
    rt.frame(dt);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 60.0f);
    // Two seconds at full speed: nearly all of the extra angle; half speed gives a quarter of it.
    struct Case {
        float speed, extra;
    };
    for (const Case c : {Case{lens.fullSpeed, lens.extraFieldOfView}, Case{0.5f * lens.fullSpeed, 0.25f * lens.extraFieldOfView},
                         Case{0.0f, 0.0f}}) {
        for (int i = 0; i < 120; ++i) {
            o.transform().setPosition(o.transform().position() + Vec3(0, 0, c.speed * dt));
            rt.frame(dt);
        }
        EXPECT_NEAR(cam.fieldOfView, 60.0f + c.extra, 0.1f) << "at " << c.speed;
    }
    // A jump (a respawn) is not speed.
    o.transform().setPosition(o.transform().position() + Vec3(0, 0, 50));
    rt.frame(dt);
    EXPECT_NEAR(cam.fieldOfView, 60.0f, 0.1f);
}
