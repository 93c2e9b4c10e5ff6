#include "platform/render/quality.h"

#include <algorithm>

namespace pr {

const std::vector<QualityLevel>& QualitySettings::levels() {
    // Low: blob shadows only, no post, a third of the particles, half the view and a third of the scenery.
    // Medium: the shadow map. High: surfaces and bloom as well. Ultra: the longest view and shadows.
    static const std::vector<QualityLevel> list = {
        {"Low", false, true, false, 0.35f, 0.5f, 0.3f, false, false, 0, 0.0f},
        {"Medium", true, false, true, 0.65f, 0.75f, 0.6f, false, false, 1024, 22.0f},
        {"High", true, false, true, 1.0f, 1.0f, 1.0f, true, true, 2048, 30.0f},
        {"Ultra", true, false, true, 1.0f, 1.6f, 1.0f, true, true, 2048, 42.0f},
    };
    return list;
}

void QualitySettings::setLevel(int level, bool /*applyExpensiveChanges*/) {
    level_ = std::clamp(level, 0, levelCount() - 1);
}

QualitySettings& qualityOf(Runtime& rt) {
    if (QualitySettings* q = rt.service<QualitySettings>()) return *q;
    auto q = std::make_shared<QualitySettings>();
    rt.setService<QualitySettings>(q);
    return *q;
}

Screen& screenOf(Runtime& rt) {
    if (Screen* s = rt.service<Screen>()) return *s;
    auto s = std::make_shared<FixedScreen>();
    rt.setService<Screen>(std::shared_ptr<Screen>(s));
    return *s;
}

}  // namespace pr
