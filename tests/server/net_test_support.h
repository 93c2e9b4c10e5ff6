#pragma once
// Helpers for the service tests: a server on its own thread (on a free port), pumping clients until
// a condition holds, a raw ENet peer that sends any bytes, a temporary folder and a private
// redis-server.

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/net_client.h"
#include "server.h"

namespace nettest {

using namespace pr::net;

inline double nowSeconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

/// Polls the clients until `done` holds; false after `limit` seconds (a generous bound, not a wait).
inline bool pumpUntil(std::vector<NetClient*> clients, const std::function<bool()>& done,
                      double limit = 15.0) {
    double start = nowSeconds();
    while (!done()) {
        for (auto* c : clients)
            c->poll(nowSeconds());
        if (nowSeconds() - start > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// A pocketrace-server on its own thread, listening on a free port of 127.0.0.1.
struct ServerThread {
    std::shared_ptr<prs::Registry> registry;
    std::unique_ptr<prs::Server> server;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<std::string> lines;  // read only after stop()

    explicit ServerThread(prs::ServerConfig config = {}, std::shared_ptr<prs::Registry> reg = nullptr) {
        config.port = 0;
        registry = reg ? reg : std::shared_ptr<prs::Registry>(prs::makeMemoryRegistry());
        server = std::make_unique<prs::Server>(config, registry,
                                               [this](std::string_view l) { lines.emplace_back(l); });
        std::string error;
        EXPECT_TRUE(server->start(error)) << error;
        thread = std::thread([this] { server->runUntil(stop); });
    }
    ~ServerThread() { shutdown(); }
    void shutdown() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    uint16_t port() const { return server->port(); }
    const prs::ServerStats& stats() const { return server->stats(); }
    ClientSettings settings() const {
        ClientSettings s;
        s.port = port();
        return s;
    }
};

/// A checked-in client, or a failed test.
inline std::unique_ptr<NetClient> checkedInClient(const ClientSettings& settings, const std::string& id) {
    auto c = makeEnetClient(settings);
    bool done = false, ok = false;
    std::string error;
    c->checkIn(id, [&](bool o, const std::string& e) {
        done = true;
        ok = o;
        error = e;
    });
    EXPECT_TRUE(pumpUntil({c.get()}, [&] { return done; }));
    EXPECT_TRUE(ok) << error;
    return c;
}

/// A raw ENet connection that sends whatever bytes a test wants and collects decoded replies.
struct RawPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::vector<Message> received;
    bool disconnected = false;

    explicit RawPeer(uint16_t port) {
        enet_initialize();
        host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, kChannelCount, 0);
        bool connected = false;
        double start = nowSeconds();
        ENetEvent ev;
        while (!connected && nowSeconds() - start < 10.0)
            if (enet_host_service(host, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        EXPECT_TRUE(connected);
    }
    ~RawPeer() {
        enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }
    void sendBytes(const std::vector<uint8_t>& bytes, Channel channel = Channel::Lobby) {
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                           channel == Channel::Realtime ? 0 : ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(peer, static_cast<enet_uint8>(channel), p);
        enet_host_flush(host);
    }
    void send(const Message& m, Channel channel = Channel::Lobby) { sendBytes(encode(m), channel); }
    void service() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                Message m;
                if (decode(ev.packet->data, ev.packet->dataLength, m) == DecodeStatus::Ok)
                    received.push_back(m);
                enet_packet_destroy(ev.packet);
            }
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
        }
    }
    template <class T>
    const T* find() const {
        for (auto& m : received)
            if (auto* t = std::get_if<T>(&m)) return t;
        return nullptr;
    }
    /// Services until a message of type T has arrived.
    template <class T>
    const T* waitFor(std::vector<NetClient*> clients = {}, double limit = 10.0) {
        double start = nowSeconds();
        while (!find<T>() && nowSeconds() - start < limit) {
            service();
            for (auto* c : clients)
                c->poll(nowSeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return find<T>();
    }
};

/// A unique temporary folder that lives as long as the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pocketrace-net-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

/// The redis-server program, or empty when it is not installed.
inline std::string findRedisServer() {
    for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server", "/usr/sbin/redis-server"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

/// A private redis-server on a unix socket in a temporary folder (no TCP port, no saving).
struct RedisProcess {
    TempDir dir;
    pid_t pid = -1;
    std::string socket;
    bool start(const std::string& program) {
        socket = dir.file("redis.sock");
        pid = fork();
        if (pid == 0) {
            std::string log = dir.file("redis.log");
            execl(program.c_str(), program.c_str(), "--port", "0", "--unixsocket", socket.c_str(), "--save",
                  "", "--appendonly", "no", "--dir", dir.path.c_str(), "--logfile", log.c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        double start = nowSeconds();
        std::string error;
        while (nowSeconds() - start < 20.0) {
            if (std::filesystem::exists(socket)) {
                if (auto reg = prs::makeRedisRegistry(url(), error)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string url() const { return "unix:" + socket; }
    /// Ends the server at once (an outage); start() again brings it back on the same socket.
    void crash() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        std::error_code ec;
        std::filesystem::remove(socket, ec);
    }
    ~RedisProcess() {
        if (pid > 0) {
            kill(pid, SIGCONT);
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
};

}  // namespace nettest
