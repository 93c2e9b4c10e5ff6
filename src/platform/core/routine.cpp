/*
 * Passes control between nested routines by returning the next handle to run, so neither a child's
 * start nor its end needs the Runtime. The root's leaf is kept on the innermost routine, the one
 * to resume after a wait.
 */
#include "platform/core/routine.h"

#include <cstdio>
#include <exception>

#include "platform/core/runtime.h"

namespace pr {

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<RoutinePromise> parent) noexcept {
    RoutinePromise& child = h_.promise();
    child.root = parent.promise().root;
    child.parent = parent;
    child.root->leaf = h_;
    return h_;  // run the child now
}

std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
    RoutinePromise& p = h.promise();
    if (p.parent) {
        p.root->leaf = p.parent;
        return p.parent;  // the awaiting routine goes on
    }
    // A root has nobody to continue, so control returns to whoever resumed it.
    return std::noop_coroutine();
}

void RoutinePromise::unhandled_exception() {
    std::fprintf(stderr, "a routine let an exception escape\n");
    std::terminate();
}

void WaitAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
    RoutinePromise& p = h.promise();
    RoutinePromise& root = *p.root;
    root.leaf = h;
    // The wait is stored on the waiting routine itself, which the root's leaf now names. Without a
    // runtime, frame and time count from 0.
    p.wait = kind;
    Runtime* rt = root.runtime;
    p.waitFrame = rt ? rt->time().frameCount() : 0;
    p.resumeAt = (rt ? rt->time().time() : 0.0) + seconds;
    p.until = std::move(until);
}

}  // namespace pr
