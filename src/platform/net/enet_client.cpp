// The client of pocketrace-server over ENet.
//
// One ENet host with a lobby peer and, once the room runs, a game-server peer. poll() services the
// host without waiting, applies what arrived to the client's state (room, identities, properties,
// transform buffers) and then runs the callbacks it queued, in arrival order.

#include <enet/enet.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/core/log.h"
#include "platform/net/net_client.h"

namespace pr::net {

namespace {

// Guards ENet's process-wide start, so that several clients, each with its own host, initialise
// the library once between them.
std::once_flag enetOnce;
constexpr double kTickSeconds = 0.05;  // the service's snapshot tick
constexpr double kOwnersFrame = 1.0 / 60.0;  // a frame of the other player's game

// Two links with their own state machines share one ENet host: the lobby link (check-in, rooms)
// and the game link (spawns, properties, transforms). Public methods send a message or read state;
// replies and notifications wait in queue_ until the end of a poll. Nothing here locks, so poll
// and all other calls belong on one thread.
class EnetClient final : public NetClient {
  public:
    EnetClient(const ClientSettings& settings, Log* log) : settings_(settings), log_(log) {}
    ~EnetClient() override {
        // Without a host there can be no peers either. Callbacks still queued or pending at this
        // point are dropped, not run.
        if (host_ == nullptr) return;
        if (lobby_) enet_peer_disconnect_now(lobby_, 0);
        if (game_) enet_peer_disconnect_now(game_, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    void poll(double now) override {
        // Times handed out between two polls are measured against this one value, in seconds, so
        // every object read in a frame is sampled at the same moment.
        now_ = now;
        if (host_) {
            ENetEvent ev;
            int got = enet_host_service(host_, &ev, 0);
            // A timeout of 0 makes the service call return at once: above 0 with an event, 0 when
            // there is none, below 0 on an error. The cap of 10000 events keeps a flood of packets
            // from holding the frame forever.
            for (int n = 0; got > 0 && n < 10000; ++n) {
                handleEvent(ev);
                got = enet_host_service(host_, &ev, 0);
            }
            // The order matters: silence is judged after the arrived packets were read, and the
            // flush sends the pings, transforms and replies of this poll now instead of at the
            // next one.
            checkSilence();
            sendTransforms();
            enet_host_flush(host_);
        }
        // Callbacks may call back into this client and post more. Swapping the queue out keeps the
        // loop's vector unchanged meanwhile; whatever they add runs at the next poll.
        std::vector<std::function<void()>> run;
        run.swap(queue_);
        for (auto& fn : run)
            fn();
    }

    // ---- Check-in and regions ----
    void checkIn(const std::string& customPlayerId, StatusReply reply) override {
        // Even an immediate refusal goes through post, so the caller's reply does not run inside
        // checkIn itself.
        if (lobbyState_ != LobbyState::Idle)
            return post([reply] { reply(false, "a check-in is already under way or done"); });
        if (!customPlayerId.empty() && !isValidId(customPlayerId))
            return post([reply] { reply(false, "a player id is 1 to 32 printable characters"); });
        // Assumed until something better is known: an answer from the service changes it to None
        // or Refused, and so does a disconnect that gives a reason. The two early returns above
        // leave the previous value alone.
        failure_ = CheckInFailure::Unreachable;
        if (!ensureHost()) return post([reply] { reply(false, "cannot open a network socket"); });
        ENetAddress address{};
        address.port = settings_.port;
        if (enet_address_set_host(&address, settings_.host.c_str()) != 0)
            return post(
                [reply, h = settings_.host] { reply(false, "cannot resolve the service host " + h); });
        // This only starts the handshake. The CheckIn message goes out from handleEvent once ENet
        // reports the connection.
        lobby_ = enet_host_connect(host_, &address, kChannelCount, 0);
        if (lobby_ == nullptr) return post([reply] { reply(false, "no free connection slot"); });
        limitTimeout(lobby_, settings_.connectTimeout);
        // Checking in again as the same player (or with no id after an assigned one) proves the
        // earlier check-in, so a seat the service holds for this player is theirs again.
        resume_ = hasToken_ && (customPlayerId.empty() || customPlayerId == playerId_);
        // After an earlier check-in as "anna", an empty id or "anna" resumes as "anna", while
        // "bob" starts afresh. On a first check-in with an empty id the empty id is sent, and the
        // reply supplies the one to use.
        checkInId_ = resume_ ? playerId_ : customPlayerId;
        checkInReply_ = std::move(reply);
        lobbyState_ = LobbyState::Connecting;
    }
    bool checkedIn() const override { return lobbyState_ == LobbyState::CheckedIn; }
    CheckInFailure lastCheckInFailure() const override { return failure_; }
    const std::string& localPlayerId() const override { return playerId_; }
    const std::vector<RegionEntry>& regions() const override { return regions_; }
    const std::string& currentRegionName() const override { return currentRegion_; }
    bool setCurrentRegion(const std::string& name) override {
        // Only a region from the list in the last check-in reply can be chosen. The choice takes
        // effect with the next registerPlayer or joinOrCreateRoom, which send it along.
        for (auto& r : regions_)
            if (r.name == name) {
                currentRegion_ = name;
                return true;
            }
        return false;
    }

    // ---- Lobby ----
    void registerPlayer(RoomReplyFn reply) override {
        Register m;
        m.region = currentRegion_;
        // `got` is null when the lobby link is down or is lost before the answer. A reply of
        // another type gives a null `r`, and both cases end as the "not connected" error.
        lobbyRequest(m, [this, reply](const Message* got) {
            auto* r = got ? std::get_if<RegisterReply>(got) : nullptr;
            roomReply(r ? r->ok : false, r ? r->room : RoomInfo{}, r ? r->error : lostText(), reply);
        });
    }
    void joinOrCreateRoom(bool realtime, int playerLimit, int playerTtlSeconds, RoomReplyFn reply) override {
        JoinOrCreate m;
        m.region = currentRegion_;
        m.realtime = realtime;
        // The message carries these as 8 and 16 bits, so the range is checked before the casts: a
        // limit of 256 would otherwise turn into 0.
        if (playerLimit < 1 || playerLimit > 255 || playerTtlSeconds < 0 || playerTtlSeconds > 65535)
            return post(
                [reply] { reply(false, {}, LobbyError{"player limit or time-to-live out of range"}); });
        m.playerLimit = static_cast<uint8_t>(playerLimit);
        m.playerTtlSeconds = static_cast<uint16_t>(playerTtlSeconds);
        lobbyRequest(m, [this, reply](const Message* got) {
            auto* r = got ? std::get_if<JoinReply>(got) : nullptr;
            roomReply(r ? r->ok : false, r ? r->room : RoomInfo{}, r ? r->error : lostText(), reply);
        });
    }
    bool isRoomOwner() const override { return !room_.roomId.empty() && room_.isOwner; }
    void startRoom(OkReplyFn reply) override {
        // A good StartReply does not mark the room as started. That happens when RoomReady arrives
        // with the game server's address, and connectToRoom refuses until then.
        lobbyRequest(StartRoom{}, [this, reply](const Message* got) {
            auto* r = got ? std::get_if<StartReply>(got) : nullptr;
            bool ok = r && r->ok;
            post([reply, ok, e = r ? r->error : lostText()] { reply(ok, LobbyError{ok ? "" : e}); });
        });
    }
    void connectToRoom(std::function<void(bool)> reply) override {
        // One game link at a time. The reply is kept until SyncDone (true) or until a refusal or
        // loss of the link (false), so true means that the initial state has arrived as well.
        if (gameState_ != GameState::Idle) return post([reply] { reply(false); });
        if (!checkedIn() || room_.roomId.empty() || !room_.started || room_.gameServer.empty()) {
            note("cannot connect to a room: no running room");
            return post([reply] { reply(false); });
        }
        ENetAddress address{};
        // The address is split at its last colon: "game1:7777" gives "game1" and "7777". Without a
        // colon both parts stay empty and the check below rejects the address.
        auto colon = room_.gameServer.rfind(':');
        unsigned port = 0;
        std::string hostName = room_.gameServer.substr(0, colon == std::string::npos ? 0 : colon);
        std::string portText = colon == std::string::npos ? "" : room_.gameServer.substr(colon + 1);
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first character that is not a digit, so comparing `end` with the
        // end of the text rejects "77x". The port is parsed into a wider type so that 70000 is
        // caught here instead of being cut to 16 bits.
        if (hostName.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
            port > 65535 || enet_address_set_host(&address, hostName.c_str()) != 0) {
            note("the room's game server address \"" + room_.gameServer + "\" is not usable");
            return post([reply] { reply(false); });
        }
        address.port = static_cast<uint16_t>(port);
        gameAddress_ = room_.gameServer;
        game_ = enet_host_connect(host_, &address, kChannelCount, 0);
        if (game_ == nullptr) return post([reply] { reply(false); });
        limitTimeout(game_, settings_.connectTimeout);
        connectReply_ = std::move(reply);
        gameState_ = GameState::Connecting;
    }
    void disconnectFromRoom() override {
        // Forgetting the peer right away means that ENet's later disconnect event matches neither
        // link, so a wanted disconnect is not reported as a lost connection. room_ is kept, so
        // connectToRoom can be called again.
        if (game_ == nullptr) return;
        enet_peer_disconnect(game_, 0);
        game_ = nullptr;
        resetGame();
    }
    void leaveRoom(OkReplyFn reply) override {
        lobbyRequest(LeaveRoom{}, [this, reply](const Message* got) {
            auto* r = got ? std::get_if<LeaveReply>(got) : nullptr;
            bool ok = r && r->ok;
            // The room is forgotten only once the service agrees. The link to the game server is
            // separate and is not closed here.
            if (ok) room_ = RoomInfo{};
            post([reply, ok, e = r ? r->error : lostText()] { reply(ok, LobbyError{ok ? "" : e}); });
        });
    }
    bool connectedToRoom() const override { return gameState_ == GameState::Connected; }
    // hostId_ comes from the game server's welcome and its HostChanged messages, so this answers
    // for the game link, while isRoomOwner answers for the lobby's room.
    bool isHost() const override { return connectedToRoom() && !hostId_.empty() && hostId_ == playerId_; }

    // ---- Spawner and identities ----
    void spawnPlayer(int templateIndex, int spawnPoint) override {
        // Values that do not fit the message's 8-bit fields are ignored without a log line. The
        // object exists here only once the server's Spawned message arrives.
        if (templateIndex < 0 || templateIndex > 255 || spawnPoint < 0 || spawnPoint > 255) return;
        gameSend(Spawn{static_cast<uint8_t>(templateIndex), static_cast<uint8_t>(spawnPoint)});
    }
    void finishSceneSetup() override { gameSend(FinishedSetup{}); }
    const NetIdentity* identity(uint8_t id) const override {
        // The pointer leads into the map. It stays valid while other objects come and go, but not
        // past this object's despawn or the end of the game link, so do not keep it across polls.
        auto it = identities_.find(id);
        return it == identities_.end() ? nullptr : &it->second;
    }
    std::vector<NetIdentity> identities() const override {
        std::vector<NetIdentity> out;
        for (auto& [id, identity] : identities_) out.push_back(identity);
        return out;
    }
    void setRealtimeUpdates(uint8_t id, bool on) override {
        auto it = identities_.find(id);
        if (it == identities_.end() || it->second.realtime == on) return;
        // For our own object the flag is purely local, and sendTransforms checks it. For someone
        // else's object the server is told whether we want its updates.
        it->second.realtime = on;
        if (!it->second.isMine) gameSend(SetInterest{id, on});
    }

    // ---- Transforms ----
    void sendTransform(uint8_t id, const NetTransform& t) override {
        // Only our own spawned objects have an entry, so a pose for another player's object or an
        // unknown id is ignored. A newer pose replaces one not sent yet; the sending itself
        // happens in poll.
        auto it = outgoing_.find(id);
        if (it == outgoing_.end()) return;
        it->second.t = t;
        it->second.fresh = true;
    }
    std::optional<NetTransform> remoteTransform(uint8_t id) const override {
        // There is no buffer until the first snapshot naming this object has arrived, hence the
        // empty result. The lead is refreshed at each read so that it follows the current round
        // trip.
        auto it = buffers_.find(id);
        if (it == buffers_.end()) return std::nullopt;
        it->second.lead = lead();
        return it->second.sample(now_);
    }
    std::optional<double> remoteSilence(uint8_t id) const override {
        // Counts from the poll that applied the object's last record to the latest poll, not to
        // the moment of the call. It is empty until a first record has arrived.
        auto it = lastHeard_.find(id);
        if (it == lastHeard_.end()) return std::nullopt;
        return now_ - it->second;
    }

    // ---- Properties ----
    void declareProperty(const std::string& name, const PropertyValue& initial) override {
        if (!isValidId(name))
            return note("a property name is 1 to 32 printable characters: \"" + name + "\"");
        // Remembered apart from props_ because it is declared again on every new game link. This
        // is why properties may be declared before connecting.
        declared_[name] = initial;
        auto& p = props_[name];
        // An empty name means that operator[] has just created the entry. A property already
        // known, perhaps from the server, keeps its value instead of falling back to the initial
        // one.
        if (p.name.empty()) {
            p.name = name;
            p.value = initial;
        }
        // Before the link is up nothing needs sending, as the connect event sends all of
        // declared_. From Hello on that has already happened, so a late declaration goes out by
        // itself.
        if (gameState_ != GameState::Idle && gameState_ != GameState::Connecting)
            gameSend(DeclareProperty{name, initial});
    }
    const SyncedProperty* property(const std::string& name) const override {
        auto it = props_.find(name);
        return it == props_.end() ? nullptr : &it->second;
    }
    void writeProperty(const std::string& name, const PropertyValue& value) override {
        auto it = props_.find(name);
        if (it == props_.end()) return note("write to undeclared property \"" + name + "\"");
        // The local value stays as it is; it changes when an update or conflict message comes in.
        // The version sent along is the one this write was based on.
        gameSend(WriteProperty{name, value, it->second.version});
    }
    void resolveConflict(const std::string& name, const PropertyValue& chosen) override {
        auto it = conflictVersion_.find(name);
        auto p = props_.find(name);
        if (p == props_.end()) return;
        // The choice was made against the value the conflict reported, so that version is sent. If
        // the conflict came at version 7 and an update has since raised the property to 8, this
        // still sends 7 and does not claim to have seen 8.
        gameSend(WriteProperty{name, chosen, it != conflictVersion_.end() ? it->second : p->second.version});
    }

    ClientStats stats() const override {
        ClientStats s = stats_;
        // The game link is preferred because it carries the play; the lobby link is used when
        // there is none. ENet counts the round trip in milliseconds, the statistics in seconds.
        if (ENetPeer* p = game_ ? game_ : lobby_) s.roundTrip = p->roundTripTime / 1000.0;
        return s;
    }

  private:
    // Connecting lasts until ENet's handshake is done, CheckingIn until the service answers. Any
    // failure or loss leads back to Idle, the only state that accepts a new checkIn.
    enum class LobbyState { Idle, Connecting, CheckingIn, CheckedIn };
    // Hello covers the time from the transport connection to SyncDone. Messages are already sent
    // and applied in it, but callers see the room as connected, and our transforms go out, only in
    // Connected.
    enum class GameState { Idle, Connecting, Hello, Connected };
    // The sending state of one of our own objects: the latest pose, whether it still has to go
    // out, and the earliest poll time for it. A nextSend of 0 lets the first pose leave at once.
    struct Outgoing {
        NetTransform t;
        bool fresh = false;
        double nextSend = 0.0;
        uint16_t sequence = 0;
    };

    // User callbacks go through here so that they do not run while a handler is still changing
    // peers or maps.
    void post(std::function<void()> fn) { queue_.push_back(std::move(fn)); }
    void note(const std::string& line) {
        if (log_) log_->write("net: " + line);
    }
    static std::string lostText() { return "not connected to the service"; }
    std::string serviceText() const {
        return "the online service at " + settings_.host + ":" + std::to_string(settings_.port);
    }

    bool ensureHost() {
        // The host is made at the first check-in and then kept for the client's lifetime, across
        // lost links and new check-ins.
        if (host_) return true;
        std::call_once(enetOnce, [] { enet_initialize(); });
        // A null address makes a host that only connects outwards, and the two zeros leave the
        // bandwidth unlimited. The lobby and the game use one of the four peer slots each; the
        // others leave room for old peers whose disconnect is still being acknowledged.
        host_ = enet_host_create(nullptr, 4, kChannelCount, 0, 0);
        if (host_) host_->maximumPacketSize = 4 * kMaxMessageSize;
        return host_ != nullptr;
    }
    // ENet gives a peer up once a reliable packet (its pings included, every half second) has gone
    // unanswered for this long.
    //
    // An established connection is given much longer than lossTimeout: on a slow, lossy link (a
    // 500 ms round trip, a packet in ten lost either way) one reliable packet lost twice in a row
    // already waits 2.5 s for its third try, though the peer is heard all along. Whether the peer
    // is gone is for checkSilence to say: it hears nothing from it at all for lossTimeout.
    static double establishedTimeout(double lossTimeout) { return 4.0 * lossTimeout; }
    static void limitTimeout(ENetPeer* peer, double seconds) {
        // The floor of 0.2 s keeps a zero or negative setting from giving up at once: 0.05 becomes
        // 200 ms, 5 becomes 5000 ms. Zero as the limit keeps ENet's default retry count, and with
        // equal minimum and maximum only the elapsed time decides.
        auto ms = static_cast<enet_uint32>(std::max(0.2, seconds) * 1000.0);
        enet_peer_timeout(peer, 0, ms, ms);
    }

    void sendTo(ENetPeer* peer, const Message& m, Channel channel) {
        if (peer == nullptr) return;
        // The scratch buffer is shared by all sends. That works because enet_packet_create copies
        // the bytes, so the next message may overwrite them at once.
        buffer_.clear();
        encode(m, buffer_);
        // Realtime messages are unreliable: a lost pose is not sent again, since a newer one
        // follows. Everything else is resent until acknowledged and arrives in order within its
        // channel.
        ENetPacket* p = enet_packet_create(buffer_.data(), buffer_.size(),
                                           channel == Channel::Realtime ? 0 : ENET_PACKET_FLAG_RELIABLE);
        // ENet owns the packet once the send succeeds. When it fails, for example because the peer
        // is no longer connected, the packet is still ours to free.
        if (enet_peer_send(peer, static_cast<enet_uint8>(channel), p) != 0) enet_packet_destroy(p);
    }
    void gameSend(const Message& m) {
        if (gameState_ == GameState::Idle || gameState_ == GameState::Connecting) {
            note(std::string(messageName(m)) + " skipped: not connected to the room's game server");
            return;
        }
        sendTo(game_, m, Channel::Game);
    }
    template <class Request>
    void lobbyRequest(Request m, std::function<void(const Message*)> done) {
        if (!checkedIn()) return done(nullptr);  // it only queues the caller's reply
        // Check-ins draw from the same counter. It starts at 1 because onLobbyMessage takes 0 to
        // mean a message without a request number.
        m.request = nextRequest_++;
        // The handler waits here for the reply with its number. If the lobby link goes first,
        // lobbyLost calls it with null.
        pending_[m.request] = std::move(done);
        sendTo(lobby_, m, Channel::Lobby);
    }
    void roomReply(bool ok, const RoomInfo& room, const std::string& error, const RoomReplyFn& reply) {
        // Stored when the message arrives, not when the callback runs, so isRoomOwner and
        // connectToRoom already know the room inside the reply. A failure keeps the previous room.
        if (ok) room_ = room;
        LobbyRoomReply r{room.roomId, room.started};
        post([reply, ok, r, e = error] { reply(ok, r, LobbyError{ok ? "" : e}); });
    }

    void handleEvent(ENetEvent& ev) {
        // Each event is matched against the two current peers. A peer already let go matches
        // neither, so its late events change nothing.
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (ev.peer == lobby_) {
                    lobbyState_ = LobbyState::CheckingIn;
                    // From here on the generous timeout of an established link replaces the short
                    // one used for connecting; checkSilence now does the quicker detection.
                    limitTimeout(lobby_, establishedTimeout(settings_.lossTimeout));
                    CheckIn m;
                    m.request = nextRequest_++;
                    m.playerId = checkInId_;
                    m.secret = settings_.secret;
                    m.resume = resume_;
                    m.resumeToken = token_;
                    // Kept so that only the answer to this very check-in is accepted.
                    checkInRequest_ = m.request;
                    sendTo(lobby_, m, Channel::Lobby);
                } else if (ev.peer == game_) {
                    gameState_ = GameState::Hello;
                    limitTimeout(game_, establishedTimeout(settings_.lossTimeout));
                    sendTo(game_, GameHello{kProtocolVersion, playerId_, token_, room_.roomId},
                           Channel::Game);
                    // These follow the hello on the same reliable channel, so the server reads the
                    // hello first.
                    for (auto& [name, initial] : declared_)
                        sendTo(game_, DeclareProperty{name, initial}, Channel::Game);
                }
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // Only the lobby's disconnect carries a reason code this client reads; the game
                // link treats all losses alike.
                if (ev.peer == lobby_)
                    lobbyLost(ev.data);
                else if (ev.peer == game_)
                    gameLost();
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                Message m;
                if (decode(ev.packet->data, ev.packet->dataLength, m) != DecodeStatus::Ok) {
                    // All malformed messages are counted, but only the first five are logged, so a
                    // broken peer cannot fill the log.
                    if (++stats_.malformed <= 5) note("dropped a malformed message");
                } else if (ev.peer == lobby_) {
                    onLobbyMessage(m);
                } else if (ev.peer == game_) {
                    onGameMessage(m);
                }
                // A received packet belongs to the receiver, so it is freed on every path, also
                // when decoding failed or the peer is no longer ours.
                enet_packet_destroy(ev.packet);
                break;
            }
            default:
                break;
        }
    }

    // How old another player's pose is when its snapshot arrives here: the way from its owner to
    // the service and from there to here (one round trip of ours, the owner's link taken as like
    // ours), half a snapshot tick of waiting at the service on average, and the owner's frame (it
    // sends the pose of its last frame); at most 0.8 s. (Each side's wait for its next poll is about
    // what ENet's round trip counts for the acknowledgements' waits.)
    double lead() const {
        if (!settings_.predict || game_ == nullptr) return 0.0;
        const double rtt = game_->roundTripTime / 1000.0;
        // With a 100 ms round trip the lead is 0.1 + 0.025 + 0.017, about 0.142 s. The cap takes
        // over at a round trip of roughly 758 ms.
        return std::min(0.8, rtt + 0.5 * kTickSeconds + kOwnersFrame);
    }

    // A live peer is heard at least every half second (ENet's pings and their acknowledgements); one
    // silent for lossTimeout is gone, without waiting for ENet's own give-up, which comes only at the
    // next retransmission and can take seconds longer. On a slow link a lost ping is tried again
    // only after about a round trip, and a second loss doubles that: the wait grows by four round
    // trips (at most 2.5 s more), so a 500 ms, lossy link is not taken for a lost one.
    //
    // Only a peer silent while this client kept listening counts: after a long frame of our own (a
    // scene loading) the wait starts again, since whatever the peer said meanwhile may have been
    // dropped unread.
    void checkSilence() {
        // ENet's clock in milliseconds, as of the last service call. It wraps around at 32 bits,
        // so times are compared by their signed difference: from 4294967290 to 5 is 11 ms, not a
        // huge step back.
        const enet_uint32 t = host_->serviceTime;
        if (havePolled_ && static_cast<int32_t>(t - lastPoll_) > 250) listeningSince_ = t;
        if (!havePolled_) listeningSince_ = t;
        havePolled_ = true;
        lastPoll_ = t;
        // ENet pings a peer only while none of its reliable packets waits for an answer, so one lost
        // packet, tried again later and later, can leave a live peer unheard for seconds: a peer not
        // heard for half a second is pinged every quarter second all the same, and each ping it
        // gets is answered at once.
        for (auto [peer, lastPing] : {std::pair{game_, &lastPingGame_}, std::pair{lobby_, &lastPingLobby_}})
            if (peer && peer->state == ENET_PEER_STATE_CONNECTED &&
                static_cast<int32_t>(t - peer->lastReceiveTime) >= 500 &&
                static_cast<int32_t>(t - *lastPing) >= 250) {
                // This only queues the ping; the flush at the end of poll sends it.
                enet_peer_ping(peer);
                *lastPing = t;
            }
        auto silent = [&](ENetPeer* p) {
            // A peer still connecting, or already closing, is left to ENet's own timeout.
            if (!p || p->state != ENET_PEER_STATE_CONNECTED) return false;
            // With a lossTimeout of 5 s and a 100 ms round trip the limit is 5000 + 400 = 5400 ms.
            // At 800 ms, four round trips would add 3200, so the cap makes it 7500 ms.
            const auto limit = static_cast<int32_t>(std::max(0.2, settings_.lossTimeout) * 1000.0 +
                                                    std::min<enet_uint32>(2500, 4 * p->roundTripTime));
            const auto since = static_cast<int32_t>(t - p->lastReceiveTime);
            const auto listening = static_cast<int32_t>(t - listeningSince_);
            // Both spans must exceed the limit. After a 6 s stall of our own the peer looks silent
            // for 6 s, but we have been listening for 0 ms, so it gets the full wait again.
            return since > limit && listening > limit;
        };
        if (silent(game_) && gameState_ != GameState::Connecting) {
            note("the room's game server went silent");
            // A reset drops the peer without a disconnect event, so the loss has to be handled
            // right here by calling gameLost. The lobby below works the same way.
            enet_peer_reset(game_);
            gameLost();
        }
        if (silent(lobby_) && lobbyState_ != LobbyState::Connecting) {
            note("the service went silent");
            enet_peer_reset(lobby_);
            lobbyLost();
        }
    }

    // `goodbye` is the data of the service's disconnect: why it turned the connection away.
    void lobbyLost(uint32_t goodbye = 0) {
        // Dropping the pointer is enough: ENet has already closed the peer, or checkSilence has
        // reset it. The game link is left running, and the player id and token stay, so a later
        // check-in can resume.
        lobby_ = nullptr;
        const char* why = goodbye == 1   ? "too many connections from this address"
                          : goodbye == 2 ? "it was idle too long"
                          : goodbye == 3 ? "the service is full"
                                         : nullptr;
        // A loss during check-in is the answer to that check-in and goes to its reply. Only after
        // a completed check-in is it reported through connectionLost_.
        if (lobbyState_ == LobbyState::Connecting || lobbyState_ == LobbyState::CheckingIn) {
            std::string error =
                why ? std::string("the service turned the connection away: ") + why
                : lobbyState_ == LobbyState::Connecting
                    ? "cannot reach the service at " + settings_.host + ":" + std::to_string(settings_.port)
                    : "the service closed the connection";
            // A stated reason means that the service was reached and said no. Without one,
            // failure_ keeps the Unreachable that checkIn set.
            if (why) failure_ = CheckInFailure::Refused;
            if (auto reply = std::move(checkInReply_)) post([reply, error] { reply(false, error); });
        } else if (lobbyState_ == LobbyState::CheckedIn) {
            note(std::string("connection to the service lost") + (why ? std::string(": ") + why : ""));
            post([this, what = serviceText() + (why ? std::string(", which closed the connection: ") + why : "")] {
                connectionLost_.call(LostLink::Lobby, what);
            });
        }
        lobbyState_ = LobbyState::Idle;
        // The waiting requests are taken out first, with the state already Idle, so that the map
        // is not being walked while the handlers run. Each then fails its caller with the "not
        // connected" error.
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& [id, fn] : pending)
            fn(nullptr);
        room_ = RoomInfo{};
    }

    void gameLost() {
        game_ = nullptr;
        // Read before resetGame clears the state. A link that never reached Connected only fails
        // its connect reply; an established one reports the loss and then tells the spawner that
        // it is no longer ready.
        bool wasConnected = gameState_ == GameState::Connected;
        if (auto reply = std::move(connectReply_)) post([reply] { reply(false); });
        if (wasConnected) {
            note("connection to the room's game server lost");
            post([this, what = "the game server at " + gameAddress_] {
                connectionLost_.call(LostLink::GameServer, what);
            });
            post([this] { spawnerReady_.call(false); });
        }
        resetGame();
    }

    void resetGame() {
        // Everything that belongs to one game link ends here. room_ and declared_ are kept, so the
        // same room can be joined again with the same properties.
        gameState_ = GameState::Idle;
        connectReply_ = nullptr;
        identities_.clear();
        buffers_.clear();
        lastHeard_.clear();
        outgoing_.clear();
        hostId_.clear();
        // The next link's first snapshot then sets a new tick base instead of being compared with
        // ticks of the old one.
        haveTick_ = false;
        // Values and versions stay readable, but a property counts as ready again only after the
        // server's first update on the next link.
        for (auto& [name, p] : props_)
            p.ready = false;
    }

    void onLobbyMessage(const Message& m) {
        if (auto* r = std::get_if<CheckInReply>(&m)) {
            // An answer to an earlier attempt, or one nobody is waiting for, must not complete the
            // current check-in.
            if (lobbyState_ != LobbyState::CheckingIn || r->request != checkInRequest_) return unexpected(m);
            auto reply = std::move(checkInReply_);
            checkInReply_ = nullptr;
            if (r->ok) {
                lobbyState_ = LobbyState::CheckedIn;
                failure_ = CheckInFailure::None;
                // The service's id is the one that counts, since the request may have left it
                // empty. Together with the token it lets a later check-in resume.
                playerId_ = r->playerId;
                token_ = r->token;
                hasToken_ = true;
                regions_ = r->regions;
                currentRegion_ = r->currentRegion;
                if (reply) post([reply] { reply(true, ""); });
            } else {
                lobbyState_ = LobbyState::Idle;
                failure_ = CheckInFailure::Refused;
                enet_peer_disconnect(lobby_, 0);
                // Cleared before ENet confirms the disconnect, so that its event does not reach
                // lobbyLost and get handled as a second failure.
                lobby_ = nullptr;
                if (reply) post([reply, e = r->error] { reply(false, e); });
            }
            return;
        }
        if (std::holds_alternative<LobbyConnected>(m)) {
            if (!checkedIn()) return unexpected(m);
            return post([this] { lobbyConnected_.call(); });
        }
        if (auto* r = std::get_if<RoomReady>(&m)) {
            // A notice about a room we have left or never joined is ignored. The address is stored
            // before the callback is queued, so the callback can call connectToRoom directly.
            if (r->roomId != room_.roomId) return unexpected(m);
            room_.started = true;
            room_.gameServer = r->gameServer;
            return post([this, data = RoomReadyData{r->roomId}] { roomReady_.call(data); });
        }
        if (auto* f = std::get_if<FailedToStart>(&m)) {
            return post(
                [this, data = FailedToStartData{f->roomId, f->reason}] { failedToStart_.call(data); });
        }
        uint32_t request = 0;
        std::visit(
            [&](const auto& msg) {
                // Reads the number from whichever message types have a `request` field; the others
                // leave it at 0 and are treated as unexpected below.
                if constexpr (requires { msg.request; }) request = msg.request;
            },
            m);
        auto it = pending_.find(request);
        if (request == 0 || it == pending_.end()) return unexpected(m);
        // Taken out and erased before the call, so the handler may change pending_ freely and a
        // repeated reply finds no entry.
        auto fn = std::move(it->second);
        pending_.erase(it);
        fn(&m);
    }

    void onGameMessage(const Message& m) {
        if (auto* s = std::get_if<Snapshot>(&m)) return onSnapshot(*s);
        if (auto* w = std::get_if<GameWelcome>(&m)) {
            // An accepted welcome only tells us the host. The state stays Hello until SyncDone,
            // while spawns and properties may already arrive.
            if (gameState_ != GameState::Hello) return unexpected(m);
            if (!w->ok) {
                note("the game server refused the connection: " + w->error);
                // Handled here in full: with game_ cleared, the disconnect event does not run
                // gameLost, and the caller gets only the false reply, with no report of a lost
                // connection.
                enet_peer_disconnect(game_, 0);
                game_ = nullptr;
                if (auto reply = std::move(connectReply_)) post([reply] { reply(false); });
                resetGame();
                return;
            }
            hostId_ = w->hostId;
            return;
        }
        if (gameState_ == GameState::Idle || gameState_ == GameState::Connecting) return unexpected(m);
        if (std::holds_alternative<SyncDone>(m)) {
            // Spawns and properties received during Hello have queued their callbacks already, so
            // those run before the connect reply, and the reply runs before spawnerReady_.
            gameState_ = GameState::Connected;
            if (auto reply = std::move(connectReply_)) post([reply] { reply(true); });
            connectReply_ = nullptr;
            return post([this] { spawnerReady_.call(true); });
        }
        if (auto* s = std::get_if<Spawned>(&m)) {
            NetIdentity& id = identities_[s->identity];
            id = NetIdentity{s->identity,           s->owner, s->templateIndex, s->spawnPoint,
                             s->owner == playerId_, true};
            // This entry is what allows sendTransform to accept poses for the object; other
            // players' objects get none.
            if (id.isMine) outgoing_[s->identity] = Outgoing{};
            // The callback gets a copy because a Despawned handled in the same poll can erase the
            // entry before the queue runs.
            return post([this, copy = id] { spawned_.call(copy); });
        }
        if (auto* d = std::get_if<Despawned>(&m)) {
            // All traces go together, so that an object given the same number later does not start
            // with the old one's poses or silence.
            identities_.erase(d->identity);
            buffers_.erase(d->identity);
            lastHeard_.erase(d->identity);
            outgoing_.erase(d->identity);
            return post([this, id = d->identity] { despawned_.call(id); });
        }
        if (auto* f = std::get_if<PlayerFinishedSetup>(&m))
            return post([this, p = f->playerId] { finishedSetup_.call(p); });
        if (auto* u = std::get_if<PropertyUpdate>(&m)) {
            SyncedProperty& p = props_[u->name];
            p.name = u->name;
            // An older version does not overwrite a newer value: holding 5, an update with 4 is
            // skipped, while 5 or 6 is taken. The callback is queued either way and carries the
            // value held.
            if (u->version >= p.version) {
                p.value = u->value;
                p.version = u->version;
                p.lastWriter = u->writer;
            }
            // The first update marks the property as ready and is announced as that instead of as
            // a change.
            if (u->first) {
                p.ready = true;
                return post([this, copy = p] { propertyReady_.call(copy); });
            }
            return post([this, copy = p] { propertyChanged_.call(copy); });
        }
        if (auto* c = std::get_if<PropertyConflict>(&m)) {
            SyncedProperty& p = props_[c->name];
            p.name = c->name;
            if (c->version >= p.version) {
                // The other side's value becomes the current one; the callback also gets it
                // separately and can settle the matter through resolveConflict.
                p.value = c->remote;
                p.version = c->version;
            }
            // Kept apart from the property's own version, which later updates can raise before the
            // caller has chosen.
            conflictVersion_[c->name] = c->version;
            return post([this, copy = p, remote = c->remote] { propertyConflict_.call(copy, remote); });
        }
        if (auto* h = std::get_if<HostChanged>(&m)) {
            hostId_ = h->hostId;
            room_.isOwner = hostId_ == playerId_;  // the room passed to the next player
            return;
        }
        // A known message that needs no action here; returning early keeps it out of the
        // unexpected count.
        if (std::holds_alternative<PlayerLeft>(m)) return;
        unexpected(m);
    }

    void onSnapshot(const Snapshot& s) {
        // Snapshots count from Hello on, so poses can already be there when the room reports
        // itself connected.
        if (gameState_ != GameState::Connected && gameState_ != GameState::Hello) return;
        if (haveTick_) {
            // The 16-bit tick wraps, and the signed difference handles that: from 65535 to 2 is
            // +3, from 2 back to 65535 is −3. A delta of zero or less is a duplicate or a late
            // snapshot and is dropped whole, so the time given to the buffers never runs
            // backwards.
            auto delta = static_cast<int16_t>(s.tick - lastTick_);
            if (delta <= 0) {
                ++stats_.outOfOrder;
                return;
            }
            // The wide counter carries on past the wrap: 65535 + 3 = 65538, which is 3276.9 s of
            // server time, where the raw tick would jump back to 0.1 s.
            tickCount_ += delta;
        } else {
            tickCount_ = s.tick;
            haveTick_ = true;
        }
        lastTick_ = s.tick;
        ++stats_.snapshots;
        stats_.snapshotRecords += s.records.size();
        stats_.snapshotBytes += 3 + s.records.size() * kTransformRecordSize;
        double serverTime = static_cast<double>(tickCount_) * kTickSeconds;
        for (auto& r : s.records) {
            auto it = identities_.find(r.identity);
            // Our own objects are driven locally and must not be pulled back to the server's older
            // pose. Unknown ones are skipped because operator[] below would create a buffer for an
            // object that does not exist here.
            if (it == identities_.end() || it->second.isMine) continue;
            // The buffer gets both clocks: the server's time of the pose and our time of its
            // arrival.
            buffers_[r.identity].push(serverTime, dequantise(r), now_);
            lastHeard_[r.identity] = now_;
        }
    }

    void sendTransforms() {
        if (gameState_ != GameState::Connected) return;
        // A rate of 20 per second gives 0.05 s; rates below 1 are raised to 1, which also avoids
        // dividing by zero.
        double interval = 1.0 / std::max(1.0, settings_.transformRate);
        for (auto& [id, out] : outgoing_) {
            // An object whose pose was not set again since its last send costs nothing.
            if (!out.fresh || now_ < out.nextSend) continue;
            auto ident = identities_.find(id);
            // `fresh` stays set while realtime updates are off, so the latest pose goes out as
            // soon as they are turned on again.
            if (ident == identities_.end() || !ident->second.realtime) continue;
            // Counting on from the planned time keeps the average rate although polls come late:
            // planned for 1.00 and sent at 1.01, the next is due at 1.05. After a pause until 3.00
            // the second term gives 2.975, so at most one send comes early instead of a burst
            // catching up.
            out.nextSend = std::max(out.nextSend + interval, now_ - interval * 0.5);
            out.fresh = false;
            // The number is raised before use, so the first update carries 1; after 65535 it wraps
            // to 0.
            sendTo(game_, TransformUpdate{++out.sequence, quantise(id, out.t)}, Channel::Realtime);
        }
    }

    void unexpected(const Message& m) {
        // Counted every time but logged only for the first five, like malformed messages.
        if (++stats_.unexpected <= 5) note(std::string("ignored an unexpected ") + messageName(m));
    }

    ClientSettings settings_;
    Log* log_;
    ENetHost* host_ = nullptr;
    ENetPeer* lobby_ = nullptr;
    ENetPeer* game_ = nullptr;
    LobbyState lobbyState_ = LobbyState::Idle;
    GameState gameState_ = GameState::Idle;
    double now_ = 0.0;

    std::string checkInId_;
    StatusReply checkInReply_;
    uint32_t checkInRequest_ = 0;
    std::string playerId_;
    Token token_{};
    bool hasToken_ = false, resume_ = false;
    CheckInFailure failure_ = CheckInFailure::None;
    std::vector<RegionEntry> regions_;
    std::string currentRegion_;
    // Empty while in no room. Lobby replies, RoomReady and HostChanged update it, and losing the
    // lobby clears it.
    RoomInfo room_;
    std::string gameAddress_;  ///< the game server connected to ("host:port")
    bool havePolled_ = false;
    enet_uint32 lastPoll_ = 0, listeningSince_ = 0;  ///< ENet times: the last poll, the end of our last stall
    enet_uint32 lastPingGame_ = 0, lastPingLobby_ = 0;  ///< ENet times of our own last pings
    std::string hostId_;
    uint32_t nextRequest_ = 1;
    std::map<uint32_t, std::function<void(const Message*)>> pending_;
    std::function<void(bool)> connectReply_;
    std::vector<std::function<void()>> queue_;

    std::map<uint8_t, NetIdentity> identities_;
    // An entry appears with an object's first snapshot record, not with its spawn.
    mutable std::map<uint8_t, TransformBuffer> buffers_;  // mutable: the lead follows the link
    std::map<uint8_t, double> lastHeard_;  ///< poll time of each remote object's latest transform
    std::map<uint8_t, Outgoing> outgoing_;
    std::map<std::string, PropertyValue> declared_;
    std::map<std::string, SyncedProperty> props_;
    std::map<std::string, uint32_t> conflictVersion_;
    bool haveTick_ = false;
    uint16_t lastTick_ = 0;
    // The tick without wrap-around; multiplied by kTickSeconds it is the server time handed to the
    // buffers.
    int64_t tickCount_ = 0;
    ClientStats stats_;
    std::vector<uint8_t> buffer_;
};

}  // namespace

std::unique_ptr<NetClient> makeEnetClient(const ClientSettings& settings, Log* log) {
    // Opens no socket yet; that waits for the first checkIn. The settings are copied, but `log` is
    // kept as a plain pointer, so it may be null and otherwise must outlive the client.
    return std::make_unique<EnetClient>(settings, log);
}

}  // namespace pr::net
