// pocketrace-server as a program: its options, a client talking to it, a clean stop on a signal.

#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"

using namespace nettest;

// Starts the real program as a child process and judges it by exit code, captured output and what
// a client sees over the network. Runs that end by themselves are simply waited for; the serving
// run must first yield its port, then take a client, and only then receive SIGTERM. Exit code 0
// covers help and a requested stop, 2 covers a refused option.
TEST(ServerProgram, HelpListsEveryOptionAndBadOptionsFail) {
    {
        ChildProcess p({"--help"});
        EXPECT_EQ(p.wait(), 0);
        for (const char* option : {"--bind", "--port", "--regions", "--redis", "--public-host",
                                   "--game-regions", "--lobby-only", "--secret-file", "--help"})
            EXPECT_NE(p.output.find(option), std::string::npos) << option;
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& k :
         {Case{{"--port", "70000"}, "--port expects"}, Case{{"--frobnicate"}, "unknown option"},
          Case{{"--regions", "/nonexistent/regions.json"}, "cannot read"},
          Case{{"--game-regions", "mars"}, "not in the region list"},
          Case{{"--redis", "http://x"}, "redis://"}}) {
        ChildProcess p(k.args);
        // A port out of range, an unknown name and an unreadable file all exit with 2, so only the
        // message tells them apart.
        EXPECT_EQ(p.wait(), 2) << k.args[0];
        EXPECT_NE(p.output.find(k.message), std::string::npos) << p.output;
    }
}

TEST(ServerProgram, ServesAClientWithItsRegionsAndStopsCleanlyOnSigterm) {
    TempDir dir;
    std::ofstream(dir.file("regions.json")) << R"([{"name": "north", "description": "The North"},
                                                  {"name": "south", "description": "The South"}])";
    // Port 0 lets the system choose a free port; the real number must be asked for before a client
    // can connect.
    ChildProcess server({"--port", "0", "--regions", dir.file("regions.json"), "--game-regions", "south"});
    uint16_t port = server.listeningPort();
    ASSERT_NE(port, 0) << server.output;
    ClientSettings settings;
    settings.port = port;
    auto c = checkedInClient(settings, "remote");
    ASSERT_EQ(c->regions().size(), 2u);
    EXPECT_EQ(c->regions()[1].description, "The South");
    EXPECT_EQ(c->currentRegionName(), "south");  // the region this process runs rooms for
    EXPECT_TRUE(server.waitForOutput("checked in remote"));
    kill(server.pid, SIGTERM);
    EXPECT_EQ(server.wait(), 0);
    EXPECT_NE(server.output.find("stopped"), std::string::npos) << server.output;
    EXPECT_TRUE(pumpUntil({c.get()}, [&] { return !c->checkedIn(); }));
}
