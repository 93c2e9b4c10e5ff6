#pragma once
// CarSelection (on the car page's "CarSelection" object): each local player picks the car of a grid slot,
// computer slots get random cars, locked cars show their price and can be bought with the wallet's coins.
//
// Every slot's car is shown as the real car template made inert (kinematic body, CarController and CarAI
// off, its engine, skid and impact sounds muted, its exhaust and nitro effects off), hung by its
// pivotCarSelection transform on the slot's display pivot. A slot's choice is stored under
// "Player_" + slot + "_CarLastSelection" only while an owned car is on display (the lock indicator
// hidden), so leaving the page on a locked car keeps the last owned one. Each local player's large display
// has its own lock indicator, price text and buy control (LockImg / Price / buyBtn for player 1, the _P2
// set for player 2); a buy control acts for its own player. The start controls are interactable only
// while every local player shows an owned car, so no player can leave the page on a locked car and race
// another car without being told.
//
// Keys and pads, every frame while the page (parentMenu) is active: the first key that went down this
// frame steps a player when it is one of the players' Desktop or Pad Left / Right bindings (player 1 also
// has the arrow keys); a pad stick steps once per push past ±0.5 and must come back inside ±0.5 before
// the next step.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/obj_ref_main_menu.h"
#include "persistence/inventory.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// One grid slot of the car page.
struct _ListOfCars {
    int currentCarSelection = 0;             ///< index into the slot's car list
    pr::Ref<pr::GameObject> pivotToSpawnCar;  ///< the slot's display pivot (its car hangs below it)
};

/// The car page's selection and purchase (see the file comment).
class CarSelection : public pr::Component {
  public:
    std::vector<_ListOfCars> ListOfCars;                ///< one entry per grid slot
    std::shared_ptr<const InventoryCar> inventoryItemCar;  ///< entry s of inventoryItem: slot s's cars
    /// Turns a template name of the car lists into its template (null when there is none). Set by the
    /// scene's builder, which owns the templates.
    std::function<const pr::ObjectTemplate*(const std::string&)> findCarTemplate;
    pr::Ref<pr::GameObject> parentMenu;      ///< the page: keys and pads step only while it is active
    pr::Ref<pr::EventSystem> eventSystem;     ///< found on "EventSystem" before the first frame
    pr::Ref<objRef_MainMenu> objectsReference;  ///< found on "ObjectsReference" before the first frame
    std::vector<bool> l_gamepadActivateJoystick;  ///< per connected pad: a stick push has been used
    std::vector<std::string> l_gamepadNames;      ///< "name : index" per connected pad (informational)
    bool b_DisplayCarName = true;  ///< write the chosen car's name into the large grid's displays
    pr::Ref<pr::GameObject> LockImg;                    ///< shown while the car on display is locked
    pr::Ref<pr::GameObject> StartButton1, StartButton2;  ///< not interactable while a locked car shows
    pr::Ref<pr::GameObject> buyBtn;                      ///< shown only for a locked car
    pr::Ref<pr::Text> Price;                             ///< the locked car's price, a whole number
    /// Player 2's own lock indicator, buy control and price (slot 1, with two players).
    pr::Ref<pr::GameObject> LockImg_P2, buyBtn_P2;
    pr::Ref<pr::Text> Price_P2;
    /// Says why a purchase was refused ("Not enough coins" and how many are missing); hidden on a step.
    pr::Ref<pr::Text> NotEnoughCoins;
    int PlayerNo = 0;  ///< the slot that last stepped (or bought); BuyCar acts for it
    // Carried for the scene author; not read.
    pr::Ref<pr::GameObject> refCam;
    bool SeeInspector = false;
    /// Runs after a slot's car has been shown (the page's names and handling bars follow it).
    std::function<void(int slot)> carShown;

    /// Sets up every slot when the page opens (the argument is not used).
    void initCarSelection(int NumberOfPlayer);
    /// Shows every slot whose pivot is empty, from its stored choice (coming back from the track page).
    void initCarSelectionFromTrackSelection();
    /// Steps a player's slot back / forward, wrapping round the list.
    void lastCar(int playerNumber);
    void NextCar(int playerNumber);
    /// Buys the locked car on display for PlayerNo when the balance allows it (the price is read from
    /// that player's price text).
    void BuyCar();
    /// PlayerNo ← player, then BuyCar: the buy control of each player's display.
    void BuyCarFor(int player);
    /// True while the slot's lock indicator shows (slots without one are never locked).
    bool lockedOnDisplay(int slot) const;
    /// True when every local player ("HowManyPlayers") shows an owned car: the start controls work.
    bool everyPlayerOnOwnedCar() const;
    /// Shows (and, when owned, stores) the slot's current car.
    void LoadNewCar(int playerNumber);
    /// Rebuilds the per-pad stick flags (all clear).
    void updateInputs();

    /// The car shown on a slot's pivot (below its hook), or null.
    pr::GameObject* carOnDisplay(int slot) const;
    /// The template name of a slot's car at `index`, or "" when there is none.
    std::string carName(int slot, int index) const;
    /// Number of cars in a slot's list.
    int carCount(int slot) const;
    /// The price of the car of this index (the wallet's CarPrices; 0 without a wallet).
    int priceOf(int carIndex) const;
    /// True when the car of this index is owned ("cords").
    bool isOwned(int carIndex);

    void onStart() override;
    void onFrame() override;

  private:
    /// One player's lock indicator, buy control and price text.
    struct LockParts {
        pr::GameObject* lock = nullptr;
        pr::GameObject* buy = nullptr;
        pr::Text* price = nullptr;
    };
    LockParts lockParts(int slot) const;
    int localPlayers() const;
    void step(int slot, int direction);
    void showLock(int slot, bool locked, int price);
    void refreshStartControls();
    void followLock(int slot, bool locked);
    int storedChoice(int slot);
    void padStepping();
    void keyStepping();
    void dpadStepping();
};
