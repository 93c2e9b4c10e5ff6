#pragma once
// The stored game mode, as the car code needs it.

#include "platform/core/core.h"

/// True when the stored game mode is the online mode.
bool gameModeIsOnline(pr::Runtime& rt);
