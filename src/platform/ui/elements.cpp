/*
 * Strips colour tags from texts and folds canvas groups down the hierarchy into one state.
 */
#include "platform/ui/elements.h"

#include "platform/ui/color_tags.h"

namespace pr {

std::string Text::plainText() const {
    return stripColorTags(text);
}

GroupState combineGroups(const GroupState& above, const GameObject& object) {
    GroupState s = above;
    // A separate first pass, so that a reset cannot wipe out the alpha or flags of another group
    // on the same object.
    object.forEachComponent<CanvasGroup>([&s](const CanvasGroup& g) {
        if (g.enabled() && g.ignoreParentGroups) s = GroupState{};
    });
    object.forEachComponent<CanvasGroup>([&s](const CanvasGroup& g) {
        if (!g.enabled()) return;
        s.alpha *= clamp01(g.alpha);
        s.interactable = s.interactable && g.interactable;
        s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts;
    });
    return s;
}

// Recurses up to the root: 0.5 above and 0.5 here give 0.25.
GroupState groupStateOf(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    return combineGroups(parent ? groupStateOf(parent->gameObject()) : GroupState{}, object);
}

}  // namespace pr
