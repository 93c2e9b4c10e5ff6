#pragma once
// Hooks a NetClient into the frame: its replies and events are delivered at the start of every frame.

#include <chrono>

#include "platform/core/runtime.h"
#include "platform/net/net_client.h"

namespace pr::net {

/// A runtime system that polls the client in beginFrame, before any component runs. The client is
/// given wall-clock seconds (a steady clock): the service's snapshots run in real time, whatever
/// the game's frame clock does.
class NetSystem final : public System {
  public:
    explicit NetSystem(NetClient& client) : client_(client) {}
    void beginFrame() override {
        using namespace std::chrono;
        client_.poll(duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count());
    }

  private:
    NetClient& client_;
};

}  // namespace pr::net
