#pragma once
// The UI's public face: include this from outside platform/ui. A headless model of screen-space UI that
// the window draws and the game drives.
//
//   color_tags.h    <color=#RRGGBBAA> tags: spans, stripping
//   layout.h        Rect, UiScreen (window size), Canvas (reference resolution), RectTransform, frames
//   elements.h      Graphic, Text, Image, CanvasGroup and how groups combine
//   events.h        UI event types, receivers, EventTrigger
//   selectable.h    Selectable (navigation, visual state), Button
//   draw_list.h     the per-frame list of graphics to draw, back to front; pointer hit testing
//   event_system.h  EventSystem (selection), StandaloneInputModule (keys, pads, pointers → events)
//   controls.h      Toggle, Slider, Dropdown
//   input_field.h   InputField (typed text)
//   scroll_view.h   ScrollRect, VerticalLayout
//   widgets.h       the controls built with their parts and the default look
//   sprites.h       pictures by name for Image::sprite
//
// docs/platform-ui.md describes the model and the choices behind it.

#include "platform/ui/color_tags.h"
#include "platform/ui/controls.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "platform/ui/events.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/selectable.h"
#include "platform/ui/widgets.h"
#include "platform/ui/sprites.h"
