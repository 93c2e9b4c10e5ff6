#include "frontend/menu_page.h"

#include <cmath>
#include <iterator>
#include <string>

#include "ads/ads_controller.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace {

bool isUnder(const pr::GameObject* o, const pr::GameObject& root) {
    for (const pr::Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

}  // namespace

namespace {

/// True when some enabled control that can be navigated to lies under root: the cheap check before the
/// walk of root's tree (which the race display's page, with no control, would make every frame).
bool mayHoldControl(pr::GameObject& root) {
    const auto* list = root.runtime().service<pr::EnabledList<pr::Selectable>>();
    if (!list) return false;
    for (const pr::Selectable* s : list->items)
        if (s->interactable && s->navigation.mode != pr::NavigationMode::None && isUnder(&s->gameObject(), root))
            return true;
    return false;
}

pr::Selectable* firstControlWalk(pr::GameObject& root) {
    if (!root.activeInHierarchy()) return nullptr;
    if (auto* s = root.getComponent<pr::Selectable>(); s && s->isActiveAndEnabled() && s->interactable &&
                                                        s->navigation.mode != pr::NavigationMode::None)
        return s;
    for (pr::Transform* child : root.transform().children())
        if (pr::Selectable* s = firstControlWalk(child->gameObject())) return s;
    return nullptr;
}

}  // namespace

pr::Selectable* firstControlIn(pr::GameObject& root) {
    return mayHoldControl(root) ? firstControlWalk(root) : nullptr;
}

void MenuPage::onEnable() {
    if (onShow) onShow();
    SelectFirst();
}

void MenuPage::SelectFirst() {
    pr::EventSystem* events = pr::eventSystemOf(runtime());
    if (!events || !firstSelected || !firstSelected->activeInHierarchy()) return;
    if (isUnder(events->currentSelectedGameObject(), gameObject())) return;
    events->setSelectedGameObject(firstSelected.get());
}

void MenuPage::Back(Menu_Manager& pages) {
    if (onBack)
        onBack();
    else if (backPage >= 0)
        pages.GoToOtherPageWithHisNumber(backPage);
}

pr::GameObject* MenuInput::keysOwner() const {
    if (pr::GameObject* window = openWindow()) return window;
    if (!pages) return singlePage && singlePage->activeInHierarchy() ? singlePage.get() : nullptr;
    const int n = pages->CurrentPage;
    if (n < 0 || n >= int(pages->List_GroupCanvas.size()) || !pages->List_GroupCanvas[size_t(n)]) return nullptr;
    pr::GameObject& page = pages->List_GroupCanvas[size_t(n)]->gameObject();
    return page.activeInHierarchy() ? &page : nullptr;
}

namespace {

void controlsUnder(pr::GameObject& root, std::vector<pr::Selectable*>& out) {
    if (!root.activeInHierarchy()) return;
    if (auto* s = root.getComponent<pr::Selectable>();
        s && s->isInteractable() && s->navigation.mode != pr::NavigationMode::None)
        out.push_back(s);
    for (pr::Transform* child : root.transform().children()) controlsUnder(child->gameObject(), out);
}

pr::Vec2 centreOf(pr::GameObject& o) {
    auto* r = o.getComponent<pr::RectTransform>();
    return r ? r->screenRect().center() : pr::Vec2(0.0f);
}

}  // namespace

void MenuInput::KeepSelection() {
    pr::EventSystem* events = pr::eventSystemOf(runtime());
    pr::GameObject* owner = keysOwner();
    if (!events || !owner || events->alreadySelecting()) return;
    pr::GameObject* selected = events->currentSelectedGameObject();
    if (selected && isUnder(selected, *owner))
        if (auto* s = selected->getComponent<pr::Selectable>(); s && s->isInteractable()) {
            lastSelected_ = selected;
            return;
        }
    pr::GameObject* pick = nullptr;
    // The control that just went (hidden, made non-interactable) hands over to its nearest neighbour.
    if (pr::GameObject* gone = lastSelected_.get(); gone && isUnder(gone, *owner)) {
        std::vector<pr::Selectable*> controls;
        controlsUnder(*owner, controls);
        const pr::Vec2 at = centreOf(*gone);
        float best = 0.0f;
        for (pr::Selectable* c : controls) {
            const pr::Vec2 d = centreOf(c->gameObject()) - at;
            const float dist = glm::dot(d, d);
            if (!pick || dist < best) {
                pick = &c->gameObject();
                best = dist;
            }
        }
    }
    if (!pick)
        if (MenuPage* page = owner->getComponent<MenuPage>(); page && page->firstSelected) {
            auto* s = page->firstSelected->getComponent<pr::Selectable>();
            if (s && s->isInteractable() && isUnder(&s->gameObject(), *owner)) pick = &s->gameObject();
        }
    if (!pick)
        if (pr::Selectable* s = firstControlIn(*owner); s && s->isInteractable()) pick = &s->gameObject();
    // A page without controls (the race display, where the arrows steer) keeps no selection at all, so
    // nothing left over from another page takes the arrow keys.
    if (pick || selected) events->setSelectedGameObject(pick);
    lastSelected_ = pick;
}

MenuPage* MenuInput::currentPage() const {
    if (!pages) return nullptr;
    const int n = pages->CurrentPage;
    if (n < 0 || n >= int(pages->List_GroupCanvas.size()) || !pages->List_GroupCanvas[size_t(n)]) return nullptr;
    return pages->List_GroupCanvas[size_t(n)]->getComponent<MenuPage>();
}

pr::GameObject* MenuInput::openWindow() const {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it && (*it)->activeInHierarchy()) return it->get();
    return nullptr;
}

void MenuInput::onFrame() {
    pr::Runtime& rt = runtime();
    const pr::Input& in = pr::inputOf(rt);
    pr::EventSystem* events = pr::eventSystemOf(rt);
    pr::GameObject* window = openWindow();
    // Navigation is switched off while a screen owns the keys (the controls page capturing a binding):
    // Escape and the pads' Back belong to that screen then.
    if (events && !events->sendNavigationEvents) return;
    // An advert over the menu owns the keys too: Escape must not switch the page under it, nor a
    // confirm pick a button it hides.
    if (AdsController* ads = AdsController::instance(rt); ads && ads->coversScreen()) return;

    if (in.getButtonDown("Cancel") || padActionDown(rt, BindingAction::Back)) {
        if (window) {
            window->setActive(false);
        } else if (MenuPage* page = currentPage(); page && pages) {
            page->Back(*pages);
        }
        return;
    }
    if (!events) return;
    KeepSelection();
    pr::GameObject* selected = events->currentSelectedGameObject();
    if (!selected) return;
    if (padValidate && padActionDown(rt, BindingAction::Validate)) {
        if (auto* b = selected->getComponent<pr::Button>()) b->click();
        return;
    }
    // Quick taps of the direction keys are the event system's input module's (it moves on them as on a
    // held direction).
}

void KeysColumn::onFrame() {
    std::vector<pr::Selectable*> live;
    for (const pr::Ref<pr::Selectable>& c : controls)
        if (pr::Selectable* s = c.get(); s && s->isInteractable()) live.push_back(s);
    for (size_t i = 0; i < live.size(); ++i) {
        pr::Navigation n;
        n.mode = pr::NavigationMode::Explicit;
        n.selectOnUp = i > 0 ? live[i - 1] : nullptr;
        n.selectOnDown = i + 1 < live.size() ? live[i + 1] : nullptr;
        live[i]->navigation = n;
    }
}

void SideStepper::onFrame() {
    pr::Runtime& rt = runtime();
    const pr::Input& in = pr::inputOf(rt);
    int dir = 0;
    if (const float x = in.getAxisRaw("Horizontal"); std::abs(x) >= 0.5f) dir = x > 0.0f ? 1 : -1;
    const int was = held_;
    held_ = dir;
    if (!page || !page->activeInHierarchy() || !step) return;
    if (pr::EventSystem* events = pr::eventSystemOf(rt); events && !events->sendNavigationEvents) return;
    if (AdsController* ads = AdsController::instance(rt); ads && ads->coversScreen()) return;
    if (dir == 0) {
        // A tap pressed and let go within one slow frame.
        using K = pr::KeyCode;
        const K left[] = {K::LeftArrow, K::A, pr::joystickButton(0, 6)};  // 0: any pad's d-pad
        const K right[] = {K::RightArrow, K::D, pr::joystickButton(0, 7)};
        auto tapped = [&in](const K* keys, size_t n) {
            for (size_t i = 0; i < n; ++i)
                if (in.getKeyDown(keys[i]) && !in.getKey(keys[i])) return true;
            return false;
        };
        if (tapped(left, std::size(left))) step(-1);
        if (tapped(right, std::size(right))) step(1);
        return;
    }
    if (dir != was) step(dir);
}
