/*
 * Computes what canvas groups allow by folding each object's own groups into its parent's state,
 * recursing up to the root first and combining on the way back.
 */
#include "platform/ui/elements.h"

#include "platform/ui/color_tags.h"

namespace pr {

std::string Text::plainText() const {
    return stripColorTags(text);
}

GroupState combineGroups(const GroupState& above, const GameObject& object) {
    GroupState s = above;
    const auto groups = object.getComponents<CanvasGroup>();
    // Needs its own pass: resetting while multiplying would also discard groups of this same
    // object handled earlier. With 0.5 above and 0.8 here, alpha is 0.4, or 0.8 when the parents
    // are ignored.
    for (const CanvasGroup* g : groups)
        if (g->enabled() && g->ignoreParentGroups) s = GroupState{};
    for (const CanvasGroup* g : groups) {
        if (!g->enabled()) continue;
        s.alpha *= clamp01(g->alpha);
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
    return s;
}

GroupState groupStateOf(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    return combineGroups(parent ? groupStateOf(parent->gameObject()) : GroupState{}, object);
}

}  // namespace pr
