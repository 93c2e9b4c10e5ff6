#pragma once
// The threads that talk to the registry, so that the service loop never waits on it.
//
// Jobs go into one of a few lanes chosen by a key (a player or a room id): a lane runs its jobs one
// after another in the order they came, so everything said about one player or one room happens in
// order, while a slow answer for one room holds up only the jobs behind it in its lane — never the
// service loop, its snapshots or its transforms. The periodic sweeps over every player or room
// (lease renewals, room checks, seat expiry, announcements) have a lane of their own, so that a
// sweep of a thousand rooms never holds up a player's request behind it. Each job's result comes
// back to the loop as a completion, run there by Server::step.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prs {

class RegistryWorkers {
  public:
    /// `lanes` lanes for requests and one for sweeps.
    explicit RegistryWorkers(size_t lanes) {
        for (size_t i = 0; i < std::max<size_t>(1, lanes) + 1; ++i) {
            auto lane = std::make_unique<Lane>();
            lane->thread = std::thread([l = lane.get()] { l->run(); });
            lanes_.push_back(std::move(lane));
        }
    }
    /// Runs every job already queued, then stops the threads.
    ~RegistryWorkers() {
        for (auto& l : lanes_) {
            {
                std::lock_guard lock(l->mutex);
                l->stop = true;
            }
            l->wake.notify_one();
        }
        for (auto& l : lanes_) l->thread.join();
    }
    RegistryWorkers(const RegistryWorkers&) = delete;
    RegistryWorkers& operator=(const RegistryWorkers&) = delete;

    /// Queues a job on the lane of `key`.
    void post(const std::string& key, std::function<void()> job) {
        push(*lanes_[std::hash<std::string>{}(key) % (lanes_.size() - 1)], std::move(job));
    }
    /// Queues a sweep on the sweep lane.
    void postSweep(std::function<void()> job) { push(*lanes_.back(), std::move(job)); }

  private:
    struct Lane;
    static void push(Lane& l, std::function<void()> job) {
        {
            std::lock_guard lock(l.mutex);
            l.jobs.push_back(std::move(job));
        }
        l.wake.notify_one();
    }
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stop = false;
        std::thread thread;
        void run() {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] { return stop || !jobs.empty(); });
                    if (jobs.empty()) return;  // stopping, and nothing left
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
    };
    std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace prs
