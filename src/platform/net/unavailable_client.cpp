// The client of a build without sockets: nothing to connect to, every request fails with one reason.

#include <utility>

#include "platform/net/net_client.h"

namespace pr::net {

namespace {

// Stands in for a networked client by answering on the spot: a request that takes a reply calls it
// with failure before returning, so nothing waits for poll() and callers must be ready for the
// callback inside their own call. Queries report an empty, disconnected state, and the remaining
// commands do nothing. The reason given at construction is the only state that matters, and it
// never changes afterwards. The factories at the end choose between this client and the ENet one
// when the program is built.
class UnavailableClient final : public NetClient {
  public:
    // The parameter has been moved from by the time the body runs, so the error text is copied
    // from reason_, which is already initialised.
    explicit UnavailableClient(std::string reason) : reason_(std::move(reason)) { error_.message = reason_; }

    std::string unavailableReason() const override { return reason_; }
    void poll(double) override {}
    void checkIn(const std::string&, StatusReply reply) override {
        if (reply) reply(false, reason_);
    }
    bool checkedIn() const override { return false; }
    const std::string& localPlayerId() const override { return empty_; }
    const std::vector<RegionEntry>& regions() const override { return regions_; }
    const std::string& currentRegionName() const override { return empty_; }
    bool setCurrentRegion(const std::string&) override { return false; }
    void registerPlayer(RoomReplyFn reply) override {
        if (reply) reply(false, {}, error_);
    }
    void joinOrCreateRoom(bool, int, int, RoomReplyFn reply) override {
        if (reply) reply(false, {}, error_);
    }
    bool isRoomOwner() const override { return false; }
    void startRoom(OkReplyFn reply) override {
        if (reply) reply(false, error_);
    }
    void connectToRoom(std::function<void(bool)> reply) override {
        // This reply carries no error, so the text has to come from unavailableReason().
        if (reply) reply(false);
    }
    void disconnectFromRoom() override {}
    void leaveRoom(OkReplyFn reply) override {
        if (reply) reply(false, error_);
    }
    bool connectedToRoom() const override { return false; }
    bool isHost() const override { return false; }
    void spawnPlayer(int, int) override {}
    void finishSceneSetup() override {}
    const NetIdentity* identity(uint8_t) const override { return nullptr; }
    std::vector<NetIdentity> identities() const override { return {}; }
    void setRealtimeUpdates(uint8_t, bool) override {}
    void sendTransform(uint8_t, const NetTransform&) override {}
    std::optional<NetTransform> remoteTransform(uint8_t) const override { return std::nullopt; }
    void declareProperty(const std::string&, const PropertyValue&) override {}
    const SyncedProperty* property(const std::string&) const override { return nullptr; }
    void writeProperty(const std::string&, const PropertyValue&) override {}
    void resolveConflict(const std::string&, const PropertyValue&) override {}
    ClientStats stats() const override { return {}; }

  private:
    std::string reason_;
    LobbyError error_;
    // Accessors return references to this string and to regions_, so both must be members; a local
    // would dangle once the call returned.
    std::string empty_;
    std::vector<RegionEntry> regions_;
};

}  // namespace

std::unique_ptr<NetClient> makeUnavailableClient(std::string reason) {
    return std::make_unique<UnavailableClient>(std::move(reason));
}

std::unique_ptr<NetClient> makePlatformClient(const ClientSettings& settings, Log* log) {
#if defined(POCKETRACE_NO_SOCKETS)
    (void)settings;
    (void)log;
    // Both arguments go unused on this branch; the casts above keep the compiler from warning.
    return makeUnavailableClient(kNotInBrowserText);
#else
    return makeEnetClient(settings, log);
#endif
}

}  // namespace pr::net
