#pragma once
// Draws the UI model (canvases, texts, images, the selected button) with the renderer's UI primitives.

#include <vector>

#include "platform/core/core.h"
#include "platform/render/ui_draw.h"
#include "platform/ui/draw_list.h"

namespace app {

/// Records this frame's UI graphics into `draw`, in window pixels. `scratch` is reused between frames.
void drawUiModel(pr::Runtime& rt, pr::UiDraw& draw, std::vector<pr::UiDrawItem>& scratch);

}  // namespace app
