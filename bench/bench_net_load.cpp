// Load test of pocketrace-server on loopback: ROOMS rooms of two simulated clients each check in,
// meet, start, connect, spawn a car and drive it for SECONDS seconds at 20 transform updates a
// second, while both keep incrementing a shared counter (compare and set, conflicts resolved to the
// remote value + 1, as the online race does) and each writes a string of its own.
// Reports the service's CPU and memory, bytes per car per snapshot, property write times and
// whether any write was lost or misapplied, each goal beside its figure with "ok" or "MISS".
// With --servers 2 two service processes share one Redis (a private redis-server on a unix socket
// unless --redis names one): each room's owner checks in on one, its guest on the other.
//
//   bench_net_load [--rooms N] [--seconds S] [--servers 1|2] [--threads N] [--server PATH] [--redis URL]
//                  (defaults: 200 rooms, 60 s, one server, 4 client threads, the in-memory registry)
//   e.g. bench_net_load --rooms 1000 --seconds 30          the 1000-room run
//        bench_net_load --rooms 500 --servers 2 --seconds 30   two servers over one Redis

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_client.h"

using namespace pr::net;

namespace {

// Forks the server, reads its port from its log and then runs the simulated clients from a single
// thread, with poll() as their heartbeat. Callbacks note progress in the Driver records, and
// main() moves on from check-in to join, start, connect and spawn once pump() sees the flags it
// waits for. While driving, each confirmed counter write is tallied by its writer, so the tallies
// of a pair give the value both must see at the end. ServerProcess::drain() has to run throughout,
// because a full log pipe would stall the server being measured.
double nowSeconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

struct ServerProcess {
    pid_t pid = -1;
    int out = -1;
    std::string output;  // the start of the log
    std::string tail;    // its latest part
    uint16_t port = 0;

    bool start(const std::string& program, const std::string& redis) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            // Every simulated player comes from this one address: lift the per-address limits.
            std::vector<const char*> argv{program.c_str(), "--port", "0", "--reserved-connections", "0",
                                          "--max-connections-per-address", "20000",
                                          "--max-check-ins-per-address", "20000", "--check-in-rate", "100000"};
            if (!redis.empty()) {
                argv.push_back("--redis");
                argv.push_back(redis.c_str());
            }
            argv.push_back(nullptr);
            execv(program.c_str(), const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        double start = nowSeconds();
        while (nowSeconds() - start < 20.0) {
            drain();
            auto at = output.find("listening on ");
            auto end = output.find(" with the ", at);
            if (at != std::string::npos && end != std::string::npos) {
                auto colon = output.rfind(':', end);
                port = static_cast<uint16_t>(std::stoi(output.substr(colon + 1, end - colon - 1)));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The log is read and thrown away as it comes, so the pipe never fills.
    void drain() {
        char buf[65536];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0) {
            if (output.size() < 1 << 16) output.append(buf, static_cast<size_t>(n));
            tail.append(buf, static_cast<size_t>(n));
            if (tail.size() > 1 << 16) tail.erase(0, tail.size() - (1 << 15));
        }
    }
    /// CPU seconds used so far (user + system).
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), {});
        auto close = all.rfind(')');
        std::istringstream rest(all.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    /// A "VmRSS"/"VmHWM" figure of /proc/PID/status in MiB.
    double memoryMiB(const std::string& key) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
        return 0;
    }
    int stop() {
        kill(pid, SIGTERM);
        int status = 0;
        double start = nowSeconds();
        while (waitpid(pid, &status, WNOHANG) == 0) {
            drain();
            if (nowSeconds() - start > 20.0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid = -1;
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Leaves kind at its default, where textValue() has to set it.
PropertyValue intValue(int v) {
    PropertyValue p;
    p.intValue = v;
    return p;
}
PropertyValue textValue(const std::string& s) {
    PropertyValue p;
    p.kind = PropertyValue::Kind::String;
    p.stringValue = s;
    return p;
}

// One simulated client. Drivers 2k and 2k+1 form a pair, and the callbacks keep pointers to these
// records, so the vector must not grow or move once they are registered.
struct Driver {
    std::unique_ptr<NetClient> client;
    std::string id;
    std::string ownProperty;
    int index = 0;
    bool checkedIn = false, joined = false, ready = false, connected = false;
    std::string roomId;
    int car = -1;
    int carsSeen = 0;
    // The counter increment in flight: when it was first written and the value written last.
    bool writing = false;
    // Not reset by a conflict, so the measured round trip includes the retries.
    double writeStart = 0;
    // Counter increments of this client that were accepted. The counter starts at 0 and each adds
    // one, so the sum over a pair is its expected value.
    int confirmed = 0;
    int conflicts = 0;
    int ownWrites = 0;
    std::string lastOwnValue;
    // Both clients of a room get the same first time, which provokes conflicts: drivers 6 and 7
    // are room 3 and start 0.03 s in. From room 50 on the offsets repeat.
    double nextWrite = 0;
};

/// The service processes of a run.
struct Fleet {
    std::vector<std::unique_ptr<ServerProcess>> list;
    std::string output, tail;  // of the first one
    void drain() {
        for (auto& p : list) p->drain();
        if (!list.empty()) output = list[0]->output, tail = list[0]->tail;
    }
    double cpuSeconds() const {
        double sum = 0;
        for (auto& p : list) sum += p->cpuSeconds();
        return sum;
    }
    double memoryMiB(const std::string& key) const {
        double sum = 0;
        for (auto& p : list) sum += p->memoryMiB(key);
        return sum;
    }
    int stop() {
        int worst = 0;
        for (auto& p : list)
            if (int code = p->stop(); code != 0) worst = code;
        drain();
        return worst;
    }
};

/// A redis-server of the run's own on a unix socket in a temporary folder.
struct PrivateRedis {
    pid_t pid = -1;
    std::string dir, socket;
    bool start() {
        const char* program = access("/usr/bin/redis-server", X_OK) == 0 ? "/usr/bin/redis-server" : nullptr;
        if (!program) return false;
        char tmpl[] = "/tmp/bench-net-redis-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        socket = dir + "/redis.sock";
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(program, program, "--port", "0", "--unixsocket", socket.c_str(), "--save", "", "--appendonly",
                  "no", "--dir", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 400 && access(socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return access(socket.c_str(), F_OK) == 0;
    }
    ~PrivateRedis() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!socket.empty()) unlink(socket.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

bool pump(std::vector<Driver>& drivers, const std::function<bool()>& done, double limit, Fleet& server) {
    double start = nowSeconds();
    while (!done()) {
        double now = nowSeconds();
        for (auto& d : drivers)
            if (d.client) d.client->poll(now);
        server.drain();
        if (now - start > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

template <class F>
bool all(std::vector<Driver>& drivers, F f) {
    return std::all_of(drivers.begin(), drivers.end(), f);
}

int fail(const std::string& what, Fleet& server) {
    server.drain();
    std::fprintf(stderr, "bench_net_load: %s\n--- server log (start) ---\n%s\n--- server log (end) ---\n%s\n",
                 what.c_str(), server.output.c_str(), server.tail.substr(server.tail.size() > 4000 ? server.tail.size() - 4000 : 0).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 200;
    double seconds = 60;
    std::string program = POCKETRACE_SERVER_BINARY;
    std::string redis;
    int servers = 1;
    int threads = 4;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--rooms" && i + 1 < argc)
            rooms = std::max(1, std::stoi(v)), ++i;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(1.0, std::stod(v)), ++i;
        else if (a == "--server" && i + 1 < argc)
            program = v, ++i;
        else if (a == "--redis" && i + 1 < argc)
            redis = v, ++i;
        else if (a == "--threads" && i + 1 < argc)
            threads = std::clamp(std::stoi(v), 1, 64), ++i;
        else if (a == "--servers" && i + 1 < argc)
            servers = std::clamp(std::stoi(v), 1, 2), ++i;
        else {
            std::printf(
                "usage: bench_net_load [--rooms N] [--seconds S] [--servers 1|2] [--threads N] [--server PATH] "
                "[--redis URL]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, std::max<rlim_t>(files.rlim_cur, 2 * rooms + 256));
    setrlimit(RLIMIT_NOFILE, &files);

    PrivateRedis privateRedis;
    Fleet server;
    if (servers > 1 && redis.empty()) {
        if (!privateRedis.start()) return fail("two servers need Redis: redis-server did not start", server);
        redis = "unix:" + privateRedis.socket;
    }
    std::vector<ClientSettings> at;
    for (int k = 0; k < servers; ++k) {
        server.list.push_back(std::make_unique<ServerProcess>());
        if (!server.list.back()->start(program, redis))
            return fail("the server did not start (" + program + ")", server);
        ClientSettings settings;
        settings.port = server.list.back()->port;
        settings.connectTimeout = 10.0;
        at.push_back(settings);
    }

    std::vector<Driver> drivers(static_cast<size_t>(2 * rooms));
    double t0 = nowSeconds();
    // Players arrive a hundred at a time (a thousand rooms' worth at once would only measure the
    // kernel's socket buffers), each batch checked in before the next connects.
    for (size_t first = 0; first < drivers.size(); first += 100) {
        const size_t last = std::min(drivers.size(), first + 100);
        for (size_t i = first; i < last; ++i) {
            Driver& d = drivers[i];
            d.index = static_cast<int>(i);
            d.id = "bench-" + std::to_string(i);
            d.ownProperty = i % 2 ? "Guest" : "Owner";
            // With two servers each room's owner checks in on one and its guest on the other, taking turns.
            d.client = makeEnetClient(at[(i / 2 + i % 2) % at.size()]);
            d.client->checkIn(d.id, [&d](bool ok, const std::string& e) {
                if (!ok) std::fprintf(stderr, "check-in of %s failed: %s\n", d.id.c_str(), e.c_str());
                d.checkedIn = ok;
            });
        }
        if (!pump(
                drivers, [&] { return std::all_of(drivers.begin() + first, drivers.begin() + last, [](auto& d) { return d.checkedIn; }); },
                60, server))
            return fail("not every client checked in", server);
    }
    // Pairs join one after the other, so that each pair shares a room.
    for (size_t i = 0; i < drivers.size(); ++i) {
        Driver& d = drivers[i];
        d.client->joinOrCreateRoom(true, 2, 20, [&d](bool ok, const LobbyRoomReply& r, const LobbyError& e) {
            if (!ok) std::fprintf(stderr, "join of %s failed: %s\n", d.id.c_str(), e.message.c_str());
            d.joined = ok;
            d.roomId = r.roomId;
        });
        if (!pump(
                drivers, [&] { return d.joined; }, 30, server))
            return fail("a join failed", server);
    }
    for (size_t i = 0; i < drivers.size(); i += 2)
        if (drivers[i].roomId != drivers[i + 1].roomId)
            return fail("a pair did not meet in one room", server);
    for (auto& d : drivers) {
        d.client->onRoomReady([&d](const RoomReadyData&) { d.ready = true; });
        if (d.client->isRoomOwner()) d.client->startRoom([](bool, const LobbyError&) {});
    }
    if (!pump(
            drivers, [&] { return all(drivers, [](auto& d) { return d.ready; }); }, 60, server))
        return fail("not every room became ready", server);
    // A hundred players (fifty rooms) connect to the game server at a time.
    for (size_t first = 0; first < drivers.size(); first += 100) {
    const size_t last = std::min(drivers.size(), first + 100);
    for (size_t i = first; i < last; ++i) {
        Driver& d = drivers[i];
        Driver* self = &d;
        d.client->declareProperty("Counter", intValue(0));
        d.client->declareProperty(d.ownProperty, textValue(""));
        d.client->onSpawned([self](const NetIdentity& id) {
            ++self->carsSeen;
            if (id.isMine) self->car = id.id;
        });
        d.client->onPropertyChanged([self](const SyncedProperty& p) {
            if (p.name == "Counter" && self->writing && p.lastWriter == self->id) {
                self->writing = false;
                ++self->confirmed;
            }
        });
        d.client->onPropertyConflict([self](const SyncedProperty& p, const PropertyValue& remote) {
            ++self->conflicts;
            self->client->resolveConflict(p.name, intValue(remote.intValue + 1));
        });
        d.client->connectToRoom([self](bool ok) {
            self->connected = ok;
            if (ok) self->client->spawnPlayer(0, self->client->isHost() ? 1 : 0);
        });
    }
    if (!pump(
            drivers,
            [&] {
                return std::all_of(drivers.begin() + first, drivers.begin() + last,
                                   [](auto& d) { return d.carsSeen == 2 && d.car >= 0; });
            },
            60, server))
        return fail("not every car was spawned", server);
    }
    double setupSeconds = nowSeconds() - t0;

    // ---- Drive ----
    // The clients are split between a few threads, each owning its share (a client is only ever
    // polled by one thread at a time), so that the clients keep up with the service and the figures
    // are the service's, not the benchmark's own polling loop.
    struct Share {
        std::vector<double> writeTimes;
        uint64_t loops = 0;
    };
    std::vector<Share> shares(static_cast<size_t>(threads));
    double cpu0 = server.cpuSeconds();
    double start = nowSeconds();
    double end = start + seconds;
    // The rooms' writes are spread over the half second, as players' key presses would be.
    for (auto& d : drivers)
        d.nextWrite = start + 0.5 * static_cast<double>(d.index / 2 % 50) / 50.0;
    auto drive = [&drivers, start, end](Share& share, size_t first, size_t last) {
        while (nowSeconds() < end) {
            for (size_t i = first; i < last; ++i) {
                Driver& d = drivers[i];
                // Each client's own moment: its write's round trip is timed from its own poll.
                const double now = nowSeconds();
                double a = (now - start) * 0.5 + d.index;
                NetTransform t;
                t.position = {static_cast<float>(20.0 * std::cos(a)), 0.2f,
                              static_cast<float>(20.0 * std::sin(a))};
                t.velocity = {static_cast<float>(-10.0 * std::sin(a)), 0.0f,
                              static_cast<float>(10.0 * std::cos(a))};
                t.rotation = glm::angleAxis(static_cast<float>(a), pr::Vec3{0, 1, 0});
                d.client->sendTransform(static_cast<uint8_t>(d.car), t);
                bool wasWriting = d.writing;
                d.client->poll(now);
                if (wasWriting && !d.writing) share.writeTimes.push_back(now - d.writeStart);
                if (!d.writing && now >= d.nextWrite) {
                    d.writing = true;
                    d.writeStart = now;
                    d.nextWrite = now + 0.5;
                    d.client->writeProperty("Counter", intValue(d.client->property("Counter")->asInt() + 1));
                    d.lastOwnValue = "v" + std::to_string(++d.ownWrites);
                    d.client->writeProperty(d.ownProperty, textValue(d.lastOwnValue));
                }
            }
            ++share.loops;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    {
        std::vector<std::thread> running;
        for (size_t k = 0; k < shares.size(); ++k)
            running.emplace_back(drive, std::ref(shares[k]), drivers.size() * k / shares.size(),
                                 drivers.size() * (k + 1) / shares.size());
        // Meanwhile the service's log is read, so that its pipe never fills.
        while (nowSeconds() < end) {
            server.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (auto& t : running) t.join();
    }
    std::vector<double> writeTimes;
    uint64_t loops = UINT64_MAX;
    for (auto& s : shares) {
        writeTimes.insert(writeTimes.end(), s.writeTimes.begin(), s.writeTimes.end());
        loops = std::min(loops, s.loops);  // the slowest thread's
    }
    double driven = nowSeconds() - start;
    double cpu = server.cpuSeconds() - cpu0;
    double rss = server.memoryMiB("VmRSS"), peak = server.memoryMiB("VmHWM");
    // Let the writes in flight finish, then compare what everyone sees with what was written.
    pump(
        drivers, [&] { return all(drivers, [](auto& d) { return !d.writing; }); }, 20, server);
    pump(
        drivers,
        [&] {
            for (size_t i = 0; i < drivers.size(); i += 2) {
                int expected = drivers[i].confirmed + drivers[i + 1].confirmed;
                for (size_t k : {i, i + 1}) {
                    auto* c = drivers[k].client->property("Counter");
                    if (!c || c->asInt() != expected) return false;
                }
            }
            return true;
        },
        10, server);
    long lost = 0, misapplied = 0, pending = 0, writes = 0, conflicts = 0;
    for (size_t i = 0; i < drivers.size(); i += 2) {
        Driver& a = drivers[i];
        Driver& b = drivers[i + 1];
        int expected = a.confirmed + b.confirmed;
        pending += a.writing + b.writing;
        writes += a.confirmed + b.confirmed + a.ownWrites + b.ownWrites;
        conflicts += a.conflicts + b.conflicts;
        for (Driver* d : {&a, &b}) {
            int seen = d->client->property("Counter")->asInt();
            if (seen < expected) lost += expected - seen;
            if (seen > expected) misapplied += seen - expected;
            for (Driver* w : {&a, &b})
                if (d->client->property(w->ownProperty)->asString() != w->lastOwnValue) ++misapplied;
        }
    }
    uint64_t records = 0, bytes = 0, outOfOrder = 0, malformed = 0;
    for (auto& d : drivers) {
        auto s = d.client->stats();
        records += s.snapshotRecords;
        bytes += s.snapshotBytes;
        outOfOrder += s.outOfOrder;
        malformed += s.malformed;
    }
    std::sort(writeTimes.begin(), writeTimes.end());
    auto pct = [&](double q) {
        if (writeTimes.empty()) return 0.0;
        return writeTimes[std::min(writeTimes.size() - 1, static_cast<size_t>(q * writeTimes.size()))] *
               1000.0;
    };
    drivers.clear();
    int exitCode = server.stop();

    std::string registry = redis.empty() ? "in-memory registry" : "Redis at " + redis;
    std::printf("pocketrace-server load: %d rooms x 2 clients on %d server%s, %.1f s driving (set-up %.1f s), %s\n",
                rooms, servers, servers > 1 ? "s" : "", driven, setupSeconds, registry.c_str());
    std::printf("  server CPU             %.1f%% of one core (%.2f s)\n", 100.0 * cpu / driven, cpu);
    std::printf("  server memory          %.1f MiB resident, %.1f MiB peak\n", rss, peak);
    std::printf("  snapshots              %.0f car updates/s received, %.2f bytes per car per snapshot\n",
                static_cast<double>(records) / driven, records ? static_cast<double>(bytes) / records : 0.0);
    std::printf(
        "  property writes        %ld (%ld conflicts resolved); counter round trip p50 %.2f ms, "
        "p99 %.2f ms, max %.2f ms\n",
        writes, conflicts, pct(0.5), pct(0.99), pct(1.0));
    if (auto at = server.tail.find("property writes: "); at != std::string::npos)
        std::printf("  in the service         %s\n",
                    server.tail.substr(at, server.tail.find('\n', at) - at).c_str());
    std::printf("  lost writes            %ld, misapplied %ld, unconfirmed %ld\n", lost, misapplied, pending);
    std::printf("  client drops           %llu out of order, %llu malformed; bench loop %.0f Hz (slowest of %d threads)\n",
                static_cast<unsigned long long>(outOfOrder), static_cast<unsigned long long>(malformed),
                static_cast<double>(loops) / driven, threads);
    std::printf("  server exit code       %d\n", exitCode);
    // The goals, each beside its figure.
    const double p99 = pct(0.99), perRoom = 100.0 * cpu / driven / rooms;
    auto goal = [](const char* what, const std::string& figure, const char* target, bool met) {
        std::printf("  goal %-34s %-14s %-16s %s\n", what, figure.c_str(), target, met ? "ok" : "MISS");
    };
    char text[64];
    std::printf("goals (%d rooms):\n", rooms);
    std::snprintf(text, sizeof text, "%.2f ms", p99);
    goal("write round trip p99", text, "<= 50 ms", p99 <= 50.0);
    std::snprintf(text, sizeof text, "%ld", lost + misapplied);
    goal("lost or misapplied writes", text, "0", lost + misapplied == 0);
    std::snprintf(text, sizeof text, "%.3f%%", perRoom);
    goal("server CPU per room (of one core)", text, "<= 0.100%", perRoom <= 0.1);
    std::snprintf(text, sizeof text, "%ld", pending);
    goal("writes left unconfirmed", text, "0", pending == 0);
    return lost == 0 && misapplied == 0 && pending == 0 && exitCode == 0 ? 0 : 1;
}
