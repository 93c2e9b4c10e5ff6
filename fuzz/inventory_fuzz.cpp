// The designer assets InventoryCar and InventoryGlobalPrefs: any JSON is read as either or refused with
// a DataError.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "persistence/inventory.h"
#include "platform/core/data_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j =
        nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (j.is_discarded()) return 0;
    try {
        (void)inventoryCarFromJson(j, "fuzz.json");
    } catch (const pr::DataError&) {
    }
    try {
        (void)inventoryGlobalPrefsFromJson(j, "fuzz.json");
    } catch (const pr::DataError&) {
    }
    return 0;
}
