#pragma once
// The simplest UI elements, as state. The UI model (rect transforms, canvases, navigation, drawing)
// grows around these.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace pr {

/// A line or block of text; may hold <color=#RRGGBBAA> tags.
class Text : public Component {
public:
    std::string text;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

/// A picture (by name) with a tint and a fill amount 0..1.
class Image : public Component {
public:
    std::string sprite;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float fillAmount = 1.0f;
};

/// A clickable button.
class Button : public Component {
public:
    bool interactable = true;
    /// Called in order on click.
    std::vector<std::function<void()>> onClick;
    /// Clicks the button: runs onClick when interactable and active.
    void click() {
        if (!interactable || !isActiveAndEnabled()) return;
        auto handlers = onClick;  // a handler may change the list
        for (auto& h : handlers) h();
    }
};

/// Alpha and input flags for an element and everything under it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace pr
