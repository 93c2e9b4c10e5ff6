/*
 * Joins the parts of each variable preference key without checking them: binding(1, "Pad", "Left")
 * gives "PP_1_Pad_Left". A changed spelling would leave values stored under the old key unread.
 */
#include "persistence/keys.h"

namespace keys {

std::string Player_CarLastSelection(int slot) {
    return "Player_" + std::to_string(slot) + "_CarLastSelection";
}

std::string trackLock(std::string_view sceneName) {
    return std::string(sceneName) + "_Lock";
}

std::string trackLead(std::string_view sceneName) {
    return std::string(sceneName) + "_Lead";
}

std::string binding(int player, std::string_view device, std::string_view action) {
    return "PP_" + std::to_string(player) + "_" + std::string(device) + "_" + std::string(action);
}

std::string damagedCopy(std::string_view key) {
    return std::string(key) + ".damaged";
}

}  // namespace keys
