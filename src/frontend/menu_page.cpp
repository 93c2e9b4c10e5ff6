#include "frontend/menu_page.h"

#include <cmath>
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

pr::Selectable* firstControlIn(pr::GameObject& root) {
    if (!root.activeInHierarchy()) return nullptr;
    if (auto* s = root.getComponent<pr::Selectable>(); s && s->isActiveAndEnabled() && s->interactable &&
                                                        s->navigation.mode != pr::NavigationMode::None)
        return s;
    for (pr::Transform* child : root.transform().children())
        if (pr::Selectable* s = firstControlIn(child->gameObject())) return s;
    return nullptr;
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
    pr::GameObject* selected = events->currentSelectedGameObject();
    if (window && !isUnder(selected, *window)) {
        if (pr::Selectable* s = firstControlIn(*window)) events->setSelectedGameObject(&s->gameObject());
        return;
    }
    if (!selected) {
        const bool wantsFocus = std::abs(in.getAxisRaw("Horizontal")) >= 0.5f ||
                                std::abs(in.getAxisRaw("Vertical")) >= 0.5f || in.getButtonDown("Submit") ||
                                padActionDown(rt, BindingAction::Validate);
        if (wantsFocus)
            if (MenuPage* page = currentPage()) page->SelectFirst();
        return;
    }
    if (padValidate && padActionDown(rt, BindingAction::Validate)) {
        if (auto* b = selected->getComponent<pr::Button>()) b->click();
        return;
    }
    // Quick taps of the direction keys are the event system's input module's (it moves on them as on a
    // held direction).
}
