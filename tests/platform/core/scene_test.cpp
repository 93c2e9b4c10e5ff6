/*
 * Checks how a runtime switches between scenes and how parent and child transforms combine. Scenes
 * are given as builder functions in a list that is handed to the runtime; each scene test then
 * asks for a load, steps frames by hand and looks at the active scene, at what can be found by
 * name and, in places, at the journal the recorder components write to. That journal is shared, so
 * a test clears it just before the stretch it wants to judge. The transform test needs no scenes
 * and compares world and local values of one small hierarchy.
 */
#include <gtest/gtest.h>

#include "fixture.h"

using namespace pr;
using coretest::journal;
using coretest::Recorder;

namespace {

// The order of the add calls fixes the build index: "Boot" is 0 and "Menu" is 1, which the tests
// below rely on when they load by number.
SceneList twoScenes() {
    SceneList l;
    l.add("Boot", [](Scene& s) { s.createObject("BootThing").addComponent<Recorder>().tag = "boot"; });
    l.add("Menu", [](Scene& s) {
        auto& r = s.createObject("MenuThing").addComponent<Recorder>();
        r.tag = "menu";
        r.recordFrames = false;
    });
    return l;
}

}  // namespace

TEST(Scenes, LoadByIndexOrNameSwitchesAtTheEndOfTheFrame) {
    Runtime rt(twoScenes());
    journal().clear();
    ASSERT_TRUE(rt.loadSceneNow(0));
    EXPECT_EQ(rt.activeScene()->name(), "Boot");
    EXPECT_TRUE(rt.find("BootThing"));
    // Returns true because the name is known, but only queues the switch: "Boot" stays active
    // until the next frame has run.
    EXPECT_TRUE(rt.loadScene("Menu"));
    EXPECT_EQ(rt.activeScene()->name(), "Boot");
    rt.frame(0.02);
    EXPECT_EQ(rt.activeScene()->name(), "Menu");
    EXPECT_EQ(rt.activeScene()->buildIndex(), 1);
    EXPECT_EQ(rt.find("BootThing"), nullptr);
    EXPECT_FALSE(rt.loadScene("Nowhere"));
    EXPECT_FALSE(rt.loadScene(7));
}

TEST(Scenes, BackgroundLoadRestsAtNinetyPercentUntilActivationIsAllowed) {
    Runtime rt(twoScenes());
    rt.loadSceneNow(0);
    auto op = rt.loadSceneAsync("Menu");
    ASSERT_TRUE(op);
    // Has to be set before the first frame, because this scene has a single builder and is fully
    // built after one frame.
    op->setAllowSceneActivation(false);
    EXPECT_EQ(op->progress(), 0.0f);
    journal().clear();
    for (int i = 0; i < 5; ++i) {
        rt.frame(0.02);
        EXPECT_EQ(op->progress(), 0.9f);
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(rt.activeScene()->name(), "Boot");
        EXPECT_EQ(rt.find("MenuThing"), nullptr);  // built but not live
    }
    // rfind with position 0 matches only at the start of the line, so npos means the line did not
    // come from the "menu" recorder.
    for (auto& line : journal()) EXPECT_EQ(line.rfind("menu:", 0), std::string::npos) << line;
    op->setAllowSceneActivation(true);
    rt.frame(0.02);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(rt.activeScene()->name(), "Menu");
    EXPECT_TRUE(rt.find("MenuThing"));
}

TEST(Scenes, BackgroundLoadRunsOneStepPerFrameWithGrowingProgress) {
    // A builder cut into four steps, the third of which queues one more.
    SceneList l = twoScenes();
    std::vector<int> ran;
    l.add("Stepped", [&ran](Scene& s) {
        ran.push_back(0);
        for (int i = 1; i <= 4; ++i)
            s.addLoadStep([&ran, i](Scene& s) {
                ran.push_back(i);
                s.createObject("Piece" + std::to_string(i));
                // Queued while step 4 is still waiting, so it lands behind it and 5 runs last. The
                // total grows in mid-load, yet progress may not fall back. Six frames result: the
                // builder, four steps and this one.
                if (i == 3) s.addLoadStep([&ran](Scene&) { ran.push_back(5); });
            });
    });
    Runtime rt(std::move(l));
    rt.loadSceneNow(0);
    auto op = rt.loadSceneAsync("Stepped");
    op->setAllowSceneActivation(false);
    float last = op->progress();
    EXPECT_EQ(last, 0.0f);
    int frames = 0;
    // The limit of 20 frames ends the test if progress ever stalls below 0.9.
    while (op->progress() < 0.9f && frames < 20) {
        rt.frame(0.02);
        ++frames;
        EXPECT_GT(op->progress(), last) << "frame " << frames;
        EXPECT_LE(op->progress(), 0.9f);
        last = op->progress();
        if (op->progress() < 0.9f) {
            // Step 1 has already made this object by the second frame, but objects of an
            // unfinished scene must stay hidden from find.
            EXPECT_EQ(rt.find("Piece1"), nullptr);
        }
        EXPECT_EQ(rt.activeScene()->name(), "Boot");
    }
    EXPECT_EQ(frames, 6);  // the builder, then one step per frame
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < 3; ++i) {
        rt.frame(0.02);
        EXPECT_EQ(op->progress(), 0.9f);
        EXPECT_EQ(rt.activeScene()->name(), "Boot");
    }
    op->setAllowSceneActivation(true);
    rt.frame(0.02);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_TRUE(rt.find("Piece4"));

    // An immediate load (and a plain end-of-frame load) runs every step at once.
    ran.clear();
    rt.loadScene("Stepped");
    rt.frame(0.02);
    EXPECT_EQ(ran.size(), 6u);
    EXPECT_TRUE(rt.find("Piece4"));
    ran.clear();
    rt.loadSceneNow(0);
    rt.loadSceneNow("Stepped");
    EXPECT_EQ(ran.size(), 6u);
}

TEST(Scenes, ObjectsKeptAcrossLoadsSurvive) {
    Runtime rt(twoScenes());
    rt.loadSceneNow(0);
    GameObject& keeper = rt.createObject("Wallet");
    GameObject& part = rt.createObject("Part", &keeper.transform());
    auto& r = part.addComponent<Recorder>();
    r.tag = "keep";
    r.recordFrames = false;
    rt.dontDestroyOnLoad(part);  // keeps the whole hierarchy from its root
    rt.frame(0.02);
    rt.loadScene(1);
    // Cleared after the load is queued and before the frame that carries it out, so only entries
    // made during the switch are judged.
    journal().clear();
    rt.frame(0.02);
    EXPECT_EQ(rt.find("Wallet"), &keeper);
    EXPECT_EQ(rt.find("Part"), &part);
    // Only the child was passed in, yet its root has moved to the persistent scene too.
    EXPECT_EQ(&keeper.scene(), &rt.persistentScene());
    for (auto& line : journal()) EXPECT_EQ(line.rfind("keep:", 0), std::string::npos) << line;
}

TEST(Transforms, HierarchyKeepsWorldAndLocalConsistent) {
    coretest::World w;
    GameObject& p = w.rt.createObject("p");
    GameObject& c = w.rt.createObject("c", &p.transform());
    p.transform().setPosition(Vec3(10, 0, 0));
    p.transform().setEulerAngles(Vec3(0, 90, 0));
    c.transform().setLocalPosition(Vec3(0, 0, 2));  // 2 forward of a parent facing +x
    Vec3 wp = c.transform().position();
    EXPECT_NEAR(wp.x, 12, 1e-4f);
    EXPECT_NEAR(wp.z, 0, 1e-4f);
    // The way back: 12 - 10 leaves 2 along world x, which is the parent's forward, so local z is
    // 2.
    Vec3 back = p.transform().inverseTransformPoint(wp);
    EXPECT_NEAR(back.z, 2, 1e-4f);
    EXPECT_NEAR(p.transform().inverseTransformDirection(Vec3(1, 0, 0)).z, 1, 1e-5f);
    // re-parent keeping the world pose
    c.transform().setParent(nullptr);
    EXPECT_NEAR(c.transform().position().x, 12, 1e-4f);
    EXPECT_NEAR(c.transform().eulerAngles().y, 90, 1e-3f);
    // set Euler angles read back as set
    c.transform().setLocalEulerAngles(Vec3(0, 0, -5));
    // Angles read back from zero upwards: -5 + 360 = 355.
    EXPECT_NEAR(c.transform().localEulerAngles().z, 355, 1e-4f);
    // look-at
    GameObject& cam = w.rt.createObject("cam");
    cam.transform().setPosition(Vec3(0, 0, -5));
    cam.transform().lookAt(Vec3(0, 0, 0));
    EXPECT_NEAR(cam.transform().forward().z, 1, 1e-5f);
    EXPECT_EQ(p.transform().find("c"), nullptr);
}
