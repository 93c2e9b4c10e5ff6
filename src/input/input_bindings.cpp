// The binding keys, the built-in defaults and the writers of the defaults.

#include "input/input_bindings.h"

#include "persistence/keys.h"

#include <cstddef>

#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace {

// Indexed by the value of BindingAction, so the order must follow the enum. The names also go into
// the preference keys: after a rename, values stored under the old key would no longer be found.
constexpr std::string_view kActionNames[kBindingActionCount] = {
    "Left", "Right", "Acceleration", "Break", "Other", "Respawn", "Validate", "Back", "Pause"};

// The order also decides which key writeBindings meets first and so names in its error.
constexpr BindingDevice kWriteDevices[] = {BindingDevice::Pad, BindingDevice::Desktop};

// Flattens the three coordinates into one index, with players counted from 1. With nine actions,
// player 2, device value 1 and Validate (6) give ((2 - 1) * 2 + 1) * 9 + 6 = 33.
size_t slot(int player, BindingDevice device, BindingAction action) {
    PR_ASSERT(player >= 1 && player <= kBindingPlayers);
    PR_ASSERT(int(action) >= 0 && int(action) < kBindingActionCount);
    return size_t(((player - 1) * 2 + int(device)) * kBindingActionCount + int(action));
}

// Which actions each default source fills; every other action is written empty.
bool readFromAsset(BindingDevice device, BindingAction a) {
    if (a == BindingAction::Other) return false;
    if (device == BindingDevice::Pad) return true;
    // Leaves the Desktop side Left, Right, Acceleration, Break and Respawn.
    return a != BindingAction::Validate && a != BindingAction::Back && a != BindingAction::Pause;
}

}  // namespace

std::string_view bindingActionName(BindingAction action) {
    int i = int(action);
    // An out-of-range action yields an empty name here, whereas slot() asserts.
    return i >= 0 && i < kBindingActionCount ? kActionNames[i] : std::string_view();
}

std::string_view bindingDeviceName(BindingDevice device) {
    return device == BindingDevice::Pad ? "Pad" : "Desktop";
}

// Reading, writing and the change counting in KeptPadButtons all build their keys here, which
// keeps them in agreement.
std::string bindingKey(int player, BindingDevice device, BindingAction action) {
    return keys::binding(player, bindingDeviceName(device), bindingActionName(action));
}

std::string& BindingSet::at(int player, BindingDevice device, BindingAction action) {
    return values[slot(player, device, action)];
}

const std::string& BindingSet::at(int player, BindingDevice device, BindingAction action) const {
    return values[slot(player, device, action)];
}

// A pad's Left and Right name the same axis, so the name alone does not tell the direction.
BindingSet builtInBindings() {
    // Rows in action-index order; columns player 1 Pad, player 1 Desktop, player 2 Pad, player 2 Desktop.
    static constexpr const char* kTable[kBindingActionCount][4] = {
        {"Joystick1Axis1", "LeftArrow", "Joystick2Axis1", "S"},   // Left
        {"Joystick1Axis1", "RightArrow", "Joystick2Axis1", "F"},  // Right
        {"Joystick1Axis6", "UpArrow", "Joystick2Axis6", "E"},     // Acceleration
        {"Joystick1Axis5", "DownArrow", "Joystick2Axis5", "D"},   // Break
        {"", "", "", ""},                                         // Other
        {"Joystick1Button19", "H", "Joystick2Button19", "C"},     // Respawn
        {"Joystick1Button16", "", "Joystick2Button16", ""},       // Validate
        {"Joystick1Button17", "", "Joystick2Button17", ""},       // Back
        {"Joystick1Button9", "", "Joystick2Button9", ""},         // Pause
    };
    BindingSet s;
    for (int a = 0; a < kBindingActionCount; ++a)
        for (int p = 1; p <= kBindingPlayers; ++p) {
            // Player 1 uses columns 0 and 1, player 2 columns 2 and 3. The columns are picked
            // explicitly, so the table does not depend on the order slot() uses.
            s.at(p, BindingDevice::Pad, BindingAction(a)) = kTable[a][(p - 1) * 2];
            s.at(p, BindingDevice::Desktop, BindingAction(a)) = kTable[a][(p - 1) * 2 + 1];
        }
    return s;
}

// Merges value by value: a short list loses only its missing tail to the built-in table, not the
// whole player.
BindingSet bindingsFromAsset(const DefaultInputsValues& asset, pr::Log& log) {
    const BindingSet builtIn = builtInBindings();
    BindingSet s;
    for (int p = 1; p <= kBindingPlayers; ++p) {
        // Null when the asset has no entry for this player. Every value read then counts as
        // missing, 8 for the pad and 5 for Desktop.
        const DefaultInputsValues::PlayerInputs* entry =
            size_t(p - 1) < asset.ListOfInputs.size() ? &asset.ListOfInputs[size_t(p - 1)] : nullptr;
        for (BindingDevice device : kWriteDevices) {
            const std::vector<std::string>* list = nullptr;
            if (entry) list = device == BindingDevice::Pad ? &entry->Gamepad : &entry->Desktop;
            int missing = 0;
            for (int a = 0; a < kBindingActionCount; ++a) {
                auto action = BindingAction(a);
                // Skipped before the count, so an action that is not read is never reported as
                // missing, and text the asset has at that index is ignored.
                if (!readFromAsset(device, action)) continue;  // stays empty
                // Presence is judged by position, not content: an empty string in the list is kept
                // as an unbound action. A Gamepad list of 7 values takes Back (7) and Pause (8)
                // from the built-in table, so missing ends at 2.
                if (list && size_t(a) < list->size()) {
                    s.at(p, device, action) = (*list)[size_t(a)];
                } else {
                    s.at(p, device, action) = builtIn.at(p, device, action);
                    ++missing;
                }
            }
            if (missing > 0)
                log.write("ZNK Creator : DefaultInputsValues lacks " + std::to_string(missing) + " " +
                          (device == BindingDevice::Pad ? "Gamepad" : "Desktop") + " value(s) of player " +
                          std::to_string(p) + "; the built-in defaults are used for them");
        }
    }
    return s;
}

std::string readBinding(const pr::Prefs& prefs, int player, BindingDevice device, BindingAction action) {
    return prefs.getString(bindingKey(player, device, action));
}

// Returns what the store gives, without putting built-in values in place of empty ones; padButtons
// does that for itself.
BindingSet readBindings(const pr::Prefs& prefs) {
    BindingSet s;
    for (int p = 1; p <= kBindingPlayers; ++p)
        for (BindingDevice device : kWriteDevices)
            for (int a = 0; a < kBindingActionCount; ++a)
                s.at(p, device, BindingAction(a)) = readBinding(prefs, p, device, BindingAction(a));
    return s;
}

// Goes on after a refused key, so the remaining bindings are still tried. Empty bindings are
// written too, replacing what an earlier set left under those keys.
bool writeBindings(pr::Prefs& prefs, const BindingSet& bindings, pr::Log& log) {
    // One line for the lot: a store that refuses one binding (read-only, say) refuses them all.
    int failed = 0;
    std::string first;
    for (int p = 1; p <= kBindingPlayers; ++p) {
        for (BindingDevice device : kWriteDevices) {
            for (int a = 0; a < kBindingActionCount; ++a) {
                const std::string key = bindingKey(p, device, BindingAction(a));
                if (prefs.setString(key, bindings.at(p, device, BindingAction(a)))) continue;
                // The post-increment makes the test true for the first failure only, while still
                // counting each one.
                if (failed++ == 0) first = key;
            }
        }
    }
    if (failed == 1) log.error("preferences: could not store the control binding " + first);
    if (failed > 1)
        log.error("preferences: could not store " + std::to_string(failed) + " control bindings (the first " +
                  first + ")");
    return failed == 0;
}

BindingSet InputsData(pr::Prefs& prefs, const DefaultInputsValues& asset, pr::Log& log) {
    BindingSet s = bindingsFromAsset(asset, log);
    // The result is not used: a refusal has been logged, and the caller still gets the full set to
    // play with even if nothing was stored.
    writeBindings(prefs, s, log);
    return s;
}

BindingSet InputsNoData(pr::Prefs& prefs, pr::Log& log) {
    BindingSet s = builtInBindings();
    writeBindings(prefs, s, log);
    return s;
}

BindingSet DefaultInputsParameters(pr::Prefs& prefs, const DefaultInputsValues* asset, pr::Log& log) {
    return asset ? InputsData(prefs, *asset, log) : InputsNoData(prefs, log);
}

std::optional<BindingSet> initialiseBindingsIfAbsent(pr::Prefs& prefs, const DefaultInputsValues* asset,
                                                     pr::Log& log) {
    // An existing marker leaves the stored bindings alone, so controls the player has changed
    // survive the next start. The empty result tells the caller that nothing was written.
    if (prefs.hasKey(kBindingsMarkerKey)) return std::nullopt;
    return DefaultInputsParameters(prefs, asset, log);
}

namespace {

/// The pad buttons padActionDown asks about every frame, per player and action (empty: not a button),
/// read from the store again only after it has changed (Prefs::changeCount).
struct KeptPadButtons {
    // Null at first, so the first call of padButtons always reads the store. Later it is compared
    // by address, to notice a different store.
    const pr::Prefs* store = nullptr;
    uint64_t seen = 0;  // the sum of the keys' change counts when last read
    std::string names[kBindingPlayers][kBindingActionCount];
    std::vector<std::string> keys;  // the pad bindings' keys, made once

    // Counts the pad binding keys only, so a change to another preference causes no new read. One
    // sum is enough as long as the counts only grow.
    uint64_t changes(const pr::Prefs& prefs) const {
        uint64_t n = 0;
        for (const std::string& k : keys) n += prefs.changeCountOf(k);
        return n;
    }
};

const KeptPadButtons& padButtons(pr::Runtime& rt) {
    auto* kept = rt.service<KeptPadButtons>();
    if (!kept) {
        auto made = std::make_shared<KeptPadButtons>();
        for (int player = 1; player <= kBindingPlayers; ++player)
            for (int a = 0; a < kBindingActionCount; ++a)
                made->keys.push_back(bindingKey(player, BindingDevice::Pad, BindingAction(a)));
        // The raw pointer stays usable after the local shared_ptr goes, because the runtime holds
        // the service from the next line on.
        kept = made.get();
        rt.setService(made);
    }
    const pr::Prefs& prefs = pr::prefsOf(rt);
    if (kept->store != &prefs || kept->seen != kept->changes(prefs)) {
        static const BindingSet builtIn = builtInBindings();
        for (int player = 1; player <= kBindingPlayers; ++player)
            for (int a = 0; a < kBindingActionCount; ++a) {
                const auto action = BindingAction(a);
                std::string name = readBinding(prefs, player, BindingDevice::Pad, action);
                // The fallback must come before the axis filter below. The other way round, an
                // action bound to an axis would be cleared and then wrongly given its built-in
                // button.
                if (name.empty()) name = builtIn.at(player, BindingDevice::Pad, action);
                // An axis has no press to ask about: "Joystick1Axis6" is cleared,
                // "Joystick2Button17" is kept.
                if (name.find("Button") == std::string::npos) name.clear();
                kept->names[player - 1][a] = std::move(name);
            }
        kept->store = &prefs;
        kept->seen = kept->changes(prefs);
    }
    return *kept;
}

}  // namespace

// Either player's pad is enough, and the keyboard is not consulted. The action must be a real one,
// since its value indexes the names directly.
bool padActionDown(pr::Runtime& rt, BindingAction action) {
    const pr::Input& in = pr::inputOf(rt);
    const KeptPadButtons& kept = padButtons(rt);
    for (int player = 1; player <= kBindingPlayers; ++player) {
        const std::string& name = kept.names[player - 1][int(action)];
        // An empty name marks an action without a button, so the input is not asked about it.
        if (!name.empty() && in.getButtonDown(name)) return true;
    }
    return false;
}
