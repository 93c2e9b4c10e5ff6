#pragma once
// The stored control bindings of the two local players: the 36 binding keys, the form of their values,
// the built-in defaults, and when and in which order the defaults are written. The race manager and the
// remapping screen both use these functions; the screen copies the returned values into its own lists.
//
// A binding key is "PP_" + player + "_" + device kind + "_" + action, e.g. "PP_1_Desktop_Left". Values
// are strings: a key-code name for "Desktop" (pr::keyCodeName), "Joystick<p>Axis<a>" or
// "Joystick<p>Button<b>" for "Pad"; the empty string means the action is not bound.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "input/default_inputs_values.h"

namespace pr {
class Log;
class Runtime;
class Prefs;
}  // namespace pr

/// The nine actions; the value is the action index used by every list of bindings.
enum class BindingAction : int { Left, Right, Acceleration, Break, Other, Respawn, Validate, Back, Pause };
inline constexpr int kBindingActionCount = 9;

/// The two device kinds of a player.
enum class BindingDevice : int { Pad, Desktop };

/// Players with stored bindings.
inline constexpr int kBindingPlayers = 2;
/// Number of binding keys (2 players × 2 device kinds × 9 actions).
inline constexpr int kBindingKeyCount = kBindingPlayers * 2 * kBindingActionCount;
/// Its presence in the store marks the bindings as initialised.
inline constexpr std::string_view kBindingsMarkerKey = "PP_1_Desktop_Left";

/// "Left", "Right", "Acceleration", "Break", "Other", "Respawn", "Validate", "Back", "Pause".
std::string_view bindingActionName(BindingAction action);
/// "Pad" or "Desktop".
std::string_view bindingDeviceName(BindingDevice device);
/// The binding key of a player (any number: a car numbered 3 reads "PP_3_..."), device kind and action.
/// The typed form of keys::binding, the one place binding keys are spelled.
std::string bindingKey(int player, BindingDevice device, BindingAction action);

/// The 36 binding values of players 1 and 2.
struct BindingSet {
    std::array<std::string, kBindingKeyCount> values;

    /// The value of player 1 or 2.
    std::string& at(int player, BindingDevice device, BindingAction action);
    const std::string& at(int player, BindingDevice device, BindingAction action) const;
    bool operator==(const BindingSet&) const = default;
};

/// The built-in default table (used when no asset is assigned).
BindingSet builtInBindings();
/// What InputsData writes for an asset: the Pad values of every action but Other and the Desktop values
/// of Left, Right, Acceleration, Break and Respawn from the asset; Other, and Desktop Validate, Back and
/// Pause, empty. A value the asset lacks (a missing entry, a short list) is the built-in one, with one
/// "ZNK Creator : " line in the diagnostic log per list that fell short.
BindingSet bindingsFromAsset(const DefaultInputsValues& asset, pr::Log& log);

/// Reads one binding; an absent key reads "" (unbound).
std::string readBinding(const pr::Prefs& prefs, int player, BindingDevice device, BindingAction action);
/// Reads all 36 bindings.
BindingSet readBindings(const pr::Prefs& prefs);
/// True in the frame a pad button bound to `action` for either player went down (the built-in button
/// when the stored binding is empty). Axis bindings do not count: they would read as held for as long
/// as the stick is pushed.
bool padActionDown(pr::Runtime& rt, BindingAction action);
/// Writes all 36 keys in the fixed order: player 1 Pad (in action-index order), player 1 Desktop, player
/// 2 Pad, player 2 Desktop. The store is not flushed. A key the store refuses is reported in the log
/// (error) and the rest are still written; returns false when any was refused.
bool writeBindings(pr::Prefs& prefs, const BindingSet& bindings, pr::Log& log);

/// Writes the 36 keys from the asset (bindingsFromAsset) and returns what was written.
BindingSet InputsData(pr::Prefs& prefs, const DefaultInputsValues& asset, pr::Log& log);
/// Writes the 36 keys from the built-in table and returns what was written.
BindingSet InputsNoData(pr::Prefs& prefs, pr::Log& log);
/// InputsData when an asset is assigned (non-null), InputsNoData otherwise; returns what was written.
BindingSet DefaultInputsParameters(pr::Prefs& prefs, const DefaultInputsValues* asset, pr::Log& log);
/// Initialisation on demand: when kBindingsMarkerKey is absent, runs DefaultInputsParameters and returns
/// what it wrote; otherwise writes nothing (missing keys are not repaired) and returns nothing.
std::optional<BindingSet> initialiseBindingsIfAbsent(pr::Prefs& prefs, const DefaultInputsValues* asset,
                                                     pr::Log& log);
