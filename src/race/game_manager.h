#pragma once
// Game_Manager: the race manager of an offline race scene. It builds the grid before the first frame
// (removes the cars the scene author left, creates one car per grid slot from the stored choices, places
// them on their markers, picks their drivers, fills list_Cars and sets up one or two views), starts the
// race when the countdown ends and hands over from the finish page to the results page.
//
// Sections of game_manager.cpp: creation and first frame; normal set-up (I_InitGame); car list;
// split screen; race start and finish sequences; pause.

#include <functional>
#include <memory>
#include <string>

#include "input/default_inputs_values.h"
#include "persistence/inventory.h"
#include "platform/core/core.h"
#include "vehicle/race_info.h"

class Cam_Follow;
class CarController;
class Countdown;
class LapCounter;
class LeaderboardSystem;
class Menu_Manager;
namespace pr {
class EventSystem;
class StandaloneInputModule;
}  // namespace pr

/// The race manager, on the scene object "Game_Manager". One per runtime: a second one destroys its own
/// object on creation. Fields inherited from RaceInfo: b_UseCountdown, list_Cars and cam_P2 (player 2's
/// camera object; its Cam_Follow is read from it).
class Game_Manager : public RaceInfo {
  public:
    // ---- Links to the race scene ----
    pr::Ref<Countdown> countdown;    ///< when empty, the Countdown on this object (taken on creation)
    pr::Ref<LapCounter> lapcounter;  ///< when empty, the LapCounter of "StartLine_lapCounter"
    pr::Ref<Cam_Follow> cam_P1;      ///< player 1's race camera
    pr::Ref<pr::GameObject> obj_LineSplitScreen_Part_01;  ///< the divider of a vertical split screen
    pr::Ref<pr::GameObject> obj_LineSplitScreen_Part_02;
    std::shared_ptr<const InventoryGlobalPrefs> inventoryItemList;  ///< global switches (first entry)
    std::shared_ptr<const InventoryCar> inventoryItemCar;           ///< car templates per grid slot
    /// Finds an object template by name (the cars of inventoryItemCar, the test-mode overlay); set by the
    /// scene builder. Null or a null result: that template is missing (logged, the car is skipped).
    std::function<const pr::ObjectTemplate*(const std::string&)> templateByName;
    pr::Ref<Menu_Manager> canvas_MainMenu;  ///< the race scene's pages
    pr::Ref<pr::EventSystem> eventSystem;
    pr::Ref<pr::StandaloneInputModule> inputModule;
    pr::Ref<pr::GameObject> buttonRestartGame_FirstSelectedObject;
    pr::Ref<pr::GameObject> buttonNextPage_FirstSelectedObjectChampionship;
    pr::Ref<pr::GameObject> buttonValidateLetter_FirstSelectedObject;
    pr::Ref<pr::GameObject> Player1Position, Player1PositionPart2, Player2Position, Player2PositionPart2;
    pr::Ref<pr::GameObject> Player1LapCounter, Player2LapCounter;  ///< objects with a Text
    pr::Ref<LeaderboardSystem> leaderboard;
    pr::Ref<pr::GameObject> canvasMobileInputs;  ///< the touch controls; hidden when the race ends
    std::shared_ptr<const DefaultInputsValues> defaultInputsValues;

    // ---- Settings ----
    bool splitScreenVertical = true;  ///< two players side by side (true) or one above the other
    float TimeBetweenCongratulationAndResultBoard = 2.0f;
    bool b_TuningZone = false;  ///< free driving with the scene's own cars, no countdown for car 1
    int howManyCarsInRace = 4;
    bool SeeInspector = false;
    // Grid layout for a scene-authoring tool; no race logic reads them (grid positions come from markers).
    int numberOfLine = 2;
    float distanceXbetweenTwoCars = 0.7f;
    float distanceZbetweenTwoCars = 0.5f;
    float distanceZbetweenTwoCarsInSameLine = 0.5f;
    float offsetRoadAi = 0.4f;
    float randomRangeOffsetRoadAI = 0.1f;

    // ---- Run-time state ----
    bool b_initDone = false;  ///< the car list is complete
    bool b_Pause = false;
    /// Set by RaceIsFinished (the headless race and the tests read it).
    bool b_RaceIsOver = false;

    /// The live race manager of this runtime, or null.
    static Game_Manager* instance(pr::Runtime& rt);

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

    /// Runs the normal set-up (I_InitGame) to its end.
    void InitGame();
    /// Fills list_Cars from the cars in the scene, hands it to the AI triggers, sets b_initDone.
    void CreateCarList();
    /// Player 2's view in a two-player race.
    void InitSplitScreenPart1();
    /// Player 1's view in a two-player race.
    void InitSplitScreenPart2();
    /// Releases the cars and starts the race clock (called by the countdown on its last text).
    void RaceStart();
    /// Ends the race: the finish page, then the mode's results page (called by the lap counter).
    void RaceIsFinished();
    /// Toggles the pause; a paused race manager holds the finish page.
    void Pause() { b_Pause = !b_Pause; }
    /// Writes the default bindings (player 1's marker key is absent).
    void DefaultInputsParameters();

    /// The finish sequences (started by RaceIsFinished).
    pr::Routine I_ArcadeFinish();
    pr::Routine I_TimeTrialFinish();

  private:
    void I_InitGame();
    bool testMode() const;
    pr::GameObject* createCar(const std::string& templateName, const pr::GameObject* marker);
    void views();
    void showPage(int page);
    void select(pr::GameObject* button);
    pr::Routine holdFinishPage();
    CarController* slotCar(int index) const;
    static bool aiOff(CarController* car);
};
