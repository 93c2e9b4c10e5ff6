/*
 * Flattens the UI hierarchy into a back-to-front list of graphics and answers pointer hits from
 * that same list, so hits agree with what is drawn. One recursive walk per root canvas hands each
 * child its own frame, group state and clip, so nothing set in one branch reaches its siblings.
 * The controls are gathered once per collection, then searched for each graphic to find its tint.
 * The hit test rebuilds the list in the caller's vector and reads it from the end.
 */
#include "platform/ui/draw_list.h"

#include <algorithm>

namespace pr {

namespace {

/// The control that tints this graphic: one on the same object (whose target graphic it is by
/// default) or one whose targetGraphic names it.
const Selectable* controlShowing(const Graphic& g, const std::vector<Selectable*>& controls) {
    for (const Selectable* s : controls)
        if (s->graphic() == &g) return s;
    return nullptr;
}

struct Clip {
    bool on = false;
    Rect rect;
};

Rect overlap(const Rect& a, const Rect& b) {
    const Vec2 lo = glm::max(a.min(), b.min()), hi = glm::max(glm::min(a.max(), b.max()), lo);
    return Rect::fromCorners(lo, hi);
}

void visit(const ElementFrame& frame, const GroupState& groups, Clip clip, const GameObject& object,
           const std::vector<Selectable*>& controls, std::vector<UiDrawItem>& out) {
    for (const auto& c : object.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || g->destroyRequested()) continue;
        UiDrawItem item;
        item.graphic = g;
        item.canvas = frame.canvas;
        item.canvasRect = frame.canvasRect();
        item.screenRect = frame.screenRect();
        item.scale = frame.scale;
        item.color = g->color;
        if (const Selectable* s = controlShowing(*g, controls)) {
            item.state = s->state();
            item.color *= s->stateTint();
        }
        item.color.a *= groups.alpha;
        item.blocksPointer = g->raycastTarget && groups.blocksRaycasts;
        item.clipped = clip.on;
        item.clip = clip.rect;
        out.push_back(item);
    }
    // Comes after the object's own graphics are listed, so a mask never clips a graphic on its own
    // object.
    if (const RectMask* mask = object.getComponent<RectMask>(); mask && mask->enabled()) {
        const Rect mine = frame.screenRect();
        clip.rect = clip.on ? overlap(clip.rect, mine) : mine;
        clip.on = true;
    }
    for (const Transform* child : object.transform().children()) {
        const GameObject& o = child->gameObject();
        if (!o.activeSelf() || o.destroyRequested()) continue;
        visit(childFrame(frame, o), combineGroups(groups, o), clip, o, controls, out);
    }
}

}  // namespace

void collectUiDrawItems(Runtime& rt, std::vector<UiDrawItem>& out) {
    out.clear();
    std::vector<Canvas*> canvases = rt.findComponents<Canvas>();
    // A nested canvas is reached by the walk from its root; starting from it as well would list
    // its graphics twice.
    std::erase_if(canvases, [](const Canvas* c) { return !c->isRootCanvas(); });
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const std::vector<Selectable*> controls = rt.findComponents<Selectable>();
    for (const Canvas* c : canvases) {
        const GameObject& root = c->gameObject();
        // visit expects groups to include the object's own already, so the root starts from its
        // full state, with any groups above the canvas.
        visit(canvasFrame(*c), groupStateOf(root), Clip{}, root, controls, out);
    }
}

std::vector<UiDrawItem> collectUiDrawItems(Runtime& rt) {
    std::vector<UiDrawItem> out;
    collectUiDrawItems(rt, out);
    return out;
}

GameObject* raycastUi(Runtime& rt, Vec2 screenPosition, std::vector<UiDrawItem>& scratch) {
    collectUiDrawItems(rt, scratch);
    for (auto it = scratch.rbegin(); it != scratch.rend(); ++it)
        if (it->blocksPointer && it->screenRect.contains(screenPosition) &&
            (!it->clipped || it->clip.contains(screenPosition)))
            return &it->graphic->gameObject();
    return nullptr;
}

}  // namespace pr
