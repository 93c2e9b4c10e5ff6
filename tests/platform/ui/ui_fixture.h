#pragma once
// A runtime with a live scene, scripted input and helpers that build small canvases.

#include <string>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace uitest {

struct UiWorld {
    pr::Runtime rt{makeList()};
    pr::Input& in = pr::inputOf(rt);
    pr::ScriptedInput script{in};

    UiWorld() { rt.loadSceneNow(0); }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Ui", nullptr);
        return l;
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            rt.frame(0.02);
    }
    pr::Vec2 screen() { return {float(pr::uiScreenOf(rt).width()), float(pr::uiScreenOf(rt).height())}; }

    /// A root canvas (1280 × 720 reference, match 0.5).
    pr::GameObject& canvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        pr::GameObject& o = rt.createObject(name);
        o.addComponent<pr::Canvas>().sortingOrder = sortingOrder;
        pr::rectTransformOf(o);
        return o;
    }
    /// An element anchored at one point of its parent.
    pr::GameObject& element(pr::GameObject& parent, const std::string& name, pr::Vec2 anchor, pr::Vec2 pivot,
                            pr::Vec2 position, pr::Vec2 size) {
        pr::GameObject& o = rt.createObject(name, &parent.transform());
        pr::rectTransformOf(o).place(anchor, pivot, position, size);
        return o;
    }
    /// A button with an image, centred at `center` (canvas units from the bottom left).
    pr::Button& button(pr::GameObject& parent, const std::string& name, pr::Vec2 center,
                       pr::Vec2 size = {100.0f, 50.0f}) {
        pr::GameObject& o = element(parent, name, {0.0f, 0.0f}, {0.5f, 0.5f}, center, size);
        o.addComponent<pr::Image>();
        return o.addComponent<pr::Button>();
    }
    /// An event system with its input module.
    pr::EventSystem& eventSystem() {
        pr::GameObject& o = rt.createObject("EventSystem");
        auto& es = o.addComponent<pr::EventSystem>();
        o.addComponent<pr::StandaloneInputModule>();
        return es;
    }
};

}  // namespace uitest
