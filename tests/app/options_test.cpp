/*
 * Pins down how parseOptions turns a list of arguments into either filled options or an error
 * text. The accepting tests first assert that the error is empty and then read the fields, while
 * the two table tests compare the exact wording of each refusal. The arguments come without the
 * program's name in front. A track called T is accepted, so names are not checked against the
 * scene list at this stage. Each test builds its own lists and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using app::parseOptions;

TEST(CommandLine, ReadsTheHeadlessOptions) {
    auto r = parseOptions({"--headless", "--scene", "TestScene", "--frames", "120", "--seed", "42",
                           "--frame-time", "0.02", "--verbose"});
    // An assert, not an expect: once parsing has failed, the field checks below would only add
    // noise to the one error that matters.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "TestScene");
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_DOUBLE_EQ(r.options.frameTime, 0.02);
    EXPECT_TRUE(r.options.verbose);
}

// Each row pairs a command line with the full text it must produce, so rewording a message means
// changing its row too. The rows cover missing values, wrong types, values just outside a range
// and options that exclude or require one another. For example 1e999 is too large for a double and
// must be refused like any other bad number, and port 70000 lies above the highest TCP or UDP
// port, 65535.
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
        {{"--virtual-gamepads", "3"}, "--virtual-gamepads needs a number of pads, 0 to 2"},
        {{"--touch-at", "0.5"}, "--touch-at needs X,Y: fractions of the window from its top left, 0 to 1"},
        {{"--touch-at", "0.5,1.5"}, "--touch-at needs X,Y: fractions of the window from its top left, 0 to 1"},
        {{"--headless", "--touch-at", "0.5,0.5"}, "--virtual-gamepads and --touch-at need the window (drop --headless)"},
        {{"--headless", "--online"}, "--online needs --server HOST:PORT"},
        {{"--online", "--server", "h:1"}, "--online plays headless (add --headless); in a window use the menu"},
        {{"--headless", "--online", "--server", "h"}, "--server needs HOST:PORT, e.g. 127.0.0.1:47800"},
        {{"--headless", "--online", "--server", "h:70000"}, "--server needs HOST:PORT, e.g. 127.0.0.1:47800"},
        {{"--headless", "--online", "--server", "h:1", "--player-id", "a b"},
         "--player-id needs 1 to 32 printable characters without spaces"},
        {{"--headless", "--online", "--server", "h:1", "--mode", "Arcade"}, "--mode belongs to a local race (--race)"},
        {{"--headless", "--player-id", "x"},
         "--player-id and --region belong to a headless online race (add --online); so does --server without a window"},
    };
    // A failed row does not stop the loop, so one run reports every broken message.
    for (auto& c : cases) {
        auto r = parseOptions(c.args);
        // The label reads args[0], so a row needs at least one argument. Rows that begin with
        // --headless share that label and are told apart by the expected text.
        EXPECT_EQ(r.error, c.error) << c.args[0];
        // Looks at the actual text on its own, so a row whose expected message was itself written
        // with a line break would still fail.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// Leaves out --headless on purpose, because the table above refuses these switches together with
// it. One --touch-at value fills three fields: the touch flag, X from before the comma and Y from
// after it.
TEST(CommandLine, ReadsTheTestersWindowSwitches) {
    auto r = parseOptions({"--virtual-gamepads", "2", "--touch-at", "0.25,0.75"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.virtualGamepads, 2);
    EXPECT_TRUE(r.options.touch);
    EXPECT_FLOAT_EQ(r.options.touchX, 0.25f);
    EXPECT_FLOAT_EQ(r.options.touchY, 0.75f);
}

// The --server value is cut into a host text and a numeric port. --laps is accepted here without
// --race, so it belongs to online races as well.
TEST(CommandLine, ReadsTheOnlineOptions) {
    auto r = parseOptions({"--headless", "--online", "--server", "10.0.0.2:4000", "--player-id", "anna", "--region",
                           "eu", "--laps", "1"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.online);
    EXPECT_EQ(r.options.serverHost, "10.0.0.2");
    EXPECT_EQ(r.options.serverPort, 4000);
    EXPECT_EQ(r.options.playerId, "anna");
    EXPECT_EQ(r.options.region, "eu");
    EXPECT_EQ(r.options.laps, 1);
    // Without --online or --headless the address is still valid, whereas the table above refuses
    // --online in a window.
    EXPECT_EQ(parseOptions({"--server", "example.org:47800"}).error, "") << "the window's service";
}

// Covers a race with its options spelled out, then one with only the track given to show the
// defaults.
TEST(CommandLine, ReadsTheRaceOptions) {
    auto r = parseOptions({"--headless", "--race", "--track", "Track_Meadow", "--mode", "TimeTrial", "--laps",
                           "2", "--difficulty", "2", "--seed", "7", "--timeout", "120", "--prefs",
                           "/tmp/p.sqlite", "--json"});
    ASSERT_EQ(r.error, "");
    const app::Options& o = r.options;
    EXPECT_TRUE(o.race);
    EXPECT_EQ(o.track, "Track_Meadow");
    EXPECT_EQ(o.mode, "TimeTrial");
    // --players was not on the command line, so this is the default; a TimeTrial race would refuse
    // 2.
    EXPECT_EQ(o.players, 1);
    EXPECT_EQ(o.laps, 2);
    EXPECT_EQ(o.difficulty, 2);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_DOUBLE_EQ(o.timeout, 120.0);
    EXPECT_DOUBLE_EQ(app::raceTimeout(o, 99), 120.0);  // a given timeout stands
    EXPECT_EQ(o.prefsPath, "/tmp/p.sqlite");
    EXPECT_TRUE(o.json);

    // Only what a headless race cannot do without. Laps left out must read as false, which keeps
    // "not given" apart from the accepted 1 to 99. The same options feed the timeout check below,
    // where one lap must allow at least 30 + 120 = 150 seconds and 99 laps at least 30 + 11880 =
    // 11910.
    auto d = parseOptions({"--headless", "--race", "--track", "T"});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.options.mode, "Arcade");
    EXPECT_EQ(d.options.players, 1);
    EXPECT_FALSE(d.options.laps);
    EXPECT_EQ(d.options.difficulty, 0);
    EXPECT_FALSE(d.options.json);
    // Without --timeout any accepted lap count may finish: a lap takes under two minutes at the slowest
    // pace a race allows (2 units/s on the longest track), and the start takes seconds.
    for (int laps : {1, 3, 20, 99})
        EXPECT_GE(app::raceTimeout(d.options, laps), 30.0 + 120.0 * laps) << laps;
}

TEST(CommandLine, BadRaceOptionsAreOneLineErrors) {
    using Args = std::vector<std::string>;
    // A command line that is valid by itself, so the error in a row built on it comes from what
    // the row adds.
    const Args race = {"--headless", "--race", "--track", "T"};
    // Appends to a copy, leaving the base untouched for the next row: with({"--laps", "0"}) gives
    // --headless --race --track T --laps 0.
    auto with = [&](Args more) {
        Args a = race;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // Rows that do not use with() need a different start: no race at all, a race without its
    // track, a window option or a championship.
    struct Case {
        Args args;
        std::string error;
    } cases[] = {
        {with({"--mode", "Championship"}), "--mode needs Arcade or TimeTrial"},
        {with({"--players", "3"}), "--players needs 1 or 2"},
        {with({"--laps", "0"}), "--laps needs a whole number of laps from 1 to 99"},
        {with({"--laps", "2.5"}), "--laps needs a whole number of laps from 1 to 99"},
        {with({"--difficulty", "3"}), "--difficulty needs 0 (Easy), 1 (Medium) or 2 (Expert)"},
        {with({"--timeout", "0"}), "--timeout needs a number of seconds above 0"},
        {with({"--timeout", "nan"}), "--timeout needs a number of seconds above 0"},
        {with({"--mode", "TimeTrial", "--players", "2"}), "a TimeTrial race has one player"},
        {with({"--frames", "10"}), "--race runs until the race ends (limit it with --timeout)"},
        {with({"--scene", "Menu"}), "--race loads the track given by --track, not --scene"},
        {{"--headless", "--race"}, "--race needs --track SCENE (see --list-scenes)"},
        {{"--headless", "--fullscreen"},
         "--fullscreen, --size and --screenshot need the window (drop --headless)"},
        {{"--size", "100x100"}, "--size needs WIDTHxHEIGHT in pixels, at least 320x240 (e.g. 1280x720)"},
        {{"--size", "1280"}, "--size needs WIDTHxHEIGHT in pixels, at least 320x240 (e.g. 1280x720)"},
        {{"--after-frames", "0"}, "--after-frames needs a whole number of frames, 1 or more"},
        {{"--frame-stats", "0"}, "--frame-stats needs a whole number of frames, 1 or more"},
        {{"--headless", "--track", "T"}, "--track belongs to a race (add --race)"},
        {{"--headless", "--json"}, "--json belongs to a race (add --race)"},
        {{"--headless", "--race", "--track"}, "--track needs a track scene name"},
        {with({"--players", "2", "--split", "diagonal"}), "--split needs side or stacked"},
        {with({"--split", "side"}), "--split belongs to a two-player race (add --players 2)"},
        {{"--split", "stacked"}, "--split belongs to a race (add --race)"},
        {{"--headless", "--autodrive"}, "--autodrive drives in the window (drop --headless)"},
        {{"--headless", "--championship", "-1"}, "--championship needs a championship number, 0 or more"},
        {{"--headless", "--championship", "0", "--mode", "TimeTrial"},
         "a championship races its own tracks in its own mode (drop --track and --mode)"},
        {{"--headless", "--championship", "0", "--frames", "9"},
         "--championship runs until its last race ends (limit each race with --timeout)"},
    };
    // The label is the last argument here, since most rows start with the same words and the
    // offending value tends to stand at the end.
    for (auto& c : cases) {
        auto r = parseOptions(c.args);
        EXPECT_EQ(r.error, c.error) << c.args.back();
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// A championship needs neither --race nor --track, and the table above refuses --track and --mode
// beside it. It still takes players, laps and --json as a race does.
TEST(CommandLine, ReadsAChampionship) {
    auto r = parseOptions({"--headless", "--championship", "2", "--players", "2", "--laps", "1", "--json"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.championship, 2);
    EXPECT_EQ(r.options.players, 2);
    EXPECT_EQ(r.options.laps, 1);
    // The difficulty defaults to 0, which also means Easy, so the number alone cannot show whether
    // the player chose it. This separate flag can.
    EXPECT_FALSE(r.options.difficultyGiven);
    EXPECT_TRUE(parseOptions({"--headless", "--championship", "0", "--difficulty", "2"}).options.difficultyGiven);
}

// The same race options without --headless, now joined by the ones that need a window.
TEST(CommandLine, ReadsTheWindowOptions) {
    auto r = parseOptions({"--race", "--track", "Track_Meadow", "--players", "2", "--size", "800x600",
                           "--fullscreen", "--screenshot", "/tmp/a.png", "--after-frames", "90"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.race);
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.windowWidth, 800);
    EXPECT_EQ(r.options.windowHeight, 600);
    EXPECT_TRUE(r.options.fullscreen);
    EXPECT_EQ(r.options.screenshotPath, "/tmp/a.png");
    EXPECT_EQ(r.options.afterFrames, 90);
    EXPECT_EQ(r.options.players, 2);
    // No --split was given, so side by side is the default for two players.
    EXPECT_TRUE(r.options.splitScreenVertical);
    EXPECT_FALSE(r.options.fixedFrameTime);  // a window runs on the real clock unless told otherwise

    // Stacked clears the flag, and merely giving --frame-time turns the fixed step on.
    auto s = parseOptions({"--race", "--track", "Track_Meadow", "--players", "2", "--split", "stacked",
                           "--frame-time", "0.04"});
    ASSERT_EQ(s.error, "");
    EXPECT_FALSE(s.options.splitScreenVertical);
    EXPECT_TRUE(s.options.fixedFrameTime);
    EXPECT_DOUBLE_EQ(s.options.frameTime, 0.04);
    // Naming the default explicitly must give the same result as leaving it out.
    EXPECT_TRUE(parseOptions({"--race", "--track", "T", "--players", "2", "--split", "side"})
                    .options.splitScreenVertical);
}
