// The touch controls in a race, driven by scripted fingers: a touch shows them and keys or pads hide
// them, several buttons held at once drive player 1's car, releasing respawn or nitro calls nothing, a
// button with no car yet does nothing, in a two-player race each player's half drives that player, and
// each player's nitro button follows a nitro started from that player's key.
#include <gtest/gtest.h>

#include "../race/race_fixture.h"
#include "ads/ads_controller.h"
#include "input/input_bindings.h"
#include "input/mobile_buttons.h"
#include "platform/ads/ads.h"

using racefix::RaceWorld;

namespace {

bool shown(RaceWorld& w, const char* set) {
    return w.object(set).activeInHierarchy();
}

pr::Vec2 centreOf(RaceWorld& w, const std::string& name) {
    return w.rt.activeScene()->findAnyObject(name)->getComponent<pr::RectTransform>()->screenRect().center();
}

/// A finger in the middle of the screen, where no control sits: shows the touch controls.
void touchEmpty(RaceWorld& w, int finger = 5) {
    const pr::Vec2 size(float(pr::uiScreenOf(w.rt).width()), float(pr::uiScreenOf(w.rt).height()));
    w.keys->pointerDown(finger, pr::Vec2(size.x * 0.5f, size.y * 0.55f));
    w.frames(1);
    w.keys->pointerUp(finger, pr::Vec2(size.x * 0.5f, size.y * 0.55f));
    w.frames(1);
}

void fingerDown(RaceWorld& w, int finger, const std::string& button) {
    w.keys->pointerDown(finger, centreOf(w, button));
    w.frames(1);
}

void fingerUp(RaceWorld& w, int finger, pr::Vec2 at) {
    w.keys->pointerUp(finger, at);
    w.frames(1);
}

}  // namespace

TEST(TouchControls, ATouchShowsThemAndAKeyOrAPadHidesThem) {
    RaceWorld w;
    w.keys->connectPad("Pad");
    w.load();
    w.frames(3);
    EXPECT_FALSE(shown(w, "MobileButtons_P1"));
    // The mouse is not a finger.
    const pr::Vec2 at = centreOf(w, "Btn_Mobile_Left_P1");
    w.keys->pointerDown(pr::kMousePointer, at);
    w.frames(1);
    w.keys->pointerUp(pr::kMousePointer, at);
    w.frames(1);
    EXPECT_FALSE(shown(w, "MobileButtons_P1"));

    touchEmpty(w);
    EXPECT_TRUE(shown(w, "MobileButtons_P1"));
    EXPECT_FALSE(shown(w, "MobileButtons_P2_Buttons"));  // one player: player 2 has no set
    w.keys->tap(pr::KeyCode::UpArrow);
    w.frames(1);
    EXPECT_FALSE(shown(w, "MobileButtons_P1"));

    touchEmpty(w);
    ASSERT_TRUE(shown(w, "MobileButtons_P1"));
    w.keys->setAxis(1, 6, 0.3f);  // a trigger touched lightly: not yet a pad player
    w.frames(1);
    EXPECT_TRUE(shown(w, "MobileButtons_P1"));
    w.keys->setAxis(1, 6, 1.0f);
    w.frames(1);
    EXPECT_FALSE(shown(w, "MobileButtons_P1"));
}

TEST(TouchControls, SeveralFingersDrivePlayerOnesCarAtOnce) {
    RaceWorld w;
    w.load();
    w.frames(2);
    CarController& car = *w.car(1);
    EXPECT_EQ(w.object("Canvas_MobileButtons").getComponent<InitMobileInputs>()->carController.get(), &car);
    touchEmpty(w);
    for (int i = 0; i < 400 && !w.lapCounter().startTimer; ++i)
        w.frames(1);

    fingerDown(w, 0, "Btn_Mobile_Accelerate_P1");
    fingerDown(w, 1, "Btn_Mobile_Left_P1");
    EXPECT_TRUE(car.b_btn_Acce);
    EXPECT_TRUE(car.b_btn_Left);
    const pr::Vec3 from = car.transform().position();
    w.frames(60);
    EXPECT_GT(glm::length(car.transform().position() - from), 0.5f);
    EXPECT_EQ(car.turnDirection, -1);

    // A finger slid off its button still lets go of that button when lifted.
    fingerUp(w, 1, pr::Vec2(5.0f, 5.0f));
    EXPECT_FALSE(car.b_btn_Left);
    EXPECT_TRUE(car.b_btn_Acce);
    fingerDown(w, 1, "Btn_Mobile_Break_P1");  // throttle is read first: still accelerating
    EXPECT_TRUE(car.b_btn_Break);
    fingerUp(w, 1, centreOf(w, "Btn_Mobile_Break_P1"));
    EXPECT_FALSE(car.b_btn_Acce);  // releasing the brake clears the throttle too
    fingerUp(w, 0, centreOf(w, "Btn_Mobile_Accelerate_P1"));
}

TEST(TouchControls, ReleasingRespawnOrNitroCallsNothingAndNoCarMeansNothing) {
    RaceWorld w;
    w.load();
    w.frames(2);
    touchEmpty(w);
    CarController& car = *w.car(1);
    auto& respawn = *w.object("Btn_Mobile_Respawn_P1").getComponent<MobileButtons>();
    auto& nitro = *w.object("Btn_Mobile_NOS_P1").getComponent<MobileButtons>();
    car.b_btn_Left = true;  // a flag another button holds
    respawn.OnPointerUp();
    nitro.OnPointerUp();
    EXPECT_TRUE(car.b_btn_Left);
    EXPECT_FALSE(car.b_RespawnMobile);
    EXPECT_FALSE(car.b_btn_Nos);
    EXPECT_TRUE(car.CanUseNos);
    // During the countdown a respawn press does nothing either (the car refuses it).
    respawn.OnPointerDown();
    EXPECT_FALSE(car.b_RespawnMobile);

    // A canvas no car has been handed to: its buttons drive nothing.
    pr::GameObject& canvas = w.rt.createObject("Canvas_Orphan");
    auto& none = canvas.addComponent<InitMobileInputs>();
    auto& gas = w.rt.createObject("Btn_Orphan", &canvas.transform()).addComponent<MobileButtons>();
    gas.grpInputs = &none;
    gas.btn_Accelerate = gas.btn_Left = true;
    car.b_btn_Left = false;
    gas.OnPointerDown();
    EXPECT_FALSE(car.b_btn_Acce);
    EXPECT_FALSE(car.b_btn_Left);
    EXPECT_FALSE(gas.carController);
}

TEST(TouchControls, ButtonsHiddenWhileHeldLetGo) {
    RaceWorld w;
    w.load();
    w.frames(2);
    touchEmpty(w);
    fingerDown(w, 0, "Btn_Mobile_Accelerate_P1");
    ASSERT_TRUE(w.car(1)->b_btn_Acce);
    w.keys->tap(pr::KeyCode::Space);  // a keyboard player takes over
    w.frames(1);
    EXPECT_FALSE(shown(w, "MobileButtons_P1"));
    EXPECT_FALSE(w.car(1)->b_btn_Acce);
}

TEST(TouchControls, InASplitRaceEachHalfDrivesItsOwnPlayer) {
    content::RaceChoices two;
    two.players = 2;
    RaceWorld w(two);
    w.load();
    w.frames(2);
    CarController& p1 = *w.car(1);
    CarController& p2 = *w.car(2);
    EXPECT_EQ(w.object("MobileButtons_P2").getComponent<InitMobileInputs>()->carController.get(), &p2);
    touchEmpty(w);
    ASSERT_TRUE(shown(w, "MobileButtons_P1"));
    ASSERT_TRUE(shown(w, "MobileButtons_P2_Buttons"));
    w.frames(1);  // the sets follow their views

    // Each set lies inside its player's view.
    const pr::Vec2 size(float(pr::uiScreenOf(w.rt).width()), float(pr::uiScreenOf(w.rt).height()));
    for (int p = 1; p <= 2; ++p) {
        const pr::ViewportRect v = w.camera(p == 1 ? "P1_Cam" : "P2_Cam").rect;
        for (const char* b : {"Btn_Mobile_Left", "Btn_Mobile_Accelerate", "Btn_Mobile_NOS"}) {
            const pr::Rect r = w.object((std::string(b) + "_P" + std::to_string(p)).c_str())
                                   .getComponent<pr::RectTransform>()
                                   ->screenRect();
            SCOPED_TRACE(std::string(b) + " of player " + std::to_string(p));
            EXPECT_GE(r.x, v.x * size.x - 0.5f);
            EXPECT_LE(r.x + r.width, (v.x + v.width) * size.x + 0.5f);
            EXPECT_GE(r.y, v.y * size.y - 0.5f);
            EXPECT_LE(r.y + r.height, (v.y + v.height) * size.y + 0.5f);
        }
    }

    fingerDown(w, 0, "Btn_Mobile_Accelerate_P2");
    fingerDown(w, 1, "Btn_Mobile_Right_P1");
    EXPECT_TRUE(p2.b_btn_Acce);
    EXPECT_FALSE(p2.b_btn_Right);
    EXPECT_TRUE(p1.b_btn_Right);
    EXPECT_FALSE(p1.b_btn_Acce);
    fingerUp(w, 0, centreOf(w, "Btn_Mobile_Accelerate_P1"));  // lifted over the other player's half
    EXPECT_FALSE(p2.b_btn_Acce);
    EXPECT_FALSE(p1.b_btn_Acce);
    EXPECT_TRUE(p1.b_btn_Right);
}

TEST(TouchControls, AComputerCarIsNeverHandedToTheSecondSet) {
    RaceWorld w;  // one player: slot 2 is a computer car
    w.load();
    w.frames(2);
    EXPECT_FALSE(w.object("MobileButtons_P2").getComponent<InitMobileInputs>()->carController);
}

TEST(TouchControls, ATouchCanvasHidesTheBannerWhenThereIsAnAdsController) {
    RaceWorld w;
    std::vector<std::string> lines;
    w.rt.log().setSink([&lines](std::string_view l) { lines.emplace_back(l); });
    w.rt.log().lockOn();
    pr::ads::NetworkSettings quick;
    quick.initDelay = quick.loadDelay = 0.0;
    pr::ads::MobileAds::install(w.rt, quick);
    w.load();
    w.frames(2);
    AdsController* ads = AdsController::instance(w.rt);
    ASSERT_NE(ads, nullptr);  // the race scene holds one
    auto hides = [&] { return std::count(lines.begin(), lines.end(), "Banner Hide"); };
    const auto before = hides();
    EXPECT_GE(before, 1);  // "Canvas_MobileButtons" at the start of the race
    w.rt.createObject("Canvas_More").addComponent<InitMobileInputs>();
    w.frames(1);
    EXPECT_EQ(hides(), before + 1);
    // With no controller there is nothing to hide.
    w.rt.destroy(ads->gameObject());
    w.frames(1);
    ASSERT_EQ(AdsController::instance(w.rt), nullptr);
    w.rt.createObject("Canvas_Last").addComponent<InitMobileInputs>();
    w.frames(1);
    EXPECT_EQ(hides(), before + 1);
}

TEST(TouchControls, EachPlayersNitroButtonFollowsANitroStartedFromThatPlayersKey) {
    content::RaceChoices two;
    two.players = 2;
    RaceWorld w(two);
    w.load();
    w.frames(2);  // the first start writes the default bindings
    w.prefs().setString(bindingKey(1, BindingDevice::Desktop, BindingAction::Other), "RightShift");
    w.prefs().setString(bindingKey(2, BindingDevice::Desktop, BindingAction::Other), "A");
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        CarController& car = *w.car(p);
        car.UpdateCarInputs();  // as leaving the controls page does
        pr::GameObject& own = w.object(p == 1 ? "Btn_Mobile_NOS_P1" : "Btn_Mobile_NOS_P2");
        ASSERT_EQ(car.NOS_Btn.get(), &own) << "handed over with the touch set";
        car.b_CountdownActivate = false;
        w.keys->tap(p == 1 ? pr::KeyCode::RightShift : pr::KeyCode::A);
        w.frames(1);
        EXPECT_TRUE(car.b_btn_Nos);
        EXPECT_EQ(own.getComponent<pr::Image>()->fillAmount, 0.0f);
    }
}
