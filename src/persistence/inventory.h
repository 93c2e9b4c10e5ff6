#pragma once
// The designer data assets: the car lists per grid slot (InventoryCar / ItemCar) and the global
// switches (InventoryGlobalPrefs / ItemGlobalPrefs), read from JSON files in data/.
// Car templates and the test-mode canvas are named; the content layer turns names into templates.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/log.h"

/// The cars selectable for one grid slot, in car-index order (template names such as "Car_01").
struct ItemCar {
    std::vector<std::string> Cars;
};

/// One entry per grid slot (0 player 1, 1 player 2 or the first computer car, then computer cars),
/// plus race switches.
struct InventoryCar {
    std::vector<ItemCar> inventoryItem;
    bool b_mobile = false;                             ///< touch build: cars get the two offsets below
    float mobileMaxSpeedOffset = 0.0f;                 ///< speed offset of cars in the touch build
    float mobileWheelStearingOffsetReactivity = 0.0f;  ///< steering offset of cars in the touch build
    bool b_Countdown = true;                           ///< use the start countdown
    bool b_LapCounter = true;                          ///< use lap counting
};

/// Global switches; only the first entry of InventoryGlobalPrefs is read by the game.
struct ItemGlobalPrefs {
    bool b_TestMode = false;             ///< race with the cars placed in the scene
    std::string Canvas_TestMode;         ///< template name of the test-mode overlay ("" for none)
    std::vector<std::string> list_Cars;  ///< carried by the asset; not read by the game
    std::vector<bool> list_playerType;   ///< carried by the asset; not read by the game
};

/// The list of global switch sets.
struct InventoryGlobalPrefs {
    std::vector<ItemGlobalPrefs> inventoryItem;
};

/// The files in the data folder.
inline constexpr const char* kInventoryCarFile = "inventory_car.json";
inline constexpr const char* kGlobalPrefsFile = "global_prefs.json";

/// Fills an InventoryCar from parsed JSON; throws pr::DataError naming `file`, the field and the problem.
/// Absent fields keep their defaults; unknown fields are errors (they are usually typing mistakes).
InventoryCar inventoryCarFromJson(const nlohmann::json& j, const std::string& file);
/// Fills an InventoryGlobalPrefs from parsed JSON; throws pr::DataError like inventoryCarFromJson.
InventoryGlobalPrefs inventoryGlobalPrefsFromJson(const nlohmann::json& j, const std::string& file);

/// Reads a file; throws pr::DataError when it cannot be read, is not JSON or is malformed.
InventoryCar readInventoryCar(const std::filesystem::path& file);
InventoryGlobalPrefs readInventoryGlobalPrefs(const std::filesystem::path& file);

/// The loaders' edge: reads the file, or reports the problem through log.error and gives the defaults.
InventoryCar loadInventoryCar(const std::filesystem::path& file, pr::Log& log);
InventoryGlobalPrefs loadInventoryGlobalPrefs(const std::filesystem::path& file, pr::Log& log);
