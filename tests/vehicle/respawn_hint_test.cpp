// The respawn hint: a player's car pinned against a wall while its player keeps trying gets a line with
// the respawn key of the keyboard, or the respawn button once the player drives with the pad; an idle car
// and a car that gets somewhere get none.
#include <gtest/gtest.h>

#include "car_fixture.h"
#include "platform/ui/ui.h"
#include "vehicle/race_info.h"
#include "vehicle/respawn_hint.h"

using namespace pr;

namespace {

struct HintWorld : DriveWorld {
    RaceInfo* info = nullptr;
    RespawnHint* hint = nullptr;
    Text* line = nullptr;
    CarController* player = nullptr;

    /// Player 1's car facing the test-drive wall from `gap` units away.
    explicit HintWorld(float gap) {
        GameObject& gm = rt.createObject("Game_Manager");
        info = &gm.addComponent<RaceInfo>();
        info->b_UseCountdown = false;  // the race is on
        GameObject& text = rt.createObject("Hint");
        line = &text.addComponent<Text>();
        hint = &gm.addComponent<RespawnHint>();
        hint->gManager = info;
        hint->txt = line;
        hint->player = 1;
        player = &car(Vec3(0, 0, testdrive::kWallZ + gap), 180.0f);
        info->list_Cars.push_back(player);
        steps(25);
    }
    bool shown() const { return line->gameObject().activeSelf(); }
};

}  // namespace

TEST(RespawnHint, APinnedCarShowsTheKeyThenThePadButtonOfTheDeviceInUse) {
    HintWorld w(0.6f);
    w.keys->press(KeyCode::UpArrow);
    w.seconds(2.0);
    EXPECT_FALSE(w.shown()) << "not before a few seconds";
    w.seconds(2.5);  // pinned nose-first against the wall
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(w.line->text, "Stuck? Press H to respawn");
    // The player takes the pad: the hint names the pad's respawn button.
    w.keys->release(KeyCode::UpArrow);
    const int pad = inputOf(w.rt).devices().connectGamepad("Test pad");
    w.player->Input_Accelerator = gamepadAxisName(pad, 6);
    w.player->Respawn = gamepadButtonName(pad, 19);
    w.keys->setAxis(pad, 6, 1.0f);
    w.steps(2);
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(w.line->text, "Stuck? Press Y to respawn");
    // Respawning takes the hint away.
    w.player->RespawnTheCar();
    w.steps(1);
    EXPECT_FALSE(w.shown());
}

TEST(RespawnHint, ATouchDriverIsToldToTapTheRespawnButtonUntilAKeyIsUsed) {
    HintWorld w(0.6f);
    w.player->Btn_AccelerationActivate();  // the touch throttle held
    w.seconds(4.5);
    ASSERT_TRUE(w.shown());
    EXPECT_EQ(w.line->text, "Stuck? Tap RESPAWN");
    w.player->Btn_AccelerationDeactivate();
    w.keys->press(KeyCode::UpArrow);
    w.steps(2);
    EXPECT_EQ(w.line->text, "Stuck? Press H to respawn");
}

TEST(RespawnHint, NoHintForAnIdleCarOrOneThatDrivesAway) {
    HintWorld idle(0.6f);
    idle.seconds(5.0);
    EXPECT_FALSE(idle.shown()) << "standing without trying is not being stuck";

    HintWorld free(6.0f);  // room to drive: reversing away from the wall
    free.keys->press(KeyCode::DownArrow);
    free.seconds(5.0);
    EXPECT_FALSE(free.shown());
}
