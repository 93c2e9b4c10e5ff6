// The service core: ENet host, connections, decoding and rejecting, timers.

#include "server.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include <sys/random.h>

#include <cerrno>

namespace prs {

std::vector<RegionEntry> builtInRegions() {
    return {{"eu", "Europe"}, {"us", "North America"}, {"asia", "Asia"}};
}

namespace {

// Shared by every Server in the process, so that a second one does not initialize ENet again.
std::once_flag enetOnce;

// The question mark stays in the text when ENet cannot convert the address, so a log line still
// has something to show.
std::string addressText(const ENetAddress& a) {
    char ip[64] = "?";
    enet_address_get_host_ip(&a, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(a.port);
}

}  // namespace

// The workers_ initializer reads config_, which works because the class declares config_ first;
// members are built in the order of declaration, not of this list.
Server::Server(ServerConfig config, std::shared_ptr<Registry> registry, LogFn log)
    : config_(std::move(config)),
      registry_(std::move(registry)),
      log_(std::move(log)),
      workers_(std::make_unique<RegistryWorkers>(config_.registryThreads)),
      rng_(std::random_device{}()) {
    // An empty log function becomes one that does nothing, so the rest of the class calls log_
    // without a check.
    if (!log_) log_ = [](std::string_view) {};
}

// The workers have to be joined while the members their jobs reach through `this` still exist, so
// the shutdown comes before any member is destroyed. After runUntil() it finds no host and returns
// at once.
Server::~Server() {
    shutdown();
}

// Seconds on the steady clock, which does not jump when the system time is changed. Only
// differences between two values mean anything.
double Server::now() const {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

bool Server::start(std::string& error) {
    std::call_once(enetOnce, [] { enet_initialize(); });
    ENetAddress address{};
    address.port = config_.port;
    // Any other text is tried first as a numeric address and then as a host name to resolve; only
    // when both fail is the bind address refused.
    if (config_.bind == "0.0.0.0" || config_.bind == "*") {
        address.host = ENET_HOST_ANY;
    } else if (enet_address_set_host_ip(&address, config_.bind.c_str()) != 0 &&
               enet_address_set_host(&address, config_.bind.c_str()) != 0) {
        error = "cannot use the bind address \"" + config_.bind + "\"";
        return false;
    }
    // A few peers beyond the limit, so that a connection over it still arrives and can be turned
    // away (ENet itself ignores a connection attempt once every peer is in use).
    host_ = enet_host_create(&address, config_.maxConnections + 64, kChannelCount, 0, 0);
    // On this path host_ stays null, which turns step() and shutdown() into no-ops for a server
    // that never started.
    if (host_ == nullptr) {
        error = "cannot listen on " + config_.bind + ":" + std::to_string(config_.port) + " (port in use?)";
        return false;
    }
    // Room for a few rounds of every client's packets: a round of the loop takes in what came
    // since the last one, and a socket that overflows meanwhile drops pings and acks, which ENet
    // then takes for a lost peer. (The kernel caps it at net.core.rmem_max / wmem_max.)
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 << 20);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 4 << 20);
    // ENet refuses anything much larger than our largest message before it is even assembled.
    host_->maximumPacketSize = 4 * kMaxMessageSize;
    host_->maximumWaitingData = 64 * kMaxMessageSize;
    ENetAddress bound{};
    // Reads the port back from the socket, because a configured port of 0 lets the system choose
    // one.
    enet_socket_get_address(host_->socket, &bound);
    port_ = bound.port;
    std::string publicHost = config_.publicHost;
    if (publicHost.empty()) {
        publicHost = address.host == ENET_HOST_ANY ? "127.0.0.1" : config_.bind;
        if (address.host == ENET_HOST_ANY && !config_.lobbyOnly)
            log_("warning: listening on every interface without --public-host; rooms announce 127.0.0.1");
    }
    gameAddress_ = publicHost + ":" + std::to_string(port_);
    log_("listening on " + config_.bind + ":" + std::to_string(port_) + " with the " + registry_->describe());
    if (!config_.lobbyOnly) {
        std::string served;
        for (auto& r : config_.regions)
            if (servesRegion(r.name)) served += (served.empty() ? "" : ", ") + r.name;
        log_("game server " + gameAddress_ + " for regions: " + (served.empty() ? "none" : served));
    }
    // Makes the first announcement due at once. It comes after gameAddress_ is set, since the
    // announcing job reads that string on a worker thread.
    nextAnnounce_ = 0;
    runTimers();
    return true;
}

void Server::runUntil(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto round = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(config_.minRoundSeconds));
    // Puts the previous round one full round in the past, so the first one starts without a wait.
    auto last = Clock::now() - round;
    while (!stop.load()) {
        // A round that came soon after the last one waits for the rest of it: ENet's every round
        // visits each of its connection slots, so a busy service takes in a round's worth of packets
        // at once (the socket holds them meanwhile) instead of waking for every one.
        if (auto next = last + round; Clock::now() < next) std::this_thread::sleep_until(next);
        // Taken after the sleep, so rounds are spaced from start to start. With a 2 ms round, one
        // that works for 1.5 ms is followed by a sleep of about 0.5 ms, and one that takes 3 ms by
        // none.
        last = Clock::now();
        // While the registry has answers to come, look for them often; the network wakes the
        // loop by itself.
        step(inFlight_ > 0 ? 1 : 5);
    }
    shutdown();
}

// Finds a connection by its serial, or null once it has gone. Work that finishes later keeps the
// serial instead of a pointer, because the connection may be freed before the answer is back.
Server::Connection* Server::connectionOf(uint32_t serial) {
    auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? nullptr : it->second;
}

// Takes the whole list under the lock and runs it without the lock, so the workers can deliver
// further results meanwhile; those wait for the next call.
void Server::runCompletions() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(completionsMutex_);
        ready.swap(completions_);
    }
    // Counted down before the callbacks run, since a callback may call async() and count up again.
    // The minimum keeps the unsigned counter from wrapping below zero.
    inFlight_ -= std::min(inFlight_, ready.size());
    for (auto& fn : ready) fn();
}

void Server::step(int timeoutMs) {
    if (host_ == nullptr) return;
    ++rounds_;
    ENetEvent ev;
    // Positive means an event, zero none and negative a failure. On the last two the loop below is
    // skipped, but completions and timers still run.
    int got = enet_host_service(host_, &ev, static_cast<enet_uint32>(timeoutMs));
    // ENet takes in at most 256 datagrams a pass: after a full one, another pass at once.
    int sincePass = 0, passes = 1;
    // The limit on events keeps a steady stream of packets from holding off the completions and
    // timers below for good.
    for (int n = 0; got > 0 && n < 16384; ++n, ++sincePass) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                onConnect(ev.peer);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                onDisconnect(ev.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                onReceive(ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength);
                // A received packet belongs to the caller, so it is destroyed here whatever
                // onReceive() made of it; its data must not be used after this.
                enet_packet_destroy(ev.packet);
                break;
            default:
                break;
        }
        // Only hands out events ENet has already queued and does not read the socket; the
        // zero-timeout service call below does that. It is made when the queue is empty after a
        // pass that brought 128 events or more, and at most seven times a round, so a quiet round
        // costs no extra pass.
        got = enet_host_check_events(host_, &ev);
        if (got == 0 && sincePass >= 128 && passes < 8) {
            got = enet_host_service(host_, &ev, 0);
            sincePass = 0;
            ++passes;
        }
    }
    runCompletions();
    runTimers();
}

void Server::shutdown() {
    // Both runUntil() and the destructor end up here, so a second call has to do nothing.
    if (host_ == nullptr || stopped_) return;
    stopped_ = true;
    log_("shutting down: " + std::to_string(connections_.size()) + " connections");
    // Answers that have already arrived take effect while their connections still exist, before
    // the goodbyes below.
    runCompletions();
    for (auto& [peer, c] : connections_) {
        if (c->kind == Kind::Lobby) lobbyGone(*c);
        if (c->kind == Kind::Game) gameGone(*c);
        // The lobby or game side has been released just above; as New, the connection has nothing
        // left to release.
        c->kind = Kind::New;
        enet_peer_disconnect(peer, 0);
    }
    // Give the goodbyes a moment to leave.
    ENetEvent ev;
    auto until = now() + 0.3;
    // Connections are erased here directly and not through onDisconnect(), because their lobby and
    // game sides are already released. Packets still arriving are destroyed unread, and a peer
    // that never answers costs at most 0.3 seconds in all.
    while (!connections_.empty() && now() < until) {
        if (enet_host_service(host_, &ev, 10) > 0) {
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) connections_.erase(ev.peer);
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    if (!config_.lobbyOnly)
        for (auto& r : config_.regions)
            if (servesRegion(r.name))
                workers_->post(r.name, [this, region = r.name] { registry_->withdrawGameServer(region, gameAddress_); });
    // What the goodbyes left for the registry (kept seats, released check-ins) is done before the
    // workers stop; nobody is left to hear the answers.
    stopping_ = true;
    // Destroying the workers runs every queued job and joins the threads. The jobs still use
    // registry_, completions_ and its mutex, so nothing of that may go earlier. With stopping_
    // set, patiently() makes no further retries, which would otherwise hold up the join.
    workers_.reset();
    // The last jobs have added completions that nobody will run; they are dropped before the
    // connections they might look up.
    completions_.clear();
    bySerial_.clear();
    connections_.clear();
    enet_host_flush(host_);
    enet_host_destroy(host_);
    host_ = nullptr;
    std::string dropped;
    // Indexed by the value of Drop, so the order has to follow that enum, and a new reason needs a
    // name here too.
    const char* names[] = {"malformed", "oversized", "out of order", "not allowed", "over the rate limit"};
    for (size_t i = 0; i < static_cast<size_t>(Drop::Count); ++i)
        dropped += std::string(i ? ", " : "") + std::to_string(stats_.dropped[i].load()) + " " + names[i];
    log_("served " + std::to_string(stats_.connections.load()) + " connections, " +
         std::to_string(stats_.messages.load()) + " messages in " + std::to_string(rounds_) +
         " rounds; dropped " + dropped);
    if (!writeMicros_.empty()) {
        std::sort(writeMicros_.begin(), writeMicros_.end());
        // Picks the sample at a fraction of the sorted list. With 150 samples, 0.5 gives index 75,
        // 0.99 gives 148, and 1.0 would give 150, one past the end, so it is held to 149.
        auto at = [&](double q) {
            return writeMicros_[std::min(writeMicros_.size() - 1, size_t(q * writeMicros_.size()))];
        };
        char line[160];
        std::snprintf(line, sizeof line,
                      "property writes: %zu, registry time p50 %.1f us, p99 %.1f us, max %.1f us",
                      writeCount_, at(0.5), at(0.99), at(1.0));
        log_(line);
    }
    log_("stopped");
}

// Decides by address first, then by how full the service is. With the default limits, an address
// may hold 64 connections; once 3744 are open (4000 less 256), only an address that holds none
// gets in; at 4000 such a newcomer needs another connection to give way. The new connection is not
// counted here but in onConnect().
bool Server::admit(const std::string& ip) {
    AddressUse& use = addresses_[ip];
    if (use.connections >= config_.maxConnectionsPerAddress) return false;
    const size_t open = connections_.size();
    // A reserve as large as the limit gives 0 instead of an unsigned wrap, and then every address
    // is held to one connection.
    const size_t reserveFrom =
        config_.maxConnections > config_.reservedConnections ? config_.maxConnections - config_.reservedConnections : 0;
    if (open >= reserveFrom && use.connections > 0) return false;
    if (open < config_.maxConnections) return true;
    // Full: the oldest connection that has not checked in yet, of the address holding the most,
    // makes room for the newcomer.
    Connection* victim = nullptr;
    for (auto& [p, c] : connections_) {
        // Only connections that have not become lobby or game connections can be picked, so a
        // player who is already in never loses the place to a newcomer.
        if (c->kind != Kind::New || c->closing) continue;
        // Serials count up, so the lower one is older. If one address holds three connections,
        // among them the candidates #7 and #9, and another holds only #2, then #7 is closed: the
        // address's count goes before age. The tie-break also makes the choice independent of the
        // map's order.
        if (!victim || addresses_[c->ip].connections > addresses_[victim->ip].connections ||
            (addresses_[c->ip].connections == addresses_[victim->ip].connections && c->serial < victim->serial))
            victim = c.get();
    }
    if (!victim) return false;
    log_("closing #" + std::to_string(victim->serial) + " to make room for a new player");
    // Copied out because onDisconnect() frees the connection that victim points to.
    ENetPeer* vp = victim->peer;
    // enet_peer_disconnect_now() raises no disconnect event on this side, so the bookkeeping has
    // to be done by hand.
    onDisconnect(vp);
    enet_peer_disconnect_now(vp, static_cast<enet_uint32>(Goodbye::Full));
    return true;
}

// Gives back one connection of the address. The entry stays as long as a connection or a check-in
// counts against it, and its check-in bucket with it.
void Server::forget(Connection& c) {
    auto it = addresses_.find(c.ip);
    if (it == addresses_.end()) return;
    if (it->second.connections > 0) --it->second.connections;
    if (it->second.connections == 0 && it->second.checkIns == 0) addresses_.erase(it);
}

void Server::onConnect(ENetPeer* peer) {
    char ip[64] = "?";
    enet_address_get_host_ip(&peer->address, ip, sizeof ip);
    if (!admit(ip)) {
        // Turned away before it costs anything; the first few are logged, then every hundredth.
        if (++stats_.turnedAway <= 5 || stats_.turnedAway % 1000 == 0)
            log_("turned away a connection from " + std::string(ip) + " (" +
                 std::to_string(stats_.turnedAway.load()) + " so far)");
        // admit() creates an entry for any address it looks up; without this, refused addresses
        // that hold nothing would pile up in the map.
        if (auto it = addresses_.find(ip); it != addresses_.end() && it->second.connections == 0 &&
                                           it->second.checkIns == 0)
            addresses_.erase(it);
        enet_peer_disconnect_now(peer, static_cast<enet_uint32>(Goodbye::TooManyConnections));
        return;
    }
    auto c = std::make_unique<Connection>();
    c->peer = peer;
    c->serial = nextSerial_++;
    c->address = addressText(peer->address);
    c->ip = ip;
    c->connectedAt = now();
    c->lastHeard = c->connectedAt;
    AddressUse& use = addresses_[c->ip];
    // Only an address that held nothing gets a fresh bucket. Filling it for each connection would
    // let an address regain its check-in allowance by connecting once more.
    if (use.connections == 0 && use.checkIns == 0)
        use.checkInBucket = TokenBucket(config_.checkInRate, config_.checkInBurst);
    ++use.connections;
    if (use.connections > stats_.mostFromOneAddress) stats_.mostFromOneAddress = use.connections;
    c->reliable = TokenBucket(config_.reliableRate, config_.reliableBurst);
    c->realtime = TokenBucket(config_.realtimeRate, config_.realtimeBurst);
    peer->data = c.get();
    bySerial_[c->serial] = c.get();
    ++stats_.connections;
    log_("connection #" + std::to_string(c->serial) + " from " + c->address);
    // Moving the unique_ptr does not move the Connection, so the raw pointers stored in bySerial_
    // and peer->data stay valid until onDisconnect() removes them.
    connections_[peer] = std::move(c);
}

// Releases the lobby or game side first, while the connection is still complete and can be found
// by its serial, then the address count, then the lookups. Erasing the map entry comes last
// because it frees c. A peer without an entry, such as one turned away on connecting, is ignored.
void Server::onDisconnect(ENetPeer* peer) {
    auto it = connections_.find(peer);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    if (c.kind == Kind::Lobby) lobbyGone(c);
    if (c.kind == Kind::Game) gameGone(c);
    log_("connection #" + std::to_string(c.serial) + (c.player.empty() ? "" : " (" + c.player + ")") +
         " closed");
    forget(c);
    bySerial_.erase(c.serial);
    // ENet reuses its peer slots, so no pointer to the freed connection may stay behind in one.
    peer->data = nullptr;
    connections_.erase(it);
}

// Runs the checks from cheap to costly: closing, rate limit, decoding, channel. Only a message
// that passes them all is held or handled; messages on a closing connection are dropped without
// being counted.
void Server::onReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size) {
    auto it = connections_.find(peer);
    if (it == connections_.end()) return;
    Connection& c = *it->second;
    if (c.closing) return;
    ++stats_.messages;
    c.lastHeard = now();
    bool realtime = channel == static_cast<uint8_t>(Channel::Realtime);
    // The token is taken before decoding, so malformed messages use up the allowance too and
    // cannot cause unlimited decoding.
    if (!(realtime ? c.realtime : c.reliable).take(now()))
        return reject(c, Drop::RateLimited, "over the rate limit");
    Message m;
    DecodeStatus s = decode(data, size, m);
    if (s != DecodeStatus::Ok)
        return reject(c, s == DecodeStatus::Oversized ? Drop::Oversized : Drop::Malformed,
                      std::string(decodeStatusName(s)) + " message of " + std::to_string(size) + " bytes");
    bool isTransform = std::holds_alternative<TransformUpdate>(m);
    // Transforms belong on the realtime channel and everything else off it, so a mismatch in
    // either direction is rejected.
    if (isTransform != realtime || channel >= kChannelCount)
        return reject(c, Drop::NotAllowed, std::string(messageName(m)) + " on the wrong channel");
    // While a lookup runs, c.kind is not settled yet, so the message cannot be dispatched. What is
    // held has already paid its token and been decoded, so only handle() is left to do. The limit
    // of 256 bounds the memory one waiting connection can take.
    if (c.awaiting) {
        if (c.held.size() >= 256) return reject(c, Drop::RateLimited, "too much before the answer to its hello");
        c.held.emplace_back(std::move(m), channel);
        return;
    }
    handle(c, m, channel);
}

// What a message means depends on the connection's kind. A wrong first message is rejected but
// leaves the connection New, so it can still check in until helloTimeout runs out.
void Server::handle(Connection& c, Message& m, uint8_t channel) {
    switch (c.kind) {
        case Kind::New:
            if (auto* ci = std::get_if<CheckIn>(&m)) return onCheckIn(c, *ci);
            if (auto* gh = std::get_if<GameHello>(&m)) return onGameHello(c, *gh);
            return reject(c, Drop::NotAllowed, std::string(messageName(m)) + " before check-in");
        case Kind::Lobby:
            return handleLobby(c, m);
        case Kind::Game:
            return handleGame(c, m, channel);
    }
}

void Server::reject(Connection& c, Drop why, std::string_view what) {
    ++stats_.dropped[static_cast<size_t>(why)];
    ++c.rejected;
    // Logs rejections 1 to 5, then 100, 200 and so on, so one connection cannot flood the log; the
    // running total is added from the sixth on.
    if (c.rejected <= 5 || c.rejected % 100 == 0)
        log_("rejected from #" + std::to_string(c.serial) + (c.player.empty() ? "" : " (" + c.player + ")") +
             ": " + std::string(what) +
             (c.rejected > 5 ? " [" + std::to_string(c.rejected) + " so far]" : ""));
    if (c.rejected >= config_.maxRejectedPerConnection && !c.closing) {
        log_("closing #" + std::to_string(c.serial) + ": too many rejected messages");
        close(c);
    }
}

void Server::send(Connection& c, const Message& m, Channel channel) {
    // One buffer serves every send and keeps its capacity. enet_packet_create() copies the bytes,
    // so the next call may overwrite them. This relies on send() being called from the loop thread
    // alone.
    buffer_.clear();
    encode(m, buffer_);
    enet_uint32 flags = channel == Channel::Realtime ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* p = enet_packet_create(buffer_.data(), buffer_.size(), flags);
    // ENet takes over the packet only when the send succeeds; after a failure it is still ours to
    // destroy.
    if (enet_peer_send(c.peer, static_cast<enet_uint8>(channel), p) != 0) enet_packet_destroy(p);
}

// Lets packets already queued go out before the disconnect. The Connection lives on until the
// disconnect event reaches onDisconnect(), and until then the closing flag makes onReceive()
// ignore it.
void Server::close(Connection& c) {
    if (c.closing) return;
    c.closing = true;
    enet_peer_disconnect_later(c.peer, 0);
}

std::string Server::newToken(Token& token) {
    // From the kernel's random source, never from the service's own generator, whose outputs (the
    // assigned player ids) anyone can see: a token proves a check-in and must not be guessable.
    size_t got = 0;
    while (got < token.size()) {
        // The call may deliver fewer bytes than asked, so each turn continues at `got`. An
        // interrupted call is simply repeated; any other error fills the rest from
        // std::random_device.
        ssize_t n = getrandom(token.data() + got, token.size() - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            std::random_device dev;  // reads the same kernel source through the library
            for (; got < token.size(); ++got) token[got] = static_cast<uint8_t>(dev());
        }
    }
    return tokenHex(token);
}

void Server::runTimers() {
    double t = now();
    if (t >= nextSnapshot_) {
        // Adding to the due time, not to t, keeps the average rate: due at 10.00 and run at 10.02,
        // the next is due at 10.05. After a stall until 12.00 the due time becomes 11.95, so the
        // missed snapshots are skipped instead of about forty being sent in a row.
        nextSnapshot_ = std::max(nextSnapshot_ + 0.05, t - 0.05);
        sendSnapshots();
    }
    // While the previous check is out, the due time is left alone, so the next one starts in the
    // first round after the flag clears. The seat expiry below works the same way.
    if (t >= nextReadyCheck_ && !readyCheckBusy_) {
        nextReadyCheck_ = t + 0.1;
        checkRoomsReady();
    }
    if (t >= nextExpiry_ && !expiryBusy_) {
        nextExpiry_ = t + 0.5;
        expireSeats();
    }
    // Unlike the sweeps above, this one moves its due time even while a sync is out, because the
    // connection timeouts below share the same one-second beat. A helloTimeout of 10 s therefore
    // takes effect between roughly 10 and 11 s.
    if (t >= nextRoomSync_) {
        nextRoomSync_ = t + 1.0;
        if (!syncBusy_) syncRooms();
        // Closing a connection here only marks it and asks ENet to disconnect; the entry is erased
        // on a later event, so the map does not change under this loop.
        for (auto& [peer, c] : connections_)
            // A connection whose check-in or hello is being looked up has said what it came for.
            if (c->kind == Kind::New && !c->closing && !c->awaiting && t - c->connectedAt > config_.helloTimeout) {
                log_("closing #" + std::to_string(c->serial) + ": no check-in within " +
                     std::to_string(static_cast<int>(config_.helloTimeout)) + " s");
                close(*c);
            } else if (c->kind == Kind::Lobby && !c->closing && c->roomId.empty() &&
                       t - c->lastHeard > config_.lobbyIdleTimeout) {
                log_("closing #" + std::to_string(c->serial) + " (" + c->player + "): idle in the lobby");
                ++stats_.idleClosed;
                // Does by hand what close() does, because close() sends a plain goodbye and this
                // one has to carry the reason.
                c->closing = true;
                enet_peer_disconnect_later(c->peer, static_cast<enet_uint32>(Goodbye::Idle));
            }
    }
    if (t >= nextLease_ && !leaseBusy_) {
        nextLease_ = t + 10.0;
        // A copy of what the worker needs. The worker must not touch a Connection, which the loop
        // may change or free while the sweep runs.
        struct Lease {
            uint32_t serial;
            std::string player, holder;
            bool lost = false;
        };
        std::vector<Lease> leases;
        for (auto& [peer, c] : connections_)
            if (c->kind == Kind::Lobby && !c->closing) leases.push_back({c->serial, c->player, c->holder});
        if (!leases.empty()) {
            // Set only when a job is really posted, as only that job's completion clears it;
            // setting it for an empty list would stop the renewals for good.
            leaseBusy_ = true;
            async(kSweep,
                  [leases = std::move(leases)](Registry& reg) mutable {
                      // A registry that cannot be reached takes nobody's check-in away.
                      for (Lease& l : leases) l.lost = !reg.claimPlayer(l.player, l.holder, 30000) && reg.healthy();
                      return leases;
                  },
                  [this](std::vector<Lease> leases) {
                      leaseBusy_ = false;
                      for (Lease& l : leases)
                          if (Connection* c = l.lost ? connectionOf(l.serial) : nullptr) {
                              log_(c->player + " lost their check-in; closing #" + std::to_string(c->serial));
                              close(*c);
                          }
                  });
        }
    }
    if (t >= nextAnnounce_) {
        nextAnnounce_ = t + 2.0;
        if (!config_.lobbyOnly)
            for (auto& r : config_.regions)
                if (servesRegion(r.name))
                    workers_->postSweep([this, region = r.name] {
                        // Runs on the sweep thread, so the time is read when the job runs, not
                        // when it was queued. The job is posted directly and not through async(),
                        // since there is no answer for the loop to wait for, and inFlight_ stays
                        // as it is.
                        registry_->announceGameServer(region, gameAddress_, wallClockMs(), 10000);
                    });
    }
}

// lobbyOnly wins over any list, and an empty gameRegions means every region; otherwise the name
// has to match exactly.
bool Server::servesRegion(const std::string& region) const {
    if (config_.lobbyOnly) return false;
    if (config_.gameRegions.empty()) return true;
    for (auto& r : config_.gameRegions)
        if (r == region) return true;
    return false;
}

}  // namespace prs
