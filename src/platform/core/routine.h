#pragma once
// Timed sequences as C++20 coroutines.
//
//   Routine blink(Image& img) {
//       for (;;) {
//           img.setEnabled(!img.enabled());
//           co_await waitSeconds(0.5f);
//       }
//   }
//   component.startRoutine("blink", blink(img));
//
// A routine runs at once up to its first wait, then is resumed by the runtime at frame boundaries (see
// runtime.h for the frame order). It can wait one frame, seconds of game time, the end of the frame, a
// condition, or another routine (`co_await child()` runs the child to its end first). Routines belong to a
// component and stop when stopped by handle or name, or when the component's object is deactivated or
// destroyed. A routine that is stopped while it is running (it stops itself) ends at its next wait.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/frame_pool.h"

namespace pr {

/// What a suspended routine waits for.
enum class WaitKind : uint8_t { None, Frame, Seconds, EndOfFrame, Until, Child };

struct RoutinePromise;

/// The return type of a routine coroutine. Owns its frame until it is handed to a component.
class [[nodiscard]] Routine {
public:
    using promise_type = RoutinePromise;
    using Handle = std::coroutine_handle<RoutinePromise>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return bool(h_); }
    /// Gives up ownership of the coroutine frame.
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a child: the caller resumes when the child has ended.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> parent) noexcept;
    void await_resume() const noexcept {}

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

/// State of one coroutine frame of a routine. The root of a chain of nested routines records which
/// frame (the leaf) is waiting and for what.
struct RoutinePromise {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0.0;       // Seconds: game time to resume at
    uint64_t waitFrame = 0;      // frame number in which the wait began
    std::function<bool()> until; // Until: condition
    RoutinePromise* root = this;
    std::coroutine_handle<RoutinePromise> leaf;    // on the root: the frame to resume
    std::coroutine_handle<RoutinePromise> parent;  // on a child: who awaits it
    class Runtime* runtime = nullptr;              // set on the root when started

    // Frames come from the frame pool, so that starting a routine after warm-up allocates nothing.
    static void* operator new(std::size_t size) { return frame_pool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { frame_pool::release(p, size); }

    Routine get_return_object() { return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
};

/// Awaitable of the wait helpers below.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> until;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept;
    void await_resume() const noexcept {}
};

/// Resumes on the next frame.
inline WaitAwaiter nextFrame() { return {WaitKind::Frame, 0.0, {}}; }
/// Resumes in the first frame at which `seconds` of game time have passed (never the same frame).
inline WaitAwaiter waitSeconds(double seconds) { return {WaitKind::Seconds, seconds, {}}; }
/// Resumes after this frame has been rendered.
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0.0, {}}; }
/// Resumes in the first routine phase in which `cond` returns true (checked once per frame).
inline WaitAwaiter waitUntil(std::function<bool()> cond) { return {WaitKind::Until, 0.0, std::move(cond)}; }

/// Identifies a started routine, for stopping it.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

}  // namespace pr
