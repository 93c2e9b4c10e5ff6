#pragma once
// GUIManager: the online race's text overlay (the countdown, "Go", the result and the lap counter).

#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace online {

/// The online race's overlay texts.
class GUIManager final : public pr::Component {
  public:
    pr::Ref<pr::Text> mainText;  ///< countdown, "Go", "1st" or "2nd"
    pr::Ref<pr::Text> lapsText;  ///< laps done out of laps to win
    pr::Ref<pr::Text> statusText;  ///< where the player stands while waiting (optional)

    /// Sets the main text.
    void SetMainText(const std::string& value);
    /// Shows "lap/max", e.g. "1/3".
    void SetLapRecord(int lap, int max);
    /// Sets the status line (waiting for the other player, the way back).
    void SetStatus(const std::string& value);
};

}  // namespace online
