#include <gtest/gtest.h>

#include "app/options.h"

using app::parseOptions;

TEST(CommandLine, ReadsTheHeadlessOptions) {
    auto r = parseOptions({"--headless", "--scene", "TestScene", "--frames", "120", "--seed", "42",
                           "--frame-time", "0.02", "--verbose"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "TestScene");
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_DOUBLE_EQ(r.options.frameTime, 0.02);
    EXPECT_TRUE(r.options.verbose);
}

TEST(CommandLine, BadInputIsAOneLineError) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--nope"}, "unknown option '--nope' (see --help)"},
        {{"--frames"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--frames", "ten"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--frames", "-3"}, "--frames needs a whole number of frames, 0 or more"},
        {{"--seconds", "1e999"}, "--seconds needs a number of seconds, 0 or more"},
        {{"--seed", "1.5"}, "--seed needs a whole number, 0 or more"},
        {{"--frame-time", "0"}, "--frame-time needs a number of seconds above 0 and at most 1"},
        {{"--scene"}, "--scene needs a scene name"},
        {{"--frames", "1", "--seconds", "1"}, "give --frames or --seconds, not both"},
    };
    for (auto& c : cases) {
        auto r = parseOptions(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}
