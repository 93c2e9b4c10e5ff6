#pragma once
// pocketrace-server: lobby and game server on one ENet host.
//
// A connection becomes a lobby connection with CheckIn or a game connection with GameHello; any
// other first message is rejected. A lobby connection is bound to the player id it checked in with,
// a game connection to the player and room its session token was issued for: every later message
// acts for that player only. Each message is decoded and validated before use; rejected messages
// (malformed, oversized, out of order, not allowed, over the rate limit) are dropped, counted and
// logged, and a connection that keeps sending them is closed.
//
// The service loop (runUntil) is single-threaded: ENet events, the registry's answers, then the
// timers — snapshots at 20 Hz, room-ready checks, seat expiry, lease renewal and game-server
// announcements. It never calls the registry itself: every registry call runs on the registry's
// worker threads (registry_workers.h) and its answer comes back to the loop as a completion, so a
// slow or absent Redis delays the lobby calls that need it and nothing else. Messages a connection
// sends while its check-in or hello is being looked up wait for the answer, in order.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"
#include "rate_limit.h"
#include "registry.h"
#include "registry_workers.h"

struct _ENetHost;
struct _ENetPeer;

namespace prs {

using namespace pr::net;

/// The port the service listens on when none is given.
inline constexpr uint16_t kDefaultPort = kDefaultServicePort;

/// The regions a service offers when no --regions file is given.
std::vector<RegionEntry> builtInRegions();

/// A session token as the registry keeps it (hex).
std::string tokenHex(const Token& t);
/// Compares two secrets in time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b);

struct ServerConfig {
    std::string bind = "127.0.0.1";
    uint16_t port = kDefaultPort;  ///< 0: any free port (see Server::port())
    /// Host name or address that clients are told to reach this game server at (default: bind).
    std::string publicHost;
    std::vector<RegionEntry> regions = builtInRegions();
    /// Regions this process runs rooms for as a game server; empty: every region of the list.
    std::vector<std::string> gameRegions;
    bool lobbyOnly = false;  ///< runs no rooms at all (a lobby in front of other game servers)
    std::string secret;      ///< a check-in must carry it when set
    size_t maxConnections = 4000;
    /// Connections one address may hold at once; more are turned away as they connect.
    size_t maxConnectionsPerAddress = 64;
    /// Players one address may have checked in at once.
    size_t maxCheckInsPerAddress = 32;
    /// Check-ins one address may make a second on average, and at once.
    double checkInRate = 5.0, checkInBurst = 20.0;
    /// Connections kept free for newcomers: once only this many are left, an address that already
    /// holds a connection gets no more, and at the limit the oldest connection that has not checked
    /// in yet makes room.
    size_t reservedConnections = 256;
    /// Seconds a checked-in player who is in no room may stay silent in the lobby before the
    /// connection is closed.
    double lobbyIdleTimeout = 300.0;
    /// Threads that talk to the registry for players' requests (each with its own connection to
    /// Redis); one more runs the periodic sweeps (leases, room checks, seat expiry, announcements).
    size_t registryThreads = 4;
    /// The service loop's shortest round, in seconds. ENet visits every connection slot on each
    /// round, so a busy service takes in a round's worth of packets at a time rather than waking
    /// for each one; an idle one still answers the first packet at once.
    double minRoundSeconds = 0.002;
    /// Seconds a property write or declaration waits for a registry that cannot be reached.
    double registryRetrySeconds = 10.0;
    double reliableRate = 60.0, reliableBurst = 120.0;
    double realtimeRate = 120.0, realtimeBurst = 120.0;
    /// Seconds a new connection has to check in or say hello before it is closed.
    double helloTimeout = 10.0;
    /// Rejected messages after which a connection is closed.
    uint64_t maxRejectedPerConnection = 500;
};

/// Why a message was dropped.
enum class Drop : uint8_t { Malformed, Oversized, OutOfOrder, NotAllowed, RateLimited, Count };

/// The data of the disconnect with which the service turns a connection away (0: a plain goodbye).
enum class Goodbye : uint32_t { None = 0, TooManyConnections = 1, Idle = 2, Full = 3 };

/// Counters a test or the load benchmark can read while the service runs.
struct ServerStats {
    std::atomic<uint64_t> connections{0};
    std::atomic<uint64_t> turnedAway{0};  ///< connections refused by the per-address and capacity limits
    std::atomic<uint64_t> idleClosed{0};
    std::atomic<uint64_t> mostFromOneAddress{0};  ///< the most connections one address held at once
    std::atomic<uint64_t> messages{0};
    std::atomic<uint64_t> dropped[static_cast<size_t>(Drop::Count)]{};
    std::atomic<uint64_t> propertyWrites{0};
    std::atomic<uint64_t> propertyConflicts{0};
    std::atomic<uint64_t> snapshotsSent{0};
    std::atomic<uint64_t> snapshotRecords{0};
    std::atomic<uint64_t> snapshotBytes{0};
    uint64_t droppedOf(Drop d) const { return dropped[static_cast<size_t>(d)].load(); }
};

class Server {
  public:
    using LogFn = std::function<void(std::string_view)>;

    Server(ServerConfig config, std::shared_ptr<Registry> registry, LogFn log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Binds and listens; false with `error` set when it cannot.
    bool start(std::string& error);
    /// The port it listens on (the one chosen when the config said 0).
    uint16_t port() const { return port_; }
    /// "host:port" that clients reach this game server at.
    const std::string& gameAddress() const { return gameAddress_; }
    /// Serves until `stop` becomes true, then shuts down cleanly.
    void runUntil(const std::atomic<bool>& stop);
    /// One round: waits up to timeoutMs for network events, handles them, runs due timers.
    void step(int timeoutMs);
    /// Says goodbye to every connection, gives up leases and announcements (also done by the destructor).
    void shutdown();
    const ServerStats& stats() const { return stats_; }

  private:
    enum class Kind : uint8_t { New, Lobby, Game };

    struct Connection {
        _ENetPeer* peer = nullptr;
        uint32_t serial = 0;
        double connectedAt = 0;
        std::string address;
        std::string ip;  ///< the address without its port: what the per-address limits count
        double lastHeard = 0;  ///< when it last sent a message
        Kind kind = Kind::New;
        std::string player;
        std::string holder;  ///< session token as hex (the lease holder)
        Token token{};
        std::string region;
        std::string roomId;
        RoomState notified = RoomState::Open;  ///< the room state last reported to this player
        bool closing = false;
        TokenBucket reliable, realtime;
        uint64_t rejected = 0;
        std::set<uint8_t> muted;  ///< identities this game connection asked not to be sent
        bool awaiting = false;    ///< its check-in or hello is being looked up in the registry
        std::vector<std::pair<Message, uint8_t>> held;  ///< messages that came meanwhile, with channels
    };

    struct Identity {
        std::string owner;
        uint8_t templateIndex = 0;
        uint8_t spawnPoint = 0;
        TransformRecord latest;
        bool hasTransform = false;
        bool dirty = false;
        uint16_t lastSequence = 0;
    };

    struct GameRoom {
        std::string id;
        std::string host;
        std::vector<Connection*> members;
        std::map<uint8_t, Identity> identities;
        uint8_t nextIdentity = 1;
    };

    // Registry calls off the loop: `work(Registry&)` runs on the lane of `key` (the sweep lane for
    // kSweep, which no player or room id can be); `then(result)` runs on the loop afterwards.
    static constexpr const char* kSweep = "\x01sweep";
    template <class Work, class Then>
    void async(const std::string& key, Work work, Then then) {
        using R = decltype(work(*registry_));
        ++inFlight_;
        auto job = [this, work = std::move(work), then = std::move(then)]() mutable {
            auto result = std::make_shared<R>(work(*registry_));
            std::lock_guard lock(completionsMutex_);
            completions_.push_back([result, then = std::move(then)]() mutable { then(std::move(*result)); });
        };
        if (key == kSweep)
            workers_->postSweep(std::move(job));
        else
            workers_->post(key, std::move(job));
    }
    void runCompletions();
    Connection* connectionOf(uint32_t serial);
    /// Runs `call` until the registry answers it, for at most registryRetrySeconds.
    template <class Call>
    auto patiently(Registry& reg, Call call) {
        auto result = call();
        for (double waited = 0; !reg.healthy() && waited < config_.registryRetrySeconds && !stopping_;
             waited += 0.25) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            result = call();
        }
        return result;
    }
    void handle(Connection& c, Message& m, uint8_t channel);

    // Core (server.cpp)
    void onConnect(_ENetPeer* peer);
    void onDisconnect(_ENetPeer* peer);
    void onReceive(_ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size);
    void reject(Connection& c, Drop why, std::string_view what);
    void send(Connection& c, const Message& m, Channel channel);
    void close(Connection& c);
    void runTimers();
    double now() const;
    std::string newToken(Token& token);

    // Lobby (lobby.cpp)
    void handleLobby(Connection& c, Message& m);
    void onCheckIn(Connection& c, const CheckIn& m);
    RoomInfo roomInfo(const RoomRecord& room, const std::string& player) const;
    void onStartRoom(Connection& c, const StartRoom& m);
    void onLeaveRoom(Connection& c, const LeaveRoom& m);
    void lobbyGone(Connection& c);
    void checkRoomsReady();
    void expireSeats();
    bool servesRegion(const std::string& region) const;

    // Game (game.cpp)
    void handleGame(Connection& c, Message& m, uint8_t channel);
    void onGameHello(Connection& c, const GameHello& m);
    void onWrite(Connection& c, const WriteProperty& m);
    void onTransform(Connection& c, const TransformUpdate& m);
    void gameGone(Connection& c);
    void broadcast(GameRoom& room, const Message& m, const Connection* except = nullptr);
    void sendSnapshots();
    void hostLeft(const std::string& roomId, const std::string& newOwner);
    void syncRooms();

    /// What one address holds: connections, check-ins and its check-in bucket.
    struct AddressUse {
        size_t connections = 0, checkIns = 0;
        TokenBucket checkInBucket;
    };
    /// Whether a new connection from `ip` may stay; may close another one to make room.
    bool admit(const std::string& ip);
    void forget(Connection& c);

    ServerConfig config_;
    std::shared_ptr<Registry> registry_;
    std::unordered_map<std::string, AddressUse> addresses_;
    LogFn log_;
    _ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
    std::string gameAddress_;
    std::unordered_map<_ENetPeer*, std::unique_ptr<Connection>> connections_;
    std::map<std::string, GameRoom> rooms_;
    std::map<std::string, Connection*> lobbyPlayers_;
    ServerStats stats_;
    std::unordered_map<uint32_t, Connection*> bySerial_;
    std::unique_ptr<RegistryWorkers> workers_;
    std::mutex completionsMutex_;
    std::vector<std::function<void()>> completions_;
    size_t inFlight_ = 0;  ///< registry jobs posted whose completion has not run yet
    uint64_t rounds_ = 0;  ///< rounds of the service loop, for the summary at shutdown
    std::atomic<bool> stopping_{false};
    bool readyCheckBusy_ = false, expiryBusy_ = false, leaseBusy_ = false, syncBusy_ = false;
    std::mt19937_64 rng_;
    uint32_t nextSerial_ = 1;
    uint16_t tick_ = 0;
    double nextSnapshot_ = 0, nextReadyCheck_ = 0, nextExpiry_ = 0, nextLease_ = 0, nextAnnounce_ = 0,
           nextRoomSync_ = 0;
    bool stopped_ = false;
    std::vector<uint8_t> buffer_;
    std::vector<float> writeMicros_;  ///< time of each property write in the registry (a bounded sample)
    size_t writeCount_ = 0;
};

}  // namespace prs
