/*
 * Writes the race overlay's strings; a text reference that is not set turns its call into a no-op.
 */
#include "online/gui_manager.h"

namespace online {

void GUIManager::SetMainText(const std::string& value) {
    if (mainText) mainText->text = value;
}

void GUIManager::SetLapRecord(int lap, int max) {
    if (lapsText) lapsText->text = std::to_string(lap) + "/" + std::to_string(max);
}

void GUIManager::SetStatus(const std::string& value) {
    if (statusText) statusText->text = value;
}

}  // namespace online
