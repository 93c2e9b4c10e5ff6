// Reading and checking the DefaultInputsValues asset.

#include "input/default_inputs_values.h"
#include "platform/core/data_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/data_error.h"
#include "platform/core/log.h"
#include "platform/input/input.h"

namespace {

using nlohmann::json;

// The list sizes InputsData reads: Gamepad indices 0..8 (Other unused), Desktop indices 0..5.
constexpr size_t kGamepadRead = 9;
// Together with kGamepadRead this has to agree with readFromAsset in input_bindings.cpp. It ends
// at Respawn (index 5) because the Desktop Validate, Back and Pause are not taken from the asset.
constexpr size_t kDesktopRead = 6;
constexpr size_t kPlayersRead = 2;

// Stops at the first bad element and names it by its full path, for example
// "ListOfInputs[1].Gamepad[3]". The length is not checked here, so an empty list passes.
std::vector<std::string> stringList(const json& entry, const char* name, const std::string& file,
                                    const std::string& where) {
    const std::string field = where + "." + name;
    auto it = entry.find(name);
    // The end test has to come first, since an end iterator must not be dereferenced.
    if (it == entry.end() || !it->is_array()) throw pr::DataError(file, field, "must be a list of strings");
    std::vector<std::string> out;
    for (size_t i = 0; i < it->size(); ++i) {
        const json& v = (*it)[i];
        if (!v.is_string())
            throw pr::DataError(file, field + "[" + std::to_string(i) + "]", "must be a string");
        out.push_back(v.get<std::string>());
    }
    return out;
}

bool isKeyName(const std::string& v) {
    // A KeyCode::None result counts as an unknown name, so the deliberate "no key" spellings,
    // empty and "None", are accepted before the lookup.
    return v.empty() || v == "None" || pr::keyCodeFromName(v) != pr::KeyCode::None;
}

// "Joystick1Axis6", "Joystick2Button16": an axis or a button of pad 1 or 2.
bool isPadName(const std::string& v) {
    if (v.empty()) return true;
    // Compares with each generated name, so the spelling must match exactly. Axes count from 1 but
    // buttons from 0, hence the different loop bounds.
    for (int pad = 1; pad <= pr::kNamedAxisPads; ++pad) {
        for (int a = 1; a <= pr::kGamepadAxes; ++a)
            if (v == pr::gamepadAxisName(pad, a)) return true;
        for (int b = 0; b < pr::kGamepadButtons; ++b)
            if (v == pr::gamepadButtonName(pad, b)) return true;
    }
    return false;
}

}  // namespace

namespace {

// Checks the shape only: unknown fields are ignored, and the number of entries and the names in
// them are left to checkDefaultInputsValues.
DefaultInputsValues parseDefaults(std::string_view text, const std::string& file) {
    json doc = pr::parseDataJson(text, file);
    if (!doc.is_object()) throw pr::DataError(file, "", "must be an object with a ListOfInputs list");
    auto list = doc.find("ListOfInputs");
    if (list == doc.end() || !list->is_array()) throw pr::DataError(file, "ListOfInputs", "must be a list");
    DefaultInputsValues asset;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string where = "ListOfInputs[" + std::to_string(i) + "]";
        const json& entry = (*list)[i];
        if (!entry.is_object())
            throw pr::DataError(file, where, "must be an object with Desktop and Gamepad");
        // The braces fill PlayerInputs by position, so Desktop must stay its first member. They
        // are also evaluated left to right, so a bad Desktop list is reported before a bad Gamepad
        // list.
        asset.ListOfInputs.push_back(
            {stringList(entry, "Desktop", file, where), stringList(entry, "Gamepad", file, where)});
    }
    return asset;
}

}  // namespace

DefaultInputsValues parseDefaultInputsValues(std::string_view text, const std::string& file) {
    try {
        return parseDefaults(text, file);
    } catch (const json::exception& e) {
        throw pr::DataError(file, "", std::string("cannot be read: ") + e.what());
    }
}

DefaultInputsValues loadDefaultInputsValues(const std::string& path) {
    return parseDefaultInputsValues(pr::readDataFile(path), path);
}

std::shared_ptr<const DefaultInputsValues> loadDefaultInputsAsset(const std::string& path, pr::Log& log) {
    try {
        auto asset = std::make_shared<const DefaultInputsValues>(loadDefaultInputsValues(path));
        // These problems are logged but do not reject the asset; bindingsFromAsset later fills the
        // gaps value by value.
        for (const std::string& problem : checkDefaultInputsValues(*asset))
            log.error(path + ": " + problem);
        return asset;
    } catch (const pr::DataError& e) {
        log.error(std::string(e.what()) + "; the built-in default controls are used");
        // Null makes DefaultInputsParameters take the InputsNoData path.
        return nullptr;
    }
}

std::vector<std::string> checkDefaultInputsValues(const DefaultInputsValues& asset) {
    std::vector<std::string> problems;
    if (asset.ListOfInputs.size() < kPlayersRead)
        problems.push_back("ListOfInputs: has " + std::to_string(asset.ListOfInputs.size()) +
                           " entries where 2 are read; the built-in values stand in for the missing players");
    // Covers every entry, including any past the second, which bindingsFromAsset does not read.
    for (size_t i = 0; i < asset.ListOfInputs.size(); ++i) {
        const auto& entry = asset.ListOfInputs[i];
        const std::string where = "ListOfInputs[" + std::to_string(i) + "].";
        if (entry.Gamepad.size() < kGamepadRead)
            problems.push_back(where + "Gamepad: has " + std::to_string(entry.Gamepad.size()) +
                               " values where 9 are read; the built-in values stand in for the rest");
        if (entry.Desktop.size() < kDesktopRead)
            problems.push_back(where + "Desktop: has " + std::to_string(entry.Desktop.size()) +
                               " values where 6 are read; the built-in values stand in for the rest");
        // Runs over the whole list, not just the six values read, so a misspelt Desktop[7] is
        // reported as well.
        for (size_t k = 0; k < entry.Desktop.size(); ++k)
            if (!isKeyName(entry.Desktop[k]))
                problems.push_back(where + "Desktop[" + std::to_string(k) + "]: '" + entry.Desktop[k] +
                                   "' is not a key name; that action has no key");
        for (size_t k = 0; k < entry.Gamepad.size(); ++k)
            if (!isPadName(entry.Gamepad[k]))
                problems.push_back(where + "Gamepad[" + std::to_string(k) + "]: '" + entry.Gamepad[k] +
                                   "' is not a gamepad axis or button of pad 1 or 2");
    }
    return problems;
}
