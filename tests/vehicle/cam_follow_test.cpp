/*
 * Checks the follow camera's damping, turn direction, split-screen viewports and pause in a bare
 * scene. Each test builds its own CamWorld, places the car or changes the camera's settings, then
 * runs frames of 0.02 s and reads back the camera's transform or viewport. The damping values are
 * chosen to match that frame length, so changing it changes the expected numbers.
 */
#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "vehicle/cam_follow.h"

using namespace pr;

namespace {

struct CamWorld {
    Runtime rt;
    GameObject* car;
    Cam_Follow* cam;
    CamWorld() : rt(list()) {
        rt.loadSceneNow(0);
        car = &rt.createObject("CamTarget");
        GameObject& c = rt.createObject("P1_Cam");
        c.addComponent<Camera>();
        cam = &c.addComponent<Cam_Follow>();
        cam->target = car;
        cam->distance = 2.0f;
        cam->height = 1.0f;
    }
    static SceneList list() {
        SceneList l;
        l.add("t", nullptr);
        return l;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) rt.frame(0.02);
    }
};

}  // namespace

TEST(CamFollow, FullDampingSitsExactlyBehindTheHeading) {
    CamWorld w;
    w.cam->rotationDamping = 50.0f;  // × 0.02 = 1
    w.cam->heightDamping = 50.0f;
    w.car->transform().setPosition(Vec3(3, 0.5f, 4));
    w.car->transform().setEulerAngles(Vec3(0, 90, 0));  // facing +x
    // One frame is enough only because damping × 0.02 reaches 1: the camera lands at x = 3 − 2 = 1
    // and y = 0.5 + 1 = 1.5.
    w.steps(1);
    Vec3 p = w.cam->transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);  // 2 behind along −x
    EXPECT_NEAR(p.z, 4.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.5f, 1e-4f);
    Vec3 toCar = glm::normalize(w.car->transform().position() - p);
    EXPECT_NEAR(glm::dot(w.cam->transform().forward(), toCar), 1.0f, 1e-5f);
}

TEST(CamFollow, CrossingTheHalfTurnTakesTheShortWay) {
    CamWorld w;
    w.cam->rotationDamping = 5.0f;  // 0.1 per step
    w.cam->heightDamping = 5.0f;
    w.car->transform().setEulerAngles(Vec3(0, 175, 0));
    w.cam->transform().setEulerAngles(Vec3(0, 175, 0));
    w.car->transform().setEulerAngles(Vec3(0, -175, 0));  // 185: ten degrees further round
    w.steps(1);
    // 175 + 0.1 × 10 = 176; blending the raw angles 175 and −175 would give 175 − 35 = 140.
    float heading = w.cam->transform().eulerAngles().y;
    EXPECT_NEAR(heading, 176.0f, 0.05f);  // a tenth of the short 10°, not of the long 350°
}

TEST(CamFollow, SplitScreenViewportsAndPause) {
    CamWorld w;
    auto* cam = w.cam->gameObject().getComponent<Camera>();
    w.cam->InitCameraHorizontal(nullptr, true, "P2");
    EXPECT_EQ(cam->rect, (ViewportRect{0.0f, -0.5f, 1.0f, 1.0f}));
    w.cam->InitCameraHorizontal(nullptr, true, "P1");
    EXPECT_EQ(cam->rect, (ViewportRect{0.0f, 0.5f, 1.0f, 1.0f}));
    w.cam->InitCameraHorizontal(nullptr, true, "P3");
    EXPECT_EQ(cam->rect, (ViewportRect{0.0f, 0.5f, 1.0f, 1.0f}));
    w.cam->InitCamera(nullptr, true);
    EXPECT_EQ(cam->rect, (ViewportRect{0.0f, 0.0f, 0.5f, 1.0f}));
    w.steps(1);
    Vec3 before = w.cam->transform().position();
    w.cam->Pause();
    // The target moves after the pause, so a camera that still followed would leave its old
    // position during the three frames.
    w.car->transform().setPosition(Vec3(10, 0, 10));
    w.steps(3);
    EXPECT_EQ(w.cam->transform().position(), before);
}
