#include "race/time_trial_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/ghost.h"
#include "race/lap_counter.h"
#include "race/race_time.h"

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

void TimeTrialPanel::findGhostCrossings() {
    ghostRead_ = true;
    pr::GameObject* g = runtime().find("Ghost");
    const GhostCar* ghost = g ? g->getComponent<GhostCar>() : nullptr;
    pr::GameObject* line = runtime().find("StartLine_lapCounter");
    if (!ghost || !ghost->hasGhost() || !line) return;
    std::vector<pr::Vec3> points;
    points.reserve(ghost->run().samples.size());
    for (const GhostSample& s : ghost->run().samples) points.push_back(s.position);
    // The line's trigger faces along the road; the grid starts behind it, so the start is no crossing.
    const pr::Vec3 at = line->transform().position(), forward = line->transform().forward();
    ghostCrossings_ = lineCrossings(points, ghost->run().stepRate, at, forward, 3.0f);
    if (ghostCrossings_.empty())  // a line built facing the other way
        ghostCrossings_ = lineCrossings(points, ghost->run().stepRate, at, -forward, 3.0f);
}

void TimeTrialPanel::onFrame() {
    LapCounter* lc = counter();
    if (!lc) return;
    const float clock = lc->Timer;
    const int laps = lc->lapsCounted(0);
    while (int(lapEnds_.size()) < laps) {
        lapEnds_.push_back(clock);
        const size_t n = lapEnds_.size() - 1;
        if (!ghostRead_) findGhostCrossings();
        // The ghost's crossings count its laps the same way: the n-th one ends its lap n + 1.
        if (n < ghostCrossings_.size()) {
            ghostGap_ = lapEnds_[n] - ghostCrossings_[n];
            hasGap_ = true;
        }
    }
    const float lapStart = lapEnds_.empty() ? 0.0f : lapEnds_.back();
    const bool finished = !lc->raceFinished.empty() && lc->raceFinished[0];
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
