// The time-trial ghost end to end: two headless time trials on one preference database, the second
// driving against the ghost the first one kept; damaged or foreign ghost rows are ignored.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "app/headless_race.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "persistence/keys.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/run_records.h"
#include "platform/render/render.h"
#include "race/ghost.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTrack = "Track_Meadow";

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::path(testing::TempDir()) / "pocketrace-ghost-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

/// One headless one-lap time trial on the store at `prefs`; the runtime stays for a look at the scene.
struct Trial {
    pr::Runtime rt{app::makeSceneList()};
    std::vector<std::string> log;
    app::RaceResult result;
    explicit Trial(const fs::path& prefs, std::function<void(pr::Runtime&)> before = {}) {
        app::Options o;
        o.race = true;
        o.headless = true;
        o.track = kTrack;
        o.mode = "TimeTrial";
        o.laps = 1;
        o.prefsPath = prefs.string();
        rt.log().setSink([this](std::string_view l) { log.emplace_back(l); });
        rt.log().lockOn();
        app::openPreferenceStore(rt, o);
        pr::installPhysics(rt);
        pr::inputOf(rt);
        if (before) before(rt);
        result = app::runRace(rt, o);
    }
    pr::GameObject* object(const char* name) { return rt.activeScene()->findAnyObject(name); }
    GhostCar& ghost() { return *object("Ghost")->getComponent<GhostCar>(); }
    GhostRecorder& recorder() { return *object("GhostRecorder")->getComponent<GhostRecorder>(); }
    bool logged(const std::string& part) const {
        for (const std::string& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

GhostRun stored(const fs::path& prefs) {
    pr::Log log;
    auto records = pr::SqliteRunRecords::open(prefs.string(), log);
    GhostRun run;
    std::string why;
    if (records) EXPECT_TRUE(decodeGhost(records->get(ghostRecordName(kTrack)), kTrack, 50, run, why)) << why;
    return run;
}

}  // namespace

TEST(Ghost, TheSecondTrialDrivesAlongTheFirstTrialsPath) {
    TempDir dir;
    const fs::path prefs = dir.path / "prefs.sqlite";
    GhostRun first;
    {
        Trial t(prefs);
        ASSERT_TRUE(t.result.finished) << t.result.reason;
        EXPECT_FALSE(t.ghost().hasGhost());  // nothing to race against yet
        EXPECT_TRUE(t.recorder().stored());
        first = stored(prefs);
        EXPECT_EQ(first.timeMs, t.result.currentScore);
        // Every physics step of the clock, as recorded (to the stored precision).
        ASSERT_EQ(first.samples.size(), t.recorder().run().samples.size());
        EXPECT_GT(first.samples.size(), size_t(40 * 50));
        for (size_t i = 0; i < first.samples.size(); i += 97)
            EXPECT_LT(glm::length(first.samples[i].position - t.recorder().run().samples[i].position), 0.01f);
    }
    Trial second(prefs);
    ASSERT_TRUE(second.result.finished);
    GhostCar& ghost = second.ghost();
    ASSERT_TRUE(ghost.hasGhost());
    EXPECT_TRUE(ghost.gameObject().activeSelf());
    // The ghost ran step by step along the first run: it is at the first run's sample of this step, and
    // the same race drove the player along the same path, the ghost beside it all the way.
    const GhostRun& now = second.recorder().run();
    ASSERT_GT(ghost.step(), int(now.samples.size()) - 5);
    EXPECT_LT(glm::length(ghost.transform().position() - first.samples[size_t(ghost.step())].position), 1e-4f);
    for (size_t i = 0; i < now.samples.size() && i < first.samples.size(); i += 53)
        EXPECT_LT(glm::length(now.samples[i].position - first.samples[i].position), 0.01f) << "step " << i;
    // Nothing can touch or see it: no collider or body, drawn translucent.
    EXPECT_EQ(ghost.gameObject().getComponentInChildren<pr::Collider>(true), nullptr);
    EXPECT_EQ(ghost.gameObject().getComponentInChildren<pr::RigidBody>(true), nullptr);
    auto* look = ghost.gameObject().getComponentInChildren<pr::MeshRenderer>(true);
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->material->transparent);
    EXPECT_LT(look->material->color.a, 0.5f);
    // An equal time is no new best: the stored ghost stays the first run's.
    EXPECT_FALSE(second.recorder().stored());
}

TEST(Ghost, DamagedOrForeignRowsAreIgnoredAndTheSwitchTurnsItOff) {
    TempDir dir;
    const fs::path prefs = dir.path / "prefs.sqlite";
    { Trial seed(prefs); }  // makes the database and a sound ghost
    const GhostRun sound = stored(prefs);
    std::vector<uint8_t> good = encodeGhost(sound);
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    GhostRun other = sound;
    other.track = "Track_Harbour";
    const struct {
        std::vector<uint8_t> data;
        const char* why;
    } cases[] = {
        {flipped, "check sum"},
        {std::vector<uint8_t>(good.begin(), good.begin() + 40), "check sum"},
        {encodeGhost(other), "recorded on Track_Harbour"},
        {std::vector<uint8_t>{'<', 'x', 'm', 'l', '>', 0, 1, 2, 3, 4, 5, 6}, "not ghost data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        {
            pr::Log log;
            ASSERT_TRUE(pr::SqliteRunRecords::open(prefs.string(), log)->put(ghostRecordName(kTrack), c.data));
        }
        Trial t(prefs);
        ASSERT_TRUE(t.result.finished);
        EXPECT_FALSE(t.ghost().hasGhost());
        EXPECT_TRUE(t.logged(std::string("the stored ghost of Track_Meadow is ignored: ")));
        EXPECT_TRUE(t.logged(c.why));
        // The damaged row is replaced by this run's sound one.
        EXPECT_TRUE(t.recorder().stored());
    }
    // Switched off in the settings: no ghost drives, though one is stored.
    Trial off(prefs, [](pr::Runtime& rt) { pr::prefsOf(rt).setInt(keys::GhostEnabled, 0); });
    EXPECT_FALSE(off.ghost().hasGhost());
    EXPECT_FALSE(off.ghost().gameObject().activeSelf());
}
