// Skid marks on screen: a car drifting in circles on the test-drive ground, seen from above in a real
// window on a private Xvfb, leaves dark marks on the road that the same drive without marks does not.
// POCKETRACE_E2E_SHOTS=DIR keeps the picture with marks there (skid_marks.png), to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/car_templates.h"
#include "content/test_drive.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "persistence/keys.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"
#include "vehicle/car_controller.h"
#include "vehicle/skid.h"

using namespace pr;

namespace {

constexpr int kWidth = 480, kHeight = 360;

const std::string& displayProblem() {
    static std::string problem = [] {
        static VirtualDisplay display;
        if (!VirtualDisplay::installed()) return std::string("skip:Xvfb is not installed");
        std::string error;
        if (!display.start(kWidth, kHeight, error)) return "could not start Xvfb: " + error;
        return std::string();
    }();
    return problem;
}

struct Drift {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    size_t trails = 0;
};

/// Holds the throttle for a second, then drifts at full right lock for three, and reads the frame back.
Drift drive(bool marks) {
    Drift d;
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.vsync = false;
    o.maxFps = 0;
    o.msaaSamples = 0;
    o.resizable = false;
    std::string error;
    auto window = Window::open(o, error);
    EXPECT_TRUE(window) << error;
    if (!window) return d;
    {
        SceneList scenes;
        scenes.add("TestDrive", testdrive::build);
        Runtime rt(std::move(scenes));
        installPhysics(rt);
        ScriptedInput keys(rt);
        InputsNoData(prefsOf(rt), rt.log());
        prefsOf(rt).setInt(keys::SteeringAssist, 0);  // a held key at speed drifts only without the assist
        rt.loadSceneNow(0);
        Renderer& renderer = rt.addSystem(std::make_unique<Renderer>(rt, *window));
        renderer.presentAtEndOfFrame = false;
        CarTemplates templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json"));
        GameObject& car = testdrive::spawnCar(rt, *templates.find("Car_01"), testdrive::kStart);
        car.getComponent<CarController>()->playerNumber = 1;
        if (!marks) rt.destroy(*car.getComponent<ZNK_Skid>());
        GameObject& cam = rt.createObject("Camera");
        cam.transform().setPosition(testdrive::kStart + Vec3(1.0f, 4.5f, 0.5f));
        cam.transform().lookAt(testdrive::kStart + Vec3(1.0f, 0.0f, 2.0f));
        cam.addComponent<Camera>();
        keys.press(KeyCode::UpArrow);
        rt.runFor(1.0, 0.02);
        keys.press(KeyCode::RightArrow);
        rt.runFor(3.0, 0.02);
        for (GameObject* g : rt.findAllWithTag("ParticleSystem"))
            if (g->getComponent<SkidTrail>()) ++d.trails;
        rt.frame(0.02);
        EXPECT_TRUE(window->readPixels(d.rgba, d.width, d.height));
        if (const char* keep = std::getenv("POCKETRACE_E2E_SHOTS"); keep && *keep && marks)
            writePng((std::filesystem::path(keep) / "skid_marks.png").string(), d.rgba.data(), d.width, d.height);
    }
    return d;
}

/// Share of pixels clearly darker than the road around them (most of the picture is the lit road):
/// rubber on the road, tyres, the car's shadow.
float darkShare(const Drift& d) {
    const size_t all = size_t(d.width) * size_t(d.height);
    std::vector<int> bright(all);
    for (size_t i = 0; i < all; ++i)
        bright[i] = std::max({d.rgba[i * 4], d.rgba[i * 4 + 1], d.rgba[i * 4 + 2]});
    std::vector<int> sorted = bright;
    std::nth_element(sorted.begin(), sorted.begin() + long(all / 2), sorted.end());
    const int road = sorted[all / 2];
    size_t dark = 0;
    for (int b : bright)
        if (b < road * 3 / 4) ++dark;
    return all ? float(dark) / float(all) : 0.0f;
}

}  // namespace

TEST(SkidMarksOnScreen, ADriftingCarLeavesDarkMarksOnTheRoad) {
    const std::string& problem = displayProblem();
    if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem.substr(5);
    ASSERT_EQ(problem, "");
    const Drift with = drive(true), without = drive(false);
    ASSERT_FALSE(with.rgba.empty());
    ASSERT_FALSE(without.rgba.empty());
    EXPECT_GT(with.trails, 0u);
    EXPECT_EQ(without.trails, 0u);
    const float a = darkShare(with), b = darkShare(without);
    EXPECT_GT(a, b + 0.01f) << "with marks " << a << ", without " << b;
}
