#pragma once
// QualitySelector: the graphics settings page. The arrows step through the screen's supported
// resolutions (skipping sizes that share a width or a height with the one the step started from),
// the apply button switches to the chosen size fullscreen, and one button per quality level switches
// the renderer's level, shows that level's check mark and stores it ("QualityLevel").

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class QualitySelector : public pr::Component {
  public:
    int currentResolution = 0;                              ///< index into the supported resolutions
    pr::Ref<pr::Text> txt_Resolution;                       ///< the chosen size, width + "x" + height
    std::vector<pr::Ref<pr::Button>> l_QualityButtons;      ///< carried, not read
    std::vector<pr::Ref<pr::GameObject>> l_QualityCheckmarks;  ///< one per quality level
    int LastHeightResolution = 0, LastWidthResolution = 0;  ///< size of the entry the last step started from

    void onStart() override;
    /// Switches the renderer to `quality`, stores it, and shows only its check mark.
    void ChooseQualitySettings(int quality);
    /// Steps the chosen resolution by `value` (+1 / −1), wrapping, past entries that share a dimension
    /// with the starting entry.
    void ChooseResolution(int value);
    /// Switches the screen to the chosen resolution, fullscreen.
    void ValidateResolution();

  private:
    void showCheckmark(int quality);
    void showResolution(int width, int height);
};

/// Sets the renderer's quality level from the stored "QualityLevel" (the default level when none is
/// stored or the stored one is out of range). The program calls it once at start.
void restoreQualityLevel(pr::Runtime& rt);
