#pragma once
// Inside the audio module: the runtime's enabled sources and listeners, for the backend.

#include <vector>

#include "platform/core/core.h"

namespace pr {

class AudioSource;
class AudioListener;

/// Every enabled source and listener, in the order they became enabled.
struct AudioWorld {
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
};

/// The runtime's audio lists, created on first use.
AudioWorld& audioWorld(Runtime& rt);

}  // namespace pr
