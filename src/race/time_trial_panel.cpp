#include "race/time_trial_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/waypoint_circuit.h"
#include "race/ghost.h"
#include "race/lap_counter.h"
#include "race/race_time.h"
#include "vehicle/car_controller.h"

LapCounter* TimeTrialPanel::counter() {
    if (!lapCounter_)
        if (pr::GameObject* line = runtime().find("StartLine_lapCounter")) lapCounter_ = line->getComponent<LapCounter>();
    return lapCounter_.get();
}

std::vector<float> TimeTrialPanel::lineCrossings(const std::vector<pr::Vec3>& samples, int stepRate,
                                                 pr::Vec3 linePoint, pr::Vec3 lineForward, float halfWidth) {
    std::vector<float> out;
    pr::Vec3 f(lineForward.x, 0.0f, lineForward.z);
    if (samples.size() < 2 || stepRate <= 0 || glm::length(f) < 1e-6f) return out;
    f = glm::normalize(f);
    const pr::Vec3 side(f.z, 0.0f, -f.x);
    for (size_t i = 1; i < samples.size(); ++i) {
        const float a = glm::dot(samples[i - 1] - linePoint, f), b = glm::dot(samples[i] - linePoint, f);
        if (!(a < 0.0f && b >= 0.0f)) continue;  // forwards over the line only
        const float t = a == b ? 0.0f : a / (a - b);
        const pr::Vec3 at = glm::mix(samples[i - 1], samples[i], t);
        if (std::fabs(glm::dot(at - linePoint, side)) > halfWidth) continue;
        out.push_back((float(i - 1) + t) / float(stepRate));
    }
    return out;
}

std::string TimeTrialPanel::gapText(float seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.3f", double(seconds));
    return buf;
}

namespace {

/// A step along a closed route of length `length` from distance `from` to distance `to`, taken the short
/// way round (so crossing the route's start adds or takes little, not a lap).
float wrappedStep(float from, float to, float length) {
    float d = to - from;
    if (length <= 0.0f) return d;
    d = std::fmod(d, length);
    if (d > 0.5f * length) d -= length;
    if (d < -0.5f * length) d += length;
    return d;
}

/// How far apart two distances along a closed route are, the short way round.
float routeGap(float a, float b, float length) { return std::fabs(wrappedStep(a, b, length)); }

}  // namespace

float TimeTrialPanel::distanceAlong(const Route& route, pr::Vec3 p, float hint, float window, float farAway) {
    const std::vector<pr::Vec3>& w = route.waypoints();
    const size_t n = w.size();
    const float length = route.length();
    if (n < 2 || length <= 0.0f) return 0.0f;
    const float h = pr::repeat(hint, length);
    auto search = [&](bool windowed, float& bestSq) {
        float best = -1.0f;
        bestSq = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const float start = route.distanceOf(i), end = route.distanceOf(i + 1);
            // A segment wholly outside the stretch round the hint is skipped.
            if (windowed && !(h >= start && h <= end) && routeGap(h, start, length) > window &&
                routeGap(h, end, length) > window)
                continue;
            const pr::Vec3 a = w[i], b = w[(i + 1) % n];
            const pr::Vec3 ab = b - a;
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const pr::Vec3 off = p - (a + t * ab);
            const float d2 = glm::dot(off, off);
            if (best < 0.0f || d2 < bestSq) {
                best = start + t * (end - start);
                bestSq = d2;
            }
        }
        return best;
    };
    float sq = 0.0f;
    if (window > 0.0f) {
        const float near = search(true, sq);
        if (near >= 0.0f && sq <= farAway * farAway) return near;
    }
    const float any = search(false, sq);
    return any < 0.0f ? 0.0f : any;
}

std::vector<float> TimeTrialPanel::raceProgress(const Route& route, const std::vector<pr::Vec3>& points) {
    std::vector<float> out;
    if (points.empty() || route.length() <= 0.0f) return out;
    out.reserve(points.size());
    float raw = distanceAlong(route, points[0], 0.0f, 0.0f);
    out.push_back(raw);
    for (size_t i = 1; i < points.size(); ++i) {
        // A physics step covers a few hundredths of a unit: the nearest stretch round the last point.
        const float next = distanceAlong(route, points[i], raw, 2.0f);
        out.push_back(out.back() + wrappedStep(raw, next, route.length()));
        raw = next;
    }
    return out;
}

float TimeTrialPanel::timeAtProgress(const std::vector<float>& progress, int stepRate, float at) {
    if (progress.empty() || stepRate <= 0) return -1.0f;
    if (at <= progress.front()) return 0.0f;
    // The first step that reached `at`; `progress` never decreases (the ghost's best so far).
    const auto it = std::lower_bound(progress.begin(), progress.end(), at);
    if (it == progress.end()) return -1.0f;
    const size_t i = size_t(it - progress.begin());
    const float a = progress[i - 1], b = progress[i];
    const float t = b > a ? (at - a) / (b - a) : 1.0f;
    return (float(i - 1) + t) / float(stepRate);
}

void TimeTrialPanel::readGhost() {
    ghostRead_ = true;
    pr::GameObject* g = runtime().find("Ghost");
    const GhostCar* ghost = g ? g->getComponent<GhostCar>() : nullptr;
    if (!ghost || !ghost->hasGhost()) return;
    ghostStepRate_ = ghost->run().stepRate;
    std::vector<pr::Vec3> points;
    points.reserve(ghost->run().samples.size());
    for (const GhostSample& s : ghost->run().samples) points.push_back(s.position);
    if (pr::GameObject* line = runtime().find("StartLine_lapCounter")) {
        // The line's trigger faces along the road; the grid starts behind it, so the start is no crossing.
        const pr::Vec3 at = line->transform().position(), forward = line->transform().forward();
        ghostCrossings_ = lineCrossings(points, ghostStepRate_, at, forward, 3.0f);
        if (ghostCrossings_.empty())  // a line built facing the other way
            ghostCrossings_ = lineCrossings(points, ghostStepRate_, at, -forward, 3.0f);
    }
    LapCounter* lc = counter();
    if (const WaypointCircuit* track = lc ? lc->Track.get() : nullptr) {
        ghostProgress_ = raceProgress(track->route, points);
        // Where the ghost went backwards for a moment, it counts as where it had come furthest.
        for (size_t i = 1; i < ghostProgress_.size(); ++i)
            ghostProgress_[i] = std::max(ghostProgress_[i], ghostProgress_[i - 1]);
    }
}

void TimeTrialPanel::followPlayer(LapCounter& lc) {
    const WaypointCircuit* track = lc.Track.get();
    const CarController* car = lc.carController.empty() ? nullptr : lc.carController[0].get();
    if (!track || !car || ghostProgress_.empty() || track->Length() <= 0.0f) return;
    const Route& route = track->route;
    const pr::Vec3 at = car->transform().position();
    if (!following_) {
        // Both runs start on the same grid place: measured from where the ghost's run starts, so the
        // route's own start lying between them adds no lap.
        following_ = true;
        playerRaw_ = distanceAlong(route, at, 0.0f, 0.0f);
        playerProgress_ = ghostProgress_.front() +
                          wrappedStep(pr::repeat(ghostProgress_.front(), route.length()), playerRaw_, route.length());
        return;
    }
    const float raw = distanceAlong(route, at, playerRaw_, 4.0f);
    playerProgress_ += wrappedStep(playerRaw_, raw, route.length());
    playerRaw_ = raw;
}

void TimeTrialPanel::onFrame() {
    LapCounter* lc = counter();
    if (!lc) return;
    if (!ghostRead_ && lc->initDone) readGhost();
    const float clock = lc->Timer;
    const int laps = lc->lapsCounted(0);
    const bool finished = !lc->raceFinished.empty() && lc->raceFinished[0];
    if (lapEnds_.capacity() < size_t(std::max(lc->lapNumber, 0))) lapEnds_.reserve(size_t(lc->lapNumber));
    while (int(lapEnds_.size()) < laps) lapEnds_.push_back(clock);
    if (finished) {
        // At the finish: the ghost's crossing of the line that ended the same lap.
        const size_t n = lapEnds_.size();
        if (n > 0 && n - 1 < ghostCrossings_.size()) {
            ghostGap_ = lapEnds_[n - 1] - ghostCrossings_[n - 1];
            hasGap_ = true;
        }
    } else if (lc->startTimer && !lc->b_Pause) {
        followPlayer(*lc);
        if (following_) {
            if (const float ghostClock = timeAtProgress(ghostProgress_, ghostStepRate_, playerProgress_);
                ghostClock >= 0.0f) {
                ghostGap_ = clock - ghostClock;
                hasGap_ = true;
            }
        }
    }
    const float lapStart = lapEnds_.empty() ? 0.0f : lapEnds_.back();
    if (txtLapTime) txtLapTime->text = "Lap time " + raceTimeText(finished ? 0.0f : std::max(0.0f, clock - lapStart));
    if (txtBestLap) {
        float best = -1.0f;
        for (size_t i = 0; i < lapEnds_.size(); ++i) {
            const float lap = lapEnds_[i] - (i == 0 ? 0.0f : lapEnds_[i - 1]);
            if (best < 0.0f || lap < best) best = lap;
        }
        txtBestLap->text = best < 0.0f ? std::string("Best lap -") : "Best lap " + raceTimeText(best);
    }
    if (pr::Text* t = txtGhost.get()) {
        pr::GameObject* g = runtime().find("Ghost");
        const GhostCar* ghost = g ? g->getComponent<GhostCar>() : nullptr;
        const bool shown = ghost && ghost->hasGhost();
        if (t->gameObject().activeSelf() != shown) t->gameObject().setActive(shown);
        if (shown)
            t->text = hasGap_ ? "Ghost " + gapText(ghostGap_)
                              : "Ghost run " + raceTimeText(float(ghost->run().timeMs) / 1000.0f);
    }
}
