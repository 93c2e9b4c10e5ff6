// Skid marks: trails laid while the squeal lasts, left behind when it stops or a wheel leaves the
// ground, faded and destroyed; the number alive stays bounded; computer cars squeal while absorbing an
// impact; the championship switch; trails pause with the race.
#include <gtest/gtest.h>

#include "car_fixture.h"
#include "race/pause_manager.h"
#include "vehicle/skid.h"

using namespace pr;
using K = KeyCode;

namespace {

std::vector<SkidTrail*> liveTrails(Runtime& rt) {
    std::vector<SkidTrail*> out;
    for (GameObject* o : rt.findAllWithTag("ParticleSystem"))
        if (auto* t = o->getComponent<SkidTrail>()) out.push_back(t);
    return out;
}

struct SkidWorld : DriveWorld {
    CarController& car;
    ZNK_Skid& skid;
    AudioSource& squeal;
    explicit SkidWorld(const Vec3& at = testdrive::kStart)
        : car(DriveWorld::car(at)), skid(*car.getComponent<ZNK_Skid>()), squeal(*car.objSkid_Sound) {
        steps(5);
    }
};

}  // namespace

TEST(SkidMarks, FindTheCarsPartsAndLayTrailsThatFollowTheWheelsUntilTheSquealStops) {
    SkidWorld w;
    ASSERT_EQ(w.skid.Grp_Wheels.size(), 4u);
    EXPECT_EQ(w.skid.carSkidSound.get(), &w.squeal);  // the child "a_Skid"
    EXPECT_TRUE(w.skid.Front_Ray);
    EXPECT_EQ(w.skid.rayDistance, w.car.SpringHeight);
    w.keys->press(K::UpArrow);
    w.steps(10);
    ASSERT_TRUE(liveTrails(w.rt).empty());
    w.squeal.mute = false;
    w.steps(1);
    ASSERT_EQ(liveTrails(w.rt).size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(w.skid.listCurrentTrail[i]);
        EXPECT_EQ(w.skid.listCurrentTrail[i]->transform().parent(), &w.skid.Grp_Wheels[i]->transform());
    }
    w.steps(20);
    for (SkidTrail* t : liveTrails(w.rt)) {
        EXPECT_TRUE(t->attached());
        EXPECT_GE(t->pointCount(), 3u);
        // The strip lies on the road (y = 0), whatever the trail object's own height.
        const Vec3 p = t->transform().position();
        EXPECT_NEAR(p.y, 0.0f, 0.06f);
    }
    w.squeal.mute = true;
    w.steps(1);
    const std::vector<SkidTrail*> left = liveTrails(w.rt);
    ASSERT_EQ(left.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(w.skid.listCurrentTrail[i]);
    for (SkidTrail* t : left) {
        EXPECT_FALSE(t->attached());
        EXPECT_EQ(t->transform().parent(), nullptr);
    }
    const Vec3 where = left[0]->transform().position();
    w.seconds(1.0);
    EXPECT_EQ(liveTrails(w.rt)[0]->transform().position(), where);  // stays in the world where it was
    w.seconds(left[0]->holdSeconds + left[0]->fadeSeconds - 1.0 - 0.2);
    ASSERT_EQ(liveTrails(w.rt).size(), 4u);
    EXPECT_LT(liveTrails(w.rt)[0]->getComponent<MeshRenderer>()->material->color.a, 0.2f);  // fading
    w.seconds(0.4);
    EXPECT_TRUE(liveTrails(w.rt).empty());
}

TEST(SkidMarks, AnAirborneWheelsTrailIsLeftInTheStepItIsMade) {
    SkidWorld w;
    w.squeal.mute = false;
    w.car.transform().setPosition(testdrive::kStart + Vec3(0, 2.0f, 0));
    w.steps(1);
    for (auto& t : w.skid.listCurrentTrail) EXPECT_FALSE(t);
    w.steps(1);
    EXPECT_TRUE(liveTrails(w.rt).empty());  // nothing was drawn, so nothing stays
}

TEST(SkidMarks, ANoseOffTheGroundLeavesTheTrailsBehind) {
    SkidWorld w;
    w.squeal.mute = false;
    w.steps(3);
    ASSERT_TRUE(w.skid.listCurrentTrail[0]);
    // The nose ray's point out of reach of the ground: the wheels still touch it.
    w.skid.Front_Ray->transform().setLocalPosition(Vec3(0, 0.5f, 0.21f));
    w.steps(1);
    for (auto& t : w.skid.listCurrentTrail) EXPECT_FALSE(t);
}

TEST(SkidMarks, AsManySquealsAsYouLikeKeepTheTrailsBounded) {
    SkidWorld w;
    w.keys->press(K::UpArrow);
    size_t most = 0;
    for (int i = 0; i < 200; ++i) {
        w.squeal.mute = (i % 4) >= 2;  // a new squeal every four steps
        w.steps(1);
        most = std::max(most, liveTrails(w.rt).size());
    }
    EXPECT_GT(most, 20u);
    EXPECT_LE(most, size_t(w.skid.maxTrails));
    EXPECT_LE(w.skid.trails().size(), size_t(w.skid.maxTrails));
}

TEST(SkidMarks, TheCarsPoolIsMadeWithItUnseenAndSquealsNeverCreateTrails) {
    SkidWorld w;
    auto trails = [&] {  // every trail object, switched off ones included
        std::vector<SkidTrail*> out;
        for (const auto& o : w.rt.activeScene()->objects())
            if (auto* t = o->getComponent<SkidTrail>()) out.push_back(t);
        return out;
    };
    // Before the first squeal: the whole pool, switched off, drawing nothing and holding no points.
    ASSERT_EQ(trails().size(), size_t(w.skid.maxTrails));
    EXPECT_EQ(w.skid.spareTrails(), size_t(w.skid.maxTrails));
    EXPECT_TRUE(liveTrails(w.rt).empty());
    for (SkidTrail* t : trails()) {
        EXPECT_FALSE(t->gameObject().activeInHierarchy());
        EXPECT_FALSE(t->getComponent<MeshRenderer>()->isActiveAndEnabled());
        EXPECT_EQ(t->pointCount(), 0u);
    }
    // Squeals until the oldest marks are taken and faded ones come back: never a new object, and a
    // trail taken from the pool starts clean under its wheel whatever it showed before.
    const size_t objects = w.rt.activeScene()->objects().size();
    w.keys->press(K::UpArrow);
    for (int i = 0; i < 400; ++i) {
        w.squeal.mute = (i % 4) >= 2;
        w.steps(1);
        if (i % 4 != 0) continue;  // the step a squeal starts in
        ASSERT_EQ(w.rt.activeScene()->objects().size(), objects) << "step " << i;
        for (size_t k = 0; k < 4; ++k) {
            SkidTrail* t = w.skid.listCurrentTrail[k] ? w.skid.listCurrentTrail[k]->getComponent<SkidTrail>() : nullptr;
            if (!t) continue;
            EXPECT_TRUE(t->attached());
            EXPECT_LE(t->pointCount(), 1u);
            EXPECT_EQ(t->getComponent<MeshRenderer>()->material->color.a, t->color.a);
        }
    }
    EXPECT_EQ(trails().size(), size_t(w.skid.maxTrails));
}

TEST(SkidMarks, ComputerCarsSquealExactlyWhileTheirAIAbsorbsAnImpact) {
    DriveWorld w;
    CarController& car = w.car(testdrive::kStart, 0.0f, true);
    w.steps(3);
    AudioSource& squeal = *car.objSkid_Sound;
    car.carAI->b_Impact = true;
    w.steps(1);
    EXPECT_FALSE(squeal.mute);
    w.steps(1);
    EXPECT_EQ(liveTrails(w.rt).size(), 4u);
    car.carAI->b_Impact = false;
    w.steps(1);
    EXPECT_TRUE(squeal.mute);
}

namespace {
struct FakeChampionship : Component, GlobalSkidMarkOption {
    bool on = true;
    bool globalSkidMark() const override { return on; }
};
}  // namespace

TEST(SkidMarks, TheChampionshipSwitchTakesThemAwayAndNoManagerMeansOn) {
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        DriveWorld w;
        EXPECT_TRUE(globalSkidMarkOn(w.rt));
        if (c > 0) {
            auto& m = w.rt.createObject("championshipManager").addComponent<FakeChampionship>();
            m.on = c == 1;
        }
        CarController& car = w.car();
        w.steps(2);
        EXPECT_EQ(car.getComponent<ZNK_Skid>() != nullptr, c != 2);
    }
}

TEST(SkidMarks, LeftTrailsStandStillWhileTheRaceIsPaused) {
    SkidWorld w;
    auto& pause = w.rt.createObject("PauseManager").addComponent<PauseManager>();
    w.keys->press(K::UpArrow);
    w.steps(30);
    w.squeal.mute = false;
    w.steps(10);
    w.squeal.mute = true;
    w.steps(1);
    ASSERT_EQ(liveTrails(w.rt).size(), 4u);
    const float before = liveTrails(w.rt)[0]->age();
    pause.PauseGame();
    w.seconds(10.0);
    ASSERT_EQ(liveTrails(w.rt).size(), 4u);
    EXPECT_EQ(liveTrails(w.rt)[0]->age(), before);
    pause.PauseGame();
    w.seconds(1.0);
    EXPECT_GT(liveTrails(w.rt)[0]->age(), before + 0.9f);
}

TEST(SkidMarks, FadedTrailsAreLaidAgainAsFreshMarksWithoutNewObjects) {
    SkidWorld w;
    w.keys->press(K::UpArrow);
    w.steps(10);
    w.squeal.mute = false;
    w.steps(10);
    w.squeal.mute = true;
    w.steps(1);
    std::vector<SkidTrail*> first = liveTrails(w.rt);
    ASSERT_EQ(first.size(), 4u);
    w.seconds(first[0]->holdSeconds + first[0]->fadeSeconds + 0.2);
    ASSERT_TRUE(liveTrails(w.rt).empty());
    EXPECT_EQ(w.skid.spareTrails(), size_t(w.skid.maxTrails) - 4);  // the faded set: at the next squeal
    const size_t objects = w.rt.activeScene()->objects().size();
    w.squeal.mute = false;
    w.steps(1);
    std::vector<SkidTrail*> again = liveTrails(w.rt);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(w.rt.activeScene()->objects().size(), objects);
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, first);
    for (size_t i = 0; i < 4; ++i) {
        SkidTrail* t = w.skid.listCurrentTrail[i]->getComponent<SkidTrail>();
        EXPECT_TRUE(t->attached());
        EXPECT_EQ(t->age(), 0.0f);
        EXPECT_LE(t->pointCount(), 1u);
        EXPECT_EQ(t->getComponent<MeshRenderer>()->material->color.a, t->color.a);  // full strength again
        EXPECT_EQ(t->transform().parent(), &w.skid.Grp_Wheels[i]->transform());
    }
    w.steps(10);
    for (SkidTrail* t : liveTrails(w.rt)) EXPECT_NEAR(t->transform().position().y, 0.0f, 0.06f);
}

TEST(SkidMarks, ACarThatGoesTakesItsSpareTrailsAndItsLeftTrailsGoWhenTheyFade) {
    SkidWorld w;
    w.keys->press(K::UpArrow);
    w.steps(10);
    auto trailObjects = [&] {  // switched off ones included
        size_t n = 0;
        for (const auto& o : w.rt.activeScene()->objects())
            if (o->getComponent<SkidTrail>()) ++n;
        return n;
    };
    for (double wait : {1.0, 5.5}) {  // the first set fades out while the second still shows
        w.squeal.mute = false;
        w.steps(10);
        w.squeal.mute = true;
        w.steps(1);
        w.seconds(wait);
    }
    ASSERT_EQ(liveTrails(w.rt).size(), 4u);
    ASSERT_EQ(trailObjects(), size_t(w.skid.maxTrails));  // the car's pool
    w.rt.destroy(w.car.gameObject());
    w.steps(1);
    EXPECT_EQ(trailObjects(), 4u);  // the faded set and the spares went with the car
    w.seconds(6.0);
    EXPECT_EQ(trailObjects(), 0u);
}

TEST(SkidMarks, AComputerCarsLongSquealGoesOnOverFreshTrailsThatJoinAndNeverGrow) {
    DriveWorld w;
    CarController& car = w.car(testdrive::kStart, 0.0f, true);
    auto& skid = *car.getComponent<ZNK_Skid>();
    w.steps(3);
    const size_t objects = w.rt.activeScene()->objects().size();
    // Where a strip ends in the world: the middle of its last pair of corners.
    auto end = [](const SkidTrail& t) {
        const Mesh& m = *t.getComponent<MeshRenderer>()->mesh;
        const size_t i = m.positions.size() - 2;
        return t.transform().transformPoint(0.5f * (m.positions[i] + m.positions[i + 1]));
    };
    std::vector<SkidTrail*> current(4, nullptr);
    int joins = 0;
    for (int i = 0; i < 400; ++i) {
        car.carAI->b_Impact = true;  // one squeal all along
        car.rb->setVelocity(car.transform().forward() * 6.0f);
        w.steps(1);
        for (size_t k = 0; k < 4; ++k) {
            SkidTrail* t = skid.listCurrentTrail[k] ? skid.listCurrentTrail[k]->getComponent<SkidTrail>() : nullptr;
            if (!t) continue;
            ASSERT_LE(int(t->pointCount()), t->room()) << "step " << i;
            EXPECT_LT(t->room(), t->maxPoints);
            if (current[k] && current[k] != t && !current[k]->attached() && t->pointCount() >= 2 &&
                current[k]->pointCount() >= 2) {
                ++joins;
                const SkidTrail& left = *current[k];
                EXPECT_EQ(t->point(0), left.point(left.pointCount() - 1)) << "step " << i;
                // The strip left behind lies where its points are, not where the wheel took it since.
                EXPECT_LT(glm::length(end(left) - left.point(left.pointCount() - 1)), 1e-4f) << "step " << i;
            }
            current[k] = t;
        }
    }
    EXPECT_GT(joins, 4);
    EXPECT_EQ(w.rt.activeScene()->objects().size(), objects);  // every trail came from the car's pool
    EXPECT_LE(skid.trails().size(), size_t(skid.maxTrails));
}
