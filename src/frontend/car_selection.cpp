// CarSelection: page set-up, showing a slot's car, stepping, buying, keys and pads.
#include "frontend/car_selection.h"

#include <cmath>

#include "audio/manage_audio.h"

#include <charconv>

#include "ai/car_ai.h"
#include "input/input_bindings.h"
#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "persistence/player_prefs_x.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_model_parts.h"

namespace {

/// Computer slots draw their cars from a stream of their own, so the page's draws never shift what
/// other parts of the game get from the runtime's random source.
pr::Random& carDraws(pr::Runtime& rt) { return rt.random("carSelection"); }

// Does nothing for an unset object or one without a button, so callers needn't check which
// controls a page has.
void setInteractable(const pr::Ref<pr::GameObject>& o, bool on) {
    if (!o) return;
    if (auto* s = o->getComponent<pr::Button>()) s->interactable = on;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Lists, ownership

int CarSelection::carCount(int slot) const {
    // Zero for an unset list or a slot outside it. The range checks in carName(), storedChoice()
    // and step() lean on this and so need no test of their own.
    if (!inventoryItemCar || slot < 0 || slot >= int(inventoryItemCar->inventoryItem.size())) return 0;
    return int(inventoryItemCar->inventoryItem[size_t(slot)].Cars.size());
}

std::string CarSelection::carName(int slot, int index) const {
    // The empty name is the signal LoadNewCar() reads as "no car here".
    if (index < 0 || index >= carCount(slot)) return "";
    return inventoryItemCar->inventoryItem[size_t(slot)].Cars[size_t(index)];
}

bool CarSelection::isOwned(int carIndex) {
    pr::Runtime& rt = runtime();
    // Read from the prefs at each call, so a purchase shows at once without a cached copy to
    // refresh.
    const std::vector<pr::Vec3> cords = PlayerPrefsX::GetVector3Array(pr::prefsOf(rt), rt.log(), keys::cords);
    if (carIndex >= 0 && carIndex < int(cords.size())) return Justasec::IsOwned(cords[size_t(carIndex)]);
    return carIndex == 0;  // no record yet: only the first car is owned
}

// Finds the car in either layout LoadNewCar() leaves behind: below a hook when the car has one, or
// directly below the pivot. Null when the slot is missing, has no pivot or stands empty.
pr::GameObject* CarSelection::carOnDisplay(int slot) const {
    if (slot < 0 || slot >= int(ListOfCars.size()) || !ListOfCars[size_t(slot)].pivotToSpawnCar) return nullptr;
    const pr::Transform& pivot = ListOfCars[size_t(slot)].pivotToSpawnCar->transform();
    if (pivot.childCount() == 0) return nullptr;
    // Below the pivot hangs the car's hook, and the car below that.
    pr::GameObject& first = pivot.child(0)->gameObject();
    if (first.getComponent<pivotCarSelection>() && first.transform().childCount() > 0)
        return &first.transform().child(0)->gameObject();
    return &first;
}

int CarSelection::priceOf(int carIndex) const {
    const Justasec* wallet = Justasec::Instance(runtime());
    if (!wallet || carIndex < 0 || carIndex >= int(wallet->CarPrices.size())) return 0;
    // Cut to a whole number, as BuyCar() does when it compares; the price shown and the price
    // looked up therefore agree.
    return int(wallet->CarPrices[size_t(carIndex)]);
}

// Returns the saved index if the slot still has such a car. Otherwise it saves and returns 0: a
// stored 7 with five cars left in the list becomes 0, also for later readers of the key.
int CarSelection::storedChoice(int slot) {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    const std::string key = keys::Player_CarLastSelection(slot);
    if (prefs.hasKey(key)) {
        const int v = prefs.getInt(key);
        if (v >= 0 && v < carCount(slot)) return v;
    }
    prefs.setInt(key, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Page set-up

void CarSelection::initCarSelection(int /*NumberOfPlayer*/) {
    if (ListOfCars.empty()) return;
    // The number of players comes from the prefs; the argument is ignored.
    const int players = pr::prefsOf(runtime()).getInt(keys::HowManyPlayers);
    // The page opens on the stored choices, which are owned cars: whatever a previous visit left on the
    // lock and the start controls belonged to a car no longer on display.
    ListOfCars[0].currentCarSelection = storedChoice(0);
    // Must come before LoadNewCar(), which saves a slot's choice only while its lock is hidden.
    showLock(0, false, 0);
    showLock(1, false, 0);
    LoadNewCar(0);
    std::vector<int> draws(ListOfCars.size());
    // One draw per slot, including slots that will use a stored choice, so the number of draws
    // doesn't depend on how many people play.
    for (size_t s = 0; s < ListOfCars.size(); ++s) draws[s] = carDraws(runtime()).range(0, carCount(int(s)));
    if (ListOfCars.size() == 1) return;
    for (size_t s = 1; s < ListOfCars.size(); ++s) {
        // With two players the second slot belongs to a person and opens on the stored choice; the
        // remaining slots show drawn cars. LoadNewCar() saves those too, which lets the return
        // from the track page restore them.
        ListOfCars[s].currentCarSelection = (s == 1 && players == 2) ? storedChoice(1) : draws[s];
        LoadNewCar(int(s));
    }
}

// Refills the display on the way back from the track page, from the saved choices and without new
// draws.
void CarSelection::initCarSelectionFromTrackSelection() {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    for (size_t s = 0; s < ListOfCars.size(); ++s) {
        const pr::Ref<pr::GameObject>& pivot = ListOfCars[s].pivotToSpawnCar;
        // A pivot that still carries a car is left alone, so a car on show isn't rebuilt.
        if (!pivot || pivot->transform().childCount() > 0) continue;
        ListOfCars[s].currentCarSelection = prefs.getInt(keys::Player_CarLastSelection(int(s)));
        LoadNewCar(int(s));
    }
}

// ---------------------------------------------------------------------------------------------------
// Showing a slot

void CarSelection::LoadNewCar(int s) {
    if (s < 0 || s >= int(ListOfCars.size())) return;
    pr::Runtime& rt = runtime();
    _ListOfCars& slot = ListOfCars[size_t(s)];
    // A locked car can be looked at but isn't saved, so the stored choice stays on the last
    // unlocked car. This reads the lock as it is now, so callers must update the lock first.
    if (!lockedOnDisplay(s))
        pr::prefsOf(rt).setInt(keys::Player_CarLastSelection(s), slot.currentCarSelection);
    if (!slot.pivotToSpawnCar) return;
    pr::Transform& pivot = slot.pivotToSpawnCar->transform();
    // Destroying waits for the end of the frame: the old car leaves the pivot (and the picture) now.
    while (pivot.childCount() > 0) {
        pr::GameObject& old = pivot.child(0)->gameObject();
        old.setActive(false);
        // Leaving the pivot is also what ends the loop: destruction comes later, so without this
        // line childCount() would stay above zero.
        old.transform().setParent(nullptr, false);
        rt.destroy(old);
    }
    const std::string name = carName(s, slot.currentCarSelection);
    // An empty name or an unset lookup counts as a missing car. The slot then stays empty, the log
    // says which entry is missing, and carShown isn't called.
    const pr::ObjectTemplate* tmpl = name.empty() || !findCarTemplate ? nullptr : findCarTemplate(name);
    if (!tmpl) {
        rt.log().write("ZNK Creator : You need to add a car on slot " + std::to_string(slot.currentCarSelection) +
                       " for player " + std::to_string(s + 1) +
                       " in the car list (InventoryCar, data/inventory_car.json).");
        return;
    }
    pr::GameObject& car = rt.instantiate(*tmpl, pivot.position(), pivot.rotation(), &pivot);
    std::string carObjectName = car.name();
    // Removes the seven characters of "(Clone)", so the name label further down shows the plain
    // car name.
    if (const size_t at = carObjectName.find("(Clone)"); at != std::string::npos) carObjectName.erase(at, 7);
    car.setName(carObjectName);
    // Inert: no physics moves it, no driver or AI drives it, it makes no sound.
    if (auto* body = car.getComponent<pr::RigidBody>()) body->setKinematic(true);
    CarController* controller = car.getComponent<CarController>();
    if (controller) {
        // Sources may be unset, hence the test in the loop.
        for (pr::AudioSource* sound : {controller->audio_.get(), controller->objSkid_Sound.get(),
                                       controller->obj_CarImpact_Sound.get()})
            if (sound) sound->mute = true;
        controller->setEnabled(false);
    }
    if (auto* ai = car.getComponent<CarAI>()) ai->setEnabled(false);
    // A car standing on a turntable puffs no exhaust and burns no nitro.
    for (pr::ParticleEffect* effect : car.getComponentsInChildren<pr::ParticleEffect>(true)) effect->setEnabled(false);
    // Hang it by its pivotCarSelection: that point sits on the slot's pivot.
    if (controller && controller->pivotCarSelection) {
        // The order matters: the hook is hung on the pivot first, then the car below the hook, and
        // last the hook is moved to the pivot's origin, taking the car with it. Moving the hook
        // before the car hangs on it would leave the car behind.
        pr::Transform& hook = controller->pivotCarSelection->transform();
        hook.setParent(&pivot, true);
        car.transform().setParent(&hook, true);
        hook.setLocalPosition(pr::Vec3(0.0f));
        hook.setLocalEulerAngles(pivot.localEulerAngles());
    }
    // Name labels exist for the slots after the first, and only when the page asks for them.
    if (b_DisplayCarName && objectsReference && objectsReference->carSelection_J4Plus && s > 0) {
        // Labels are found by object name: slot index 2 looks for "J3" in the image's name and
        // writes to the text on its first child.
        const std::string tag = std::string("J").append(std::to_string(s + 1));
        for (pr::RawImage* image : objectsReference->carSelection_J4Plus->getComponentsInChildren<pr::RawImage>(true)) {
            if (image->gameObject().name().find(tag) == std::string::npos) continue;
            pr::Transform& t = image->transform();
            if (t.childCount() == 0) continue;
            if (auto* text = t.child(0)->gameObject().getComponent<pr::Text>()) text->text = carObjectName;
        }
    }
    // Reached only once a car stands in the slot, so the listener can rely on finding one.
    if (carShown) carShown(s);
}

// ---------------------------------------------------------------------------------------------------
// Stepping and buying

CarSelection::LockParts CarSelection::lockParts(int slot) const {
    // The two slots people can use have lock controls. Other slots get null parts and so never
    // count as locked.
    if (slot == 0) return {LockImg.get(), buyBtn.get(), Price.get()};
    if (slot == 1) return {LockImg_P2.get(), buyBtn_P2.get(), Price_P2.get()};
    return {};
}

int CarSelection::localPlayers() const {
    // Any stored value other than 2 is treated as one player.
    return pr::prefsOf(runtime()).getInt(keys::HowManyPlayers) == 2 ? 2 : 1;
}

bool CarSelection::lockedOnDisplay(int slot) const {
    // The lock picture's own active flag is the locked state; no second flag is kept. activeSelf()
    // ignores hidden parents, so the answer holds while the page is closed.
    const pr::GameObject* lock = lockParts(slot).lock;
    return lock && lock->activeSelf();
}

bool CarSelection::everyPlayerOnOwnedCar() const {
    // Computer slots aren't asked, so a car shown there can't block the start.
    for (int p = 0; p < localPlayers(); ++p)
        if (lockedOnDisplay(p)) return false;
    return true;
}

void CarSelection::showLock(int slot, bool locked, int price) {
    // The shortage message belonged to the car shown before, so a change of lock clears it.
    if (NotEnoughCoins) NotEnoughCoins->gameObject().setActive(false);
    const LockParts parts = lockParts(slot);
    if (!locked) followLock(slot, false);  // while the buy control can still hand the selection over
    if (parts.lock) parts.lock->setActive(locked);
    if (parts.buy) parts.buy->setActive(locked);
    // BuyCar() reads the price back from this text, so it must stay bare digits, without
    // separators or a currency sign.
    if (locked && parts.price) parts.price->text = std::to_string(price);
    refreshStartControls();
    // After the buy control has been switched on, so the selection lands on an active control.
    if (locked) followLock(slot, true);
}

void CarSelection::refreshStartControls() {
    // One locked player blocks the start for both, so this must run after the lock pictures have
    // changed.
    const bool go = everyPlayerOnOwnedCar();
    setInteractable(StartButton1, go);
    setInteractable(StartButton2, go);
}

void CarSelection::followLock(int slot, bool locked) {
    // A keyboard or pad player on the start control that just locked lands on the locked player's buy
    // control; from a buy control that goes away, on the next locked player's or the start control.
    pr::EventSystem* es = eventSystem ? eventSystem.get() : pr::eventSystemOf(runtime());
    // No event system means no selection to move; the lock itself still works.
    if (!es) return;
    pr::GameObject* selected = es->currentSelectedGameObject();
    const LockParts parts = lockParts(slot);
    // The selection moves only if it sat on the start control, so a player busy elsewhere on the
    // page isn't pulled away.
    if (locked && parts.buy && selected && selected == StartButton1.get()) {
        es->setSelectedGameObject(parts.buy);
    } else if (!locked && selected && selected == parts.buy) {
        // The start control is the fallback; a different player who is still locked takes
        // precedence, because the start stays blocked until that car is settled.
        pr::GameObject* to = StartButton1.get();
        for (int p = 0; p < localPlayers(); ++p)
            if (p != slot && lockedOnDisplay(p) && lockParts(p).buy) to = lockParts(p).buy;
        if (to) es->setSelectedGameObject(to);
    }
}

void CarSelection::step(int p, int direction) {
    if (p < 0 || p >= int(ListOfCars.size())) return;
    // Remembered for BuyCar(), which buys for the player who stepped last unless BuyCarFor() names
    // another.
    PlayerNo = p;
    const int n = carCount(p);
    if (n == 0) return;
    const int c = ListOfCars[size_t(p)].currentCarSelection;
    // Wraps at both ends: with five cars, back from 0 gives 4 and on from 4 gives 0. An index
    // beyond the list also lands on a valid car.
    const int target = direction < 0 ? (c <= 0 ? n - 1 : c - 1) : (c >= n - 1 ? 0 : c + 1);
    // The lock goes first because LoadNewCar() looks at it to decide whether to save the choice;
    // the other way round, a locked car could be stored as chosen.
    showLock(p, !isOwned(target), priceOf(target));
    ListOfCars[size_t(p)].currentCarSelection = target;
    LoadNewCar(p);
}

void CarSelection::lastCar(int playerNumber) { step(playerNumber, -1); }

void CarSelection::NextCar(int playerNumber) { step(playerNumber, +1); }

void CarSelection::BuyCarFor(int player) {
    PlayerNo = player;
    BuyCar();
}

void CarSelection::BuyCar() {
    pr::Runtime& rt = runtime();
    Justasec* wallet = Justasec::Instance(rt);
    // Null for a slot without lock controls, which ends the purchase here.
    const pr::Text* priceText = lockParts(PlayerNo).price;
    if (!priceText || !wallet) return;
    const std::string& text = priceText->text;
    int price = 0;
    // The whole text must be a number: "1500" passes, while "1,500" stops at the comma and is
    // refused, as is an empty text. from_chars reports errors by value, so nothing is thrown.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
    if (error != std::errc() || end != text.data() + text.size()) {
        rt.log().write("ZNK Creator : the price text \"" + text + "\" is not a whole number");
        return;
    }
    const float balance = wallet->getd();
    // A balance equal to the price is enough.
    if (balance < float(price)) {
        rt.log().write("Not enough price");
        ManageAudio::PlayInterfaceSound(rt, InterfaceSound::Refusal);
        if (NotEnoughCoins) {
            // Rounded up so that the named sum is sufficient: a price of 1500 and a balance of
            // 1200.25 leave 299.75, shown as 300.
            const long missing = std::lround(std::ceil(float(price) - balance));
            NotEnoughCoins->text = "Not enough coins\n" + std::to_string(missing) + " more needed";
            NotEnoughCoins->gameObject().setActive(true);
        }
        return;
    }
    pr::Prefs& prefs = pr::prefsOf(rt);
    std::vector<pr::Vec3> cords = PlayerPrefsX::GetVector3Array(prefs, rt.log(), keys::cords);
    // The label holds a price, not an index, so the car is looked up as the first entry whose
    // whole-number price matches.
    for (size_t i = 0; i < wallet->CarPrices.size(); ++i) {
        if (int(wallet->CarPrices[i]) != price) continue;
        if (i >= cords.size()) break;  // the wallet keeps one entry per price; nothing to mark
        // Ownership is recorded before the coins are taken, and leaving the loop without a match
        // or a record costs nothing.
        cords[i] = Justasec::Bought(cords[i]);
        PlayerPrefsX::SetVector3Array(prefs, keys::cords, cords);
        // The buyer's display unlocks, and so does the other player's when it shows the same car.
        for (int p = 0; p < localPlayers() && p < int(ListOfCars.size()); ++p) {
            if (p != PlayerNo && !(lockedOnDisplay(p) && ListOfCars[size_t(p)].currentCarSelection == int(i)))
                continue;
            showLock(p, false, 0);
            // LoadNewCar() held this choice back while the car was locked, so it is saved now.
            prefs.setInt(keys::Player_CarLastSelection(p), ListOfCars[size_t(p)].currentCarSelection);
        }
        // Uses the balance read at the top: 2000 less a price of 1500 leaves 500.
        wallet->Setj(balance - float(price));
        if (NotEnoughCoins) NotEnoughCoins->gameObject().setActive(false);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Keys and pads

void CarSelection::updateInputs() {
    const auto& pads = pr::inputOf(runtime()).gamepads();
    // One latch per pad, released: a pad may step again once its stick is pushed.
    l_gamepadActivateJoystick.assign(pads.size(), false);
}

void CarSelection::onStart() {
    pr::Runtime& rt = runtime();
    // The named objects are looked up once at the start. Without "ObjectsReference" the page still
    // works but writes no name labels.
    if (pr::GameObject* o = rt.find("EventSystem")) eventSystem = o->getComponent<pr::EventSystem>();
    if (!eventSystem)
        rt.log().write("ZNK Creator : You need an EventSystem in the scene: add an object named \"EventSystem\" "
                       "with an event system component.");
    if (pr::GameObject* o = rt.find("ObjectsReference")) objectsReference = o->getComponent<objRef_MainMenu>();
    updateInputs();
}

void CarSelection::onFrame() {
    // The page's object keeps running while another page is shown; this stops it from changing
    // cars unseen.
    if (!parentMenu || !parentMenu->activeInHierarchy()) return;
    padStepping();
    keyStepping();
}

void CarSelection::padStepping() {
    pr::Runtime& rt = runtime();
    pr::Input& in = pr::inputOf(rt);
    const pr::Prefs& prefs = pr::prefsOf(rt);
    const auto& pads = in.gamepads();
    // Pads can come and go while the page is open. resize() keeps the latches of those that
    // remain, so a held stick doesn't step again.
    if (l_gamepadActivateJoystick.size() != pads.size()) l_gamepadActivateJoystick.resize(pads.size(), false);
    const std::string left1 = prefs.getString(bindingKey(1, BindingDevice::Pad, BindingAction::Left));
    const std::string left2 = prefs.getString(bindingKey(2, BindingDevice::Pad, BindingAction::Left));
    // Pad 1 steps the first slot and pad 2 the second; further pads are ignored here.
    for (size_t i = 0; i < pads.size() && i < 2; ++i) {
        const int g = int(i) + 1;
        const std::string right = prefs.getString(bindingKey(g, BindingDevice::Pad, BindingAction::Right));
        const std::string left = prefs.getString(bindingKey(g, BindingDevice::Pad, BindingAction::Left));
        for (int a = 1; a <= pr::kGamepadAxes; ++a) {
            const std::string name = pr::gamepadAxisName(g, a);
            const float v = in.getAxisRaw(name);
            // The latch makes one push one step: 0.7 steps, holding at 0.9 does nothing more, and
            // falling to 0.2 frees it. A right binding answers to the positive half of its axis, a
            // left one to the negative half.
            if (v > 0.5f && !l_gamepadActivateJoystick[i] && right == name) {
                l_gamepadActivateJoystick[i] = true;
                NextCar(g - 1);
            } else if (v < -0.5f && !l_gamepadActivateJoystick[i] && left == name) {
                l_gamepadActivateJoystick[i] = true;
                lastCar(g - 1);
            }
            // Released only by an axis bound to left. Another axis resting at zero would otherwise
            // free the latch in the same pass and a held stick would step each frame.
            if (v > -0.5f && v < 0.5f && l_gamepadActivateJoystick[i] && (name == left1 || name == left2))
                l_gamepadActivateJoystick[i] = false;
        }
    }
}

void CarSelection::dpadStepping() {
    // Each pad's d-pad steps its own player, as it steps the track on the track page. The key step
    // below never sees a pad's own button (the any-pad code of the same button comes first).
    pr::Runtime& rt = runtime();
    const pr::Input& in = pr::inputOf(rt);
    const int players = pr::prefsOf(rt).getInt(keys::HowManyPlayers) == 2 ? 2 : 1;
    // Pad number and player number are the same here; slots count from 0, hence the p - 1.
    for (int p = 1; p <= players; ++p) {
        if (in.getKeyDown(pr::joystickButton(p, 6))) lastCar(p - 1);
        if (in.getKeyDown(pr::joystickButton(p, 7))) NextCar(p - 1);
    }
}

void CarSelection::keyStepping() {
    pr::Runtime& rt = runtime();
    pr::Input& in = pr::inputOf(rt);
    // Spares the prefs lookups and the walk through the key codes on frames without a new key.
    if (!in.anyKeyDown()) return;
    // Runs before the key search because that search stops at one key and could miss a second
    // player's press in the same frame.
    dpadStepping();
    const pr::Prefs& prefs = pr::prefsOf(rt);
    l_gamepadNames.clear();
    for (const pr::GamepadInfo& pad : in.gamepads())
        l_gamepadNames.push_back(pad.name + " : " + std::to_string(pad.number));
    std::string name;
    // The first pressed code in the list's order is taken, so two keys going down in one frame
    // count as one.
    for (pr::KeyCode code : pr::allKeyCodes())
        if (code != pr::KeyCode::None && in.getKeyDown(code)) {
            name = std::string(pr::keyCodeName(code));
            break;
        }
    if (name.empty()) return;
    auto bound = [&](int player, BindingDevice device, BindingAction action) {
        return prefs.getString(bindingKey(player, device, action));
    };
    // The arrow keys count whatever the bindings say; below they belong to player 1.
    bool counts = name == "LeftArrow" || name == "RightArrow";
    // A key bound to player 2 passes this filter even in a one-player game; the loop at the end
    // then simply finds no player for it.
    for (int p = 1; p <= 2 && !counts; ++p)
        for (BindingDevice d : {BindingDevice::Desktop, BindingDevice::Pad})
            for (BindingAction a : {BindingAction::Left, BindingAction::Right})
                if (bound(p, d, a) == name) counts = true;
    if (!counts) return;
    const int players = prefs.getInt(keys::HowManyPlayers) == 2 ? 2 : 1;
    // Each player is checked separately, so a key bound for both steps both. Within a player the
    // chain allows one step per press, with the desktop bindings tried before the pad's.
    for (int p = 1; p <= players; ++p) {
        const std::string desktopLeft = bound(p, BindingDevice::Desktop, BindingAction::Left);
        const std::string desktopRight = bound(p, BindingDevice::Desktop, BindingAction::Right);
        if (name == desktopLeft || (p == 1 && name == "LeftArrow"))
            lastCar(p - 1);
        else if (name == desktopRight || (p == 1 && name == "RightArrow"))
            NextCar(p - 1);
        else if (name == bound(p, BindingDevice::Pad, BindingAction::Left))
            lastCar(p - 1);
        else if (name == bound(p, BindingDevice::Pad, BindingAction::Right))
            NextCar(p - 1);
    }
}
