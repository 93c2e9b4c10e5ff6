#pragma once
// The engine core's public face: include this from outside platform/core.

#include "platform/core/assert.h"
#include "platform/core/component.h"
#include "platform/core/curve.h"
#include "platform/core/data_error.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/open_url.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/tween.h"
