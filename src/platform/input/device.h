#pragma once
// What the device the game runs on offers for input, as far as the platform can tell.

namespace pr {

/// True on a device whose main input is a touch screen (a phone or tablet running the browser build):
/// such a device plays as the touch build. Desktop builds answer false, even on a touch-capable monitor.
bool touchScreenDevice();

}  // namespace pr
