/*
 * Exercises small services of the core runtime: seeded random numbers, curves, tweens, the
 * fixed-step clock, the log, audio source state and data-file reading. Tests that need a running
 * game build their own coretest::World and advance it by hand with a frame count and a frame
 * length, so game time moves in known amounts. The rest call the type under test directly.
 * Expected values are worked out from those inputs, so changing a frame length or a key means
 * recomputing them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "fixture.h"
#include "platform/audio/audio.h"
#include "platform/core/data_file.h"

using namespace pr;

TEST(RandomSource, SameSeedSameSequenceAndRangesHold) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float x = a.range(-2.0f, 3.0f);
        EXPECT_EQ(x, b.range(-2.0f, 3.0f));
        EXPECT_GE(x, -2.0f);
        EXPECT_LE(x, 3.0f);
        // The compound |= evaluates its right side on each pass, so c keeps drawing in step with a
        // even after the first difference.
        differs |= x != c.range(-2.0f, 3.0f);
    }
    EXPECT_TRUE(differs);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        int k = a.range(0, 3);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);  // the upper end is excluded
        ++seen[k];
    }
    // 3000 draws over three values average 1000 each, so 800 leaves a wide margin, and the fixed
    // seed repeats the same counts on each run.
    for (int n : seen) EXPECT_GT(n, 800);
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(1.0f, 1.0f), 1.0f);
}

TEST(Curves, HermiteBetweenKeysClampedOutside) {
    Curve lin = Curve::linear(0, 0, 1, 2);
    EXPECT_FLOAT_EQ(lin(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(lin(-1), 0);
    EXPECT_FLOAT_EQ(lin(5), 2);
    // flat tangents give a smoothstep
    Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(ease(0.5f), 0.5f);
    // Smoothstep is 3t² − 2t³: at 0.25 that is 0.1875 − 0.03125 = 0.15625.
    EXPECT_NEAR(ease(0.25f), 0.15625f, 1e-6f);
    EXPECT_EQ(Curve()(0.3f), 0.0f);
    // A key may be a [time, value] pair or an object that also gives its tangents; one list can
    // mix both forms.
    Curve j = Curve::fromJson(nlohmann::json::parse(R"([[0, 1], {"t": 1, "v": 3, "in": 2, "out": 2}])"), "f.json", "curve");
    EXPECT_FLOAT_EQ(j(0), 1);
    EXPECT_FLOAT_EQ(j(1), 3);
    try {
        Curve::fromJson(nlohmann::json::parse(R"([[0, "x"]])"), "cars.json", "cars[0].curve");
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), "cars.json: cars[0].curve[0]: 'value' must be a number");
    }
}

TEST(Tweening, ScaleWithDelayAndCallback) {
    coretest::World w;
    GameObject& o = w.rt.createObject("o");
    int done = 0;
    w.rt.tweens().scale(o.transform(), 0.5f, 0.5f, {Ease::Linear, 0.2f, [&] { ++done; }});
    w.frames(2, 0.1);  // 0.2 s of delay
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 1.0f);
    // 0.25 s of a 0.5 s tween is half way from 1 to 0.5, hence 0.75.
    w.frames(1, 0.25);  // halfway
    EXPECT_NEAR(o.transform().localScale().x, 0.75f, 1e-5f);
    EXPECT_NEAR(o.transform().localScale().z, 0.75f, 1e-5f);
    w.frames(2, 0.25);
    EXPECT_FLOAT_EQ(o.transform().localScale().y, 0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(w.rt.tweens().isTweening(o));
    // moving local x, dropped with its object
    auto id = w.rt.tweens().moveLocalX(o.transform(), 4.0f, 1.0f, {Ease::OutQuad, 0.0f, {}});
    // OutQuad at half time gives 1 − 0.5² = 0.75, and 0.75 of the way to 4 is 3.
    w.frames(1, 0.5);
    EXPECT_NEAR(o.transform().localPosition().x, 3.0f, 1e-5f);
    w.rt.destroy(o);
    w.frames(2, 0.5);
    EXPECT_FALSE(w.rt.tweens().isActive(id));
}

TEST(TimeLoop, FixedStepsFollowTheAccumulatorAndTheCap) {
    coretest::World w;
    struct Steps : Component {
        std::vector<float> dts;
        void onPhysicsStep() override { dts.push_back(runtime().time().deltaTime()); }
    };
    auto& s = w.rt.createObject("s").addComponent<Steps>();
    w.frames(60, 1.0 / 60.0);  // one second at 60 fps: 50 steps
    EXPECT_EQ(s.dts.size(), 50u);
    for (float dt : s.dts) EXPECT_FLOAT_EQ(dt, 0.02f);
    s.dts.clear();
    w.rt.frame(5.0);  // a stall: capped
    EXPECT_EQ(s.dts.size(), size_t(w.rt.time().maxStepsPerFrame()));
    // Outside a step deltaTime is the whole frame's length again; inside one it read 0.02.
    EXPECT_FLOAT_EQ(w.rt.time().deltaTime(), 5.0f);
}

TEST(DiagnosticLog, OneSwitchAndErrorsAlwaysShown) {
    Log log;
    std::vector<std::string> lines;
    log.setSink([&](std::string_view l) { lines.emplace_back(l); });
    log.write("a");
    log.setEnabled(false);
    log.write("b");
    log.error("c");
    // From here setEnabled(false) has no effect, which is why "d" gets through although "b" did
    // not.
    log.lockOn();
    log.setEnabled(false);
    log.write("d");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "c", "d"}));
}

TEST(Shells, SoundSourceStateAndListener) {
    coretest::World w;
    auto& src = w.rt.createObject("engine").addComponent<AudioSource>();
    src.play();
    EXPECT_TRUE(src.isPlaying());
    src.pause();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_TRUE(src.isPaused());
    src.unPause();
    EXPECT_TRUE(src.isPlaying());
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    audioListener(w.rt).volume = 0.3f;
    EXPECT_FLOAT_EQ(audioListener(w.rt).volume, 0.3f);
}

// Data files are read in blocks: every byte comes back, in order, whatever the file's length.
TEST(DataFiles, ReadBackByteForByteAcrossBlocksAndWhenEmpty) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("pocketrace-data-file-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(16385), size_t(100000)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The i / 7 term keeps the pattern from repeating every 256 bytes: 16384 bytes further on,
        // values are shifted by 36 or 37, so swapped or repeated blocks of that size would show.
        for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 7) & 0xff);  // NULs and high bytes too
        const fs::path file = folder / ("f" + std::to_string(size));
        {
            // The enclosing braces close the stream, flushing its buffer before the file is read
            // back.
            std::ofstream out(file, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        EXPECT_EQ(readDataFile(file), bytes);
    }
    EXPECT_THROW(readDataFile(folder / "missing.json"), DataError);
    fs::remove_all(folder);
}
