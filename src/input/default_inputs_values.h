#pragma once
// DefaultInputsValues: the designers' default control bindings (data/default_inputs.json), and the scene
// component that holds a reference to them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace pr {
class Log;
}

/// The default bindings asset: entry 0 for player 1, entry 1 for player 2. Each list is in action-index
/// order (Left, Right, Acceleration, Break, Other, Respawn, Validate, Back, Pause).
///
/// File form: {"ListOfInputs": [{"Desktop": [9 strings], "Gamepad": [9 strings]}, {...}]}. Lists may be
/// shorter than nine; the values they lack come from the built-in table (see input_bindings.h).
struct DefaultInputsValues {
    /// One player's lists.
    struct PlayerInputs {
        std::vector<std::string> Desktop;
        std::vector<std::string> Gamepad;
        bool operator==(const PlayerInputs&) const = default;
    };
    std::vector<PlayerInputs> ListOfInputs;
    bool operator==(const DefaultInputsValues&) const = default;
};

/// The file name of the shipped asset inside data/.
inline constexpr std::string_view kDefaultInputsFile = "default_inputs.json";

/// Parses the asset from JSON text; `file` names it in errors. Throws pr::DataError (file, field, problem)
/// for text that is not JSON of the form above.
DefaultInputsValues parseDefaultInputsValues(std::string_view text, const std::string& file);
/// Reads and parses the asset file. Throws pr::DataError when it cannot be read or parsed.
DefaultInputsValues loadDefaultInputsValues(const std::string& path);
/// Loads the asset for use: null (after an error line in the log) when the file is missing or malformed,
/// so that the built-in table is used. Problems that do not stop its use (see below) are logged too.
std::shared_ptr<const DefaultInputsValues> loadDefaultInputsAsset(const std::string& path, pr::Log& log);
/// What is wrong with an asset that can still be used: fewer than two entries, lists shorter than the
/// values read from them, names that no key or gamepad input has. One line per problem.
std::vector<std::string> checkDefaultInputsValues(const DefaultInputsValues& asset);

/// Scene component that holds the scene's reference to the asset. It has no behaviour.
class SetupDefaultInputs : public pr::Component {
  public:
    /// Editor display only.
    bool SeeInspector = false;
    /// The asset; may be empty.
    std::shared_ptr<const DefaultInputsValues> defaultInputsValues;
};
