/*
 * Checks when the runtime resumes coroutine routines and when it ends them. Seq's routine methods
 * record the frame number at each point they reach; a test starts them through the owning
 * component, advances a World by hand and compares the record. Calling such a method just makes
 * the routine, and startRoutine runs it up to its first wait. The last two tests count the blocks
 * that frame_pool keeps for coroutine frames, so there the order in which routines are made and
 * dropped matters.
 */
#include <gtest/gtest.h>

#include "fixture.h"

using namespace pr;
using coretest::World;

namespace {

/// Records the frame number at each point a routine reaches.
class Seq : public Component {
public:
    std::vector<uint64_t> marks;
    void mark() { marks.push_back(runtime().time().frameCount()); }

    // Leaves n + 1 marks: one at the start and one after each wait. With n = 0 it would end
    // without waiting.
    Routine frames(int n) {
        mark();
        for (int i = 0; i < n; ++i) {
            co_await nextFrame();
            mark();
        }
    }
    Routine seconds(double s) {
        mark();
        co_await waitSeconds(s);
        mark();
    }
    // Holds just the address of the flag, so the caller's bool has to outlive the wait.
    Routine untilFlag(bool* flag) {
        co_await waitUntil([flag] { return *flag; });
        mark();
    }
    Routine child() {
        co_await nextFrame();
        mark();
    }
    Routine parent() {
        mark();
        // The parent goes on in the same frame in which the child ends, without losing a frame to
        // the hand-over.
        co_await child();
        mark();
        co_await nextFrame();
        mark();
    }
    Routine stopsItself() {
        mark();
        // Stopping a routine from inside does not cut it off here: it runs on to its next co_await
        // and is dropped there. The name has to match the one given to startRoutine.
        stopRoutine("self");
        co_await nextFrame();
        mark();  // never reached
    }
};

}  // namespace

TEST(Routine, FirstStepRunsAtOnceAndNextFrameResumesOnTheNextFrame) {
    World w;
    w.frames(1);  // frame 1
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    s.startRoutine(s.frames(3));
    EXPECT_EQ(s.marks, (std::vector<uint64_t>{1}));
    // Three frames finish the routine; the fourth shows that nothing more is marked.
    w.frames(4);
    EXPECT_EQ(s.marks, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(w.rt.routineCount(), 0u);
}

TEST(Routine, WaitSecondsUsesGameTime) {
    World w;
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    w.frames(1, 0.1);  // frame 1 starts at t = 0
    s.startRoutine(s.seconds(0.5));
    // frame k starts at t = 0.1 · (k − 1): t reaches 0.5 at frame 6
    w.frames(6, 0.1);
    EXPECT_EQ(s.marks, (std::vector<uint64_t>{1, 6}));
}

TEST(Routine, WaitUntilChecksOncePerFrame) {
    World w;
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    bool flag = false;
    s.startRoutine(s.untilFlag(&flag));
    w.frames(3);
    EXPECT_TRUE(s.marks.empty());
    flag = true;
    // The flag was set after frame 3, so the check made in frame 4 is the first to see it.
    w.frames(1);
    EXPECT_EQ(s.marks, (std::vector<uint64_t>{4}));
}

TEST(Routine, AwaitingAChildRunsItToItsEnd) {
    World w;
    w.frames(1);
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    s.startRoutine(s.parent());
    w.frames(3);
    // parent at 1, child at 2, parent right after the child (2), then one more frame (3)
    EXPECT_EQ(s.marks, (std::vector<uint64_t>{1, 2, 2, 3}));
}

TEST(Routine, StopByNameAndByDeactivation) {
    World w;
    w.frames(1);
    GameObject& o = w.rt.createObject("s");
    auto& s = o.addComponent<Seq>();
    s.startRoutine("count", s.frames(100));
    s.startRoutine("other", s.frames(100));
    w.frames(2);
    EXPECT_TRUE(s.isRoutineRunning("count"));
    s.stopRoutine("count");
    EXPECT_FALSE(s.isRoutineRunning("count"));
    EXPECT_TRUE(s.isRoutineRunning("other"));
    o.setActive(false);
    EXPECT_FALSE(s.isRoutineRunning("other"));
    o.setActive(true);
    // Deactivation ended the routine for good: making the object active again must not resume it,
    // so the number of marks stays put.
    size_t before = s.marks.size();
    w.frames(3);
    EXPECT_EQ(s.marks.size(), before);
    // an inactive object cannot start routines
    o.setActive(false);
    EXPECT_FALSE(s.startRoutine("late", s.frames(1)));
}

TEST(Routine, ARoutineStoppingItselfEndsAtItsWait) {
    World w;
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    // The body calls stopRoutine("self") during its first step, while startRoutine is still
    // running, so the name must already be on record by then.
    s.startRoutine("self", s.stopsItself());
    EXPECT_EQ(s.marks.size(), 1u);
    EXPECT_FALSE(s.isRoutineRunning("self"));
    w.frames(3);
    EXPECT_EQ(s.marks.size(), 1u);
}

TEST(Routine, RegisteredRoutinesStartByName) {
    World w;
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    // Registers a function that makes a fresh routine, since a coroutine that has run cannot be
    // run again.
    s.registerRoutine("three", [&s] { return s.frames(3); });
    EXPECT_TRUE(s.startRoutine(std::string_view("three")));
    EXPECT_TRUE(s.isRoutineRunning("three"));
    EXPECT_FALSE(s.startRoutine(std::string_view("missing")));
}

TEST(Routine, EndOfFrameResumesAfterRenderInTheSameFrame) {
    World w;
    struct Order : Component {
        std::vector<std::string> seen;
        void onFrame() override {
            seen.push_back("frame" + std::to_string(runtime().time().frameCount()));
            if (runtime().time().frameCount() == 1) startRoutine(r());
        }
        Routine r() {
            co_await endOfFrame();
            seen.push_back("eof" + std::to_string(runtime().time().frameCount()));
            // Awaited during the end-of-frame pass of frame 1, this resumes in that of frame 2,
            // not again in the same pass.
            co_await endOfFrame();
            seen.push_back("eof" + std::to_string(runtime().time().frameCount()));
        }
    };
    auto& o = w.rt.createObject("o").addComponent<Order>();
    w.frames(3);
    EXPECT_EQ(o.seen, (std::vector<std::string>{"frame1", "eof1", "frame2", "eof2", "frame3"}));
}

TEST(Routine, DestroyedOwnerStopsItsRoutines) {
    World w;
    GameObject& o = w.rt.createObject("s");
    auto& s = o.addComponent<Seq>();
    s.startRoutine(s.frames(100));
    EXPECT_EQ(w.rt.routineCount(), 1u);
    w.rt.destroy(o);
    w.frames(1);
    EXPECT_EQ(w.rt.routineCount(), 0u);
}

TEST(Routine, FinishedAndStoppedRoutinesGiveTheirFramesBackForTheNextStart) {
    World w;
    auto& s = w.rt.createObject("s").addComponent<Seq>();
    const char* name = "a routine name well beyond the short-string size";
    // The first pass lets the routine finish by itself, the second stops it early; both must
    // return its block to the pool.
    for (bool stop : {false, true}) {
        s.startRoutine(name, s.frames(2));
        if (stop)
            s.stopRoutine(name);
        else
            w.frames(3);
        ASSERT_EQ(w.rt.routineCount(), 0u);
        const size_t held = frame_pool::heldBlocks();
        // At least one block has to be kept, or held − 1 below would wrap around.
        ASSERT_GE(held, 1u);
        s.startRoutine(name, s.frames(2));  // the same frame size: a kept block serves it
        EXPECT_EQ(frame_pool::heldBlocks(), held - 1);
        EXPECT_TRUE(s.isRoutineRunning(name));
        w.frames(3);
        EXPECT_EQ(frame_pool::heldBlocks(), held);
    }
}

TEST(Routine, AFieldWarmedUnderGrowthStartsItsRoutinesAllAtOnceFromKeptBlocks) {
    World w;
    constexpr int kField = 12;
    std::vector<Seq*> field;
    for (int i = 0; i < kField; ++i) field.push_back(&w.rt.createObject("car").addComponent<Seq>());
    const size_t before = frame_pool::heldBlocks();
    for (Seq* s : field) {  // as each member starts: made and dropped unstarted, under a Growth
        w.rt.reserveRoutines(1);
        // While this is in scope a new coroutine frame takes a fresh block even if one is kept.
        // Without it the second member would reuse the block the first one gave back, and the pool
        // would gain one block instead of twelve.
        frame_pool::Growth grow;
        // Declared after grow, so it is destroyed first and its block goes back while the Growth
        // is still in force.
        Routine spare = s->frames(5);
    }
    EXPECT_EQ(frame_pool::heldBlocks(), before + kField) << "one fresh block kept per member";
    EXPECT_EQ(w.rt.routineCount(), 0u) << "nothing of the warm-up frames ran";
    // The twelve routines are alive together and need twelve blocks at the same moment, which is
    // why one block per member was set aside.
    for (Seq* s : field) s->startRoutine("seq", s->frames(5));  // all at once
    EXPECT_EQ(w.rt.routineCount(), size_t(kField));
    EXPECT_EQ(frame_pool::heldBlocks(), before) << "every frame came from a kept block";
    w.frames(7);
    EXPECT_EQ(w.rt.routineCount(), 0u);
    EXPECT_EQ(frame_pool::heldBlocks(), before + kField);
}
