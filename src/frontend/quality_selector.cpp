/*
 * Turns presses on the settings page into calls on the screen and the quality settings. Stepping
 * through resolutions only moves currentResolution and rewrites the label; the screen changes when
 * ValidateResolution runs. A quality choice, by contrast, takes effect and is stored at once. The
 * resolution list is fetched anew in each method that needs it, so the index is checked against
 * the current length before use.
 */
#include "frontend/quality_selector.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality.h"

void QualitySelector::onStart() {
    pr::Screen& screen = pr::screenOf(runtime());
    const pr::Resolution now = screen.current();
    showResolution(now.width, now.height);
    const std::vector<pr::Resolution> list = screen.resolutions();
    // The scan doesn't stop at a match, so among equal entries the last one wins. With no match
    // the index keeps its earlier value.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == now) currentResolution = int(i);
    showCheckmark(pr::qualityOf(runtime()).level());
}

void QualitySelector::showResolution(int width, int height) {
    if (txt_Resolution) txt_Resolution->text = std::to_string(width) + "x" + std::to_string(height);
}

void QualitySelector::showCheckmark(int quality) {
    for (size_t i = 0; i < l_QualityCheckmarks.size(); ++i)
        if (l_QualityCheckmarks[i]) l_QualityCheckmarks[i]->setActive(int(i) == quality);
}

void QualitySelector::ChooseQualitySettings(int quality) {
    pr::QualitySettings& q = pr::qualityOf(runtime());
    q.setLevel(quality, true);
    // The level is read back after setLevel, so the store and the check mark follow what the
    // settings hold, not the raw argument.
    pr::prefsOf(runtime()).setInt(keys::QualityLevel, q.level());
    showCheckmark(q.level());
}

void QualitySelector::ChooseResolution(int value) {
    const std::vector<pr::Resolution> list = pr::screenOf(runtime()).resolutions();
    const int n = int(list.size());
    if (n == 0) return;
    if (currentResolution < 0 || currentResolution >= n) currentResolution = 0;
    LastWidthResolution = list[size_t(currentResolution)].width;
    LastHeightResolution = list[size_t(currentResolution)].height;
    // Every other entry may share a dimension: then the step comes back to where it started.
    for (int tries = 0; tries < n; ++tries) {
        // With 800x600, 1024x768 and 1280x768, a step of +1 from index 1 passes index 2 (same
        // height), wraps from 3 to 0 and stops at 800x600.
        currentResolution += value;
        if (currentResolution < 0) currentResolution = n - 1;
        if (currentResolution >= n) currentResolution = 0;
        const pr::Resolution& r = list[size_t(currentResolution)];
        showResolution(r.width, r.height);
        if (r.width != LastWidthResolution && r.height != LastHeightResolution) break;
    }
}

void QualitySelector::ValidateResolution() {
    const std::vector<pr::Resolution> list = pr::screenOf(runtime()).resolutions();
    if (currentResolution < 0 || currentResolution >= int(list.size())) return;
    const pr::Resolution& r = list[size_t(currentResolution)];
    pr::screenOf(runtime()).setResolution(r.width, r.height, true);
}

void restoreQualityLevel(pr::Runtime& rt) {
    pr::Prefs& prefs = pr::prefsOf(rt);
    int level = pr::QualitySettings::kDefaultLevel;
    if (prefs.hasKey(keys::QualityLevel)) {
        const int stored = prefs.getInt(keys::QualityLevel);
        if (stored >= 0 && stored < pr::QualitySettings::levelCount()) level = stored;
    }
    pr::qualityOf(rt).setLevel(level);
}
