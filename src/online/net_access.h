#pragma once
// Where the online scenes find the networking client: a runtime service the program registers when it
// runs online (none otherwise).

#include "platform/core/core.h"
#include "platform/net/net_client.h"

namespace online {

/// The networking client of this run, or null when the game runs without one.
inline pr::net::NetClient* netClientOf(pr::Runtime& rt) { return rt.service<pr::net::NetClient>(); }

}  // namespace online
