#pragma once
// Draws the UI model (canvases, texts, images, the selected button) with the renderer's UI primitives.

#include <vector>

#include "platform/core/core.h"
#include "platform/render/ui_draw.h"
#include "platform/ui/draw_list.h"

namespace app {

/// Records this frame's UI graphics into `draw`, in window pixels. `scratch` is reused between frames.
void drawUiModel(pr::Runtime& rt, pr::UiDraw& draw, std::vector<pr::UiDrawItem>& scratch);
/// The shown UI as JSON, in window pixels with a top-left origin: {"width", "height", "texts": [{"name",
/// "order", "text", "box": [x, y, w, h], "ink": [x, y, w, h]}], "panels": [{"name", "order", "box",
/// "alpha", "control"}]}. "ink" is where the letters are drawn; "order" is the sorting order of the
/// canvas drawing it (the adverts' overlay draws over the game's); "control" is there (true) for the
/// face of a button, toggle, slider or other control. Texts and panels of zero alpha are left out.
std::string uiBoxesJson(pr::Runtime& rt, pr::UiDraw& draw);

}  // namespace app
