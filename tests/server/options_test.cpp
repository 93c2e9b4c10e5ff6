// The server's command line and regions file.

#include <gtest/gtest.h>

#include <fstream>

#include "net_test_support.h"
#include "options.h"

using namespace nettest;

// Calls the command-line parser and the region-file loader directly, with no server started. Each
// parse fills a fresh Options, so a value from one command line cannot hide a missing one in the
// next, and failures are judged by the returned bool plus, in most cases, a fragment of the error
// text. Files that the code under test has to read are written to a TempDir, which removes them
// when the test ends.
TEST(ServerOptions, DefaultsAndValues) {
    prs::Options o;
    std::string error;
    ASSERT_TRUE(prs::parseOptions({}, o, error)) << error;
    EXPECT_EQ(o.config.bind, "127.0.0.1");
    EXPECT_EQ(o.config.port, prs::kDefaultPort);
    EXPECT_EQ(o.config.regions.size(), 3u);
    EXPECT_TRUE(o.redisUrl.empty());
    prs::Options p;
    ASSERT_TRUE(prs::parseOptions({"--bind", "0.0.0.0", "--port", "0", "--redis", "redis://h:1",
                                   "--game-regions", "eu,us", "--public-host", "game1.example"},
                                  p, error))
        << error;
    EXPECT_EQ(p.config.bind, "0.0.0.0");
    // Zero has to come through as a real value and not as "unset": it asks the system for a free
    // port.
    EXPECT_EQ(p.config.port, 0);
    EXPECT_EQ(p.redisUrl, "redis://h:1");
    EXPECT_EQ(p.config.gameRegions, (std::vector<std::string>{"eu", "us"}));
    EXPECT_EQ(p.config.publicHost, "game1.example");
    prs::Options limits;
    ASSERT_TRUE(prs::parseOptions({"--max-connections", "100", "--max-connections-per-address", "8", "--check-in-rate", "2",
                                   "--max-check-ins-per-address", "4", "--lobby-idle-timeout", "90"},
                                  limits, error))
        << error;
    EXPECT_EQ(limits.config.maxConnections, 100u);
    EXPECT_EQ(limits.config.maxConnectionsPerAddress, 8u);
    EXPECT_EQ(limits.config.maxCheckInsPerAddress, 4u);
    EXPECT_EQ(limits.config.lobbyIdleTimeout, 90.0);
    EXPECT_EQ(limits.config.checkInRate, 2.0);
    // No option here sets the reserve, so it must stay below the limit of 100 by itself.
    EXPECT_LT(limits.config.reservedConnections, 100u) << "some room is always left to fill";
    // The option name comes first in each row, because bad[0] is also the text that the error must
    // contain.
    for (auto bad : std::vector<std::vector<std::string>>{{"--max-connections", "0"},
                                                           {"--max-connections-per-address", "x"},
                                                           {"--lobby-idle-timeout", "-1"}}) {
        prs::Options o2;
        EXPECT_FALSE(prs::parseOptions(bad, o2, error)) << bad[0];
        EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
    }
}

TEST(ServerOptions, RegionFilesAreCheckedFieldByField) {
    TempDir dir;
    struct Case {
        std::string json;
        // Only a fragment of the error, looked up with find, so the wording around it may change.
        std::string message;  // empty: accepted
    };
    for (const Case& k :
         {Case{R"([{"name": "eu"}])", ""}, Case{"[]", "expected an array"}, Case{"{", "not JSON"},
          Case{R"([{"description": "x"}])", "\"name\" must be a string"},
          Case{R"([{"name": "a b "}])", "printable"},
          Case{R"([{"name": "x", "description": 3}])", "description"},
          Case{R"([{"name": "x"}, {"name": "x"}])", "listed twice"}}) {
        std::string path = dir.file("r.json");
        // The temporary stream truncates the previous row's file and closes at the end of this
        // statement, so loadRegions reads the complete new text.
        std::ofstream(path) << k.json;
        std::vector<RegionEntry> regions;
        std::string error;
        bool ok = prs::loadRegions(path, regions, error);
        EXPECT_EQ(ok, k.message.empty()) << k.json << ": " << error;
        if (!ok) {
            EXPECT_NE(error.find(k.message), std::string::npos) << error;
        }
        if (ok) {
            // The accepted row gives no description, so the region's name takes its place.
            EXPECT_EQ(regions[0].description, "eu");
        }
    }
}

TEST(ServerOptions, SecretComesFromAFileOrTheEnvironmentNeverTheCommandLine) {
    TempDir dir;
    std::ofstream(dir.file("key")) << "s3cret\n";
    prs::Options o;
    std::string error;
    ASSERT_TRUE(prs::parseOptions({"--secret-file", dir.file("key")}, o, error)) << error;
    // The newline that ends the file is not part of the secret.
    EXPECT_EQ(o.config.secret, "s3cret");
    prs::Options bad;
    EXPECT_FALSE(prs::parseOptions({"--secret", "s3cret"}, bad, error));
}
