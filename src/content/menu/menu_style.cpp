/*
 * Creates the building blocks of the menu's pages: each helper makes a child object under the
 * given parent, lays out its rectangle, adds the graphic and returns a reference for the caller to
 * adjust further. page() makes the frame, the other parts are placed inside it, and picture(),
 * placeholderNote() and backButton() are thin layers over panel(), label() and button(). Texts and
 * panels give up pointer hits so that a press reaches the button beneath them. The MenuPage that
 * page() adds is what a back button looks up when clicked. addShine() goes on a finished button,
 * since it reads the button's size.
 */
#include "content/menu/menu_style.h"

#include "frontend/ui_effects.h"

#include "frontend/menu_manager.h"
#include "frontend/menu_page.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

pr::GameObject& page(pr::Scene& s, pr::GameObject& canvas, const std::string& name, const std::string& title,
                     const std::string& subtitle, bool shown) {
    pr::GameObject& p = s.createObject(name, &canvas.transform());
    p.addComponent<pr::RectTransform>().stretch();
    auto& g = p.addComponent<pr::CanvasGroup>();
    // Visibility is held in the group's three fields and in the active flag set at the end. They
    // all follow `shown` and should stay in agreement.
    g.alpha = shown ? 1.0f : 0.0f;
    g.interactable = shown;
    g.blocksRaycasts = shown;
    // Page builders use this component without a null check, so every page must have it.
    p.addComponent<MenuPage>();
    if (!title.empty()) {
        pr::GameObject& head = s.createObject(name + "_Title", &p.transform());
        head.addComponent<pr::RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -24.0f),
                                                    Vec2(900.0f, 64.0f));
        auto& t = head.addComponent<pr::Text>();
        t.text = title;
        t.fontSize = 46.0f;
        t.alignment = pr::TextAnchor::MiddleCenter;
        t.color = colours::text;
        t.raycastTarget = false;
    }
    if (!subtitle.empty()) {
        pr::GameObject& sub = s.createObject(name + "_Subtitle", &p.transform());
        // The title starts 24 units below the top and is 64 high, so it ends at 88, just where the
        // subtitle begins.
        sub.addComponent<pr::RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f, -88.0f),
                                                   Vec2(1000.0f, 32.0f));
        auto& t = sub.addComponent<pr::Text>();
        t.text = subtitle;
        t.fontSize = 22.0f;
        t.alignment = pr::TextAnchor::MiddleCenter;
        t.color = colours::muted;
        t.raycastTarget = false;
    }
    p.setActive(shown);
    return p;
}

pr::Text& label(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& value,
                Vec2 centre, Vec2 size, float fontSize, Vec4 colour, pr::TextAnchor align) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), centre, size);
    auto& t = o.addComponent<pr::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = colour;
    t.raycastTarget = false;
    return t;
}

// An empty onClick adds no handler, because calling an empty std::function throws. A caller may
// pass {} and push its own handler afterwards, as the ghost switch does once it has the button's
// text.
pr::Button& button(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& text,
                   Vec2 centre, Vec2 size, std::function<void()> onClick, ButtonKind kind) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), centre, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = kind == ButtonKind::Strong ? colours::buttonStrong : colours::button;
    auto& b = o.addComponent<pr::Button>();
    b.targetGraphic = &img;
    b.navigation.mode = pr::NavigationMode::Automatic;
    // The selected control wears the window's bright frame and the lighter face of every control.
    if (onClick) b.onClick.push_back(std::move(onClick));
    pr::GameObject& lo = s.createObject(name + "_Text", &o.transform());
    lo.addComponent<pr::RectTransform>().stretch();
    auto& t = lo.addComponent<pr::Text>();
    t.text = text;
    // Only Small changes the text size; Strong differs from Normal in colour alone.
    t.fontSize = kind == ButtonKind::Small ? 22.0f : 28.0f;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.color = colours::text;
    t.raycastTarget = false;
    return b;
}

// The search includes inactive objects because builders call this while their page is still
// hidden. The result is dereferenced unchecked, so the button must have a text below it, as those
// from button() do.
pr::Text& buttonText(pr::Button& b) { return *b.gameObject().getComponentInChildren<pr::Text>(true); }

pr::Image& panel(pr::Scene& s, pr::GameObject& parent, const std::string& name, Vec2 centre, Vec2 size,
                 Vec4 colour, const std::string& sprite) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), centre, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = colour;
    img.sprite = sprite;
    img.raycastTarget = false;
    return img;
}

pr::Image& picture(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& sprite,
                   Vec2 centre, Vec2 size) {
    return panel(s, parent, name, centre, size, Vec4(1.0f), sprite);
}

pr::Text& placeholderNote(pr::Scene& s, pr::GameObject& parent, const std::string& what, Vec2 centre) {
    // For the lobby page this makes "Page_Lobby_Placeholder", reading "The online lobby is on its
    // way in a later update".
    return label(s, parent, parent.name() + "_Placeholder", what + " is on its way in a later update",
                 centre, Vec2(1000.0f, 40.0f), 26.0f, colours::placeholder);
}

pr::Button& backButton(pr::Scene& s, pr::GameObject& pageObject, const std::string& name) {
    pr::Ref<pr::GameObject> pageRef(&pageObject);
    // The centre position given here is temporary; the place() call below moves the button to the
    // corner.
    pr::Button& b = button(s, pageObject, name, "Back", Vec2(0.0f), Vec2(170.0f, 60.0f), [pageRef] {
        if (!pageRef) return;
        // The manager is found by the canvas's name at click time. Both menu scenes use this name,
        // and a canvas called anything else would leave Back doing nothing.
        pr::GameObject* canvas = pageRef->runtime().find("Canvas_MainMenu");
        Menu_Manager* pages = canvas ? canvas->getComponent<Menu_Manager>() : nullptr;
        if (auto* p = pageRef->getComponent<MenuPage>(); p && pages) p->Back(*pages);
    });
    // In the top left corner of the screen, whatever its shape, clear of the selection frame.
    b.gameObject().getComponent<pr::RectTransform>()->place(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(24.0f, -22.0f),
                                                            Vec2(170.0f, 60.0f));
    return b;
}

void addShine(pr::Scene& s, pr::Button& button) {
    pr::GameObject& o = button.gameObject();
    // Without the mask the glint would be drawn outside the button. The test avoids adding a
    // second one.
    if (!o.getComponent<pr::RectMask>()) o.addComponent<pr::RectMask>();
    const auto* r = o.getComponent<pr::RectTransform>();
    // The size is read once, so a later resize does not change the sweep. A button without a
    // rectangle counts as 300 by 70.
    const float width = r ? r->sizeDelta.x : 300.0f, height = r ? r->sizeDelta.y : 70.0f;
    pr::GameObject& glint = s.createObject(o.name() + "_Shine", &o.transform());
    glint.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(0.18f * width, height));
    auto& img = glint.addComponent<pr::Image>();
    img.color = Vec4(1.0f, 1.0f, 1.0f, 0.28f);
    img.raycastTarget = false;
    auto& shine = o.addComponent<ShineEffect>();
    shine.ShineObj = &glint;
    shine.Offset = 0.42f * width;  // the sweep ends just past the right edge and restarts well left of it
    shine.Speed = 0.55f;
    shine.MinDelay = 1.5f;
    shine.MaxDelay = 4.0f;
    // Parks the glint out of sight at first. For a button 360 wide, Offset is 151.2 and the start
    // -302.4; the glint, 64.8 wide, then ends at -270, left of the button's edge at -180.
    glint.transform().setLocalPosition(pr::Vec3(-2.0f * shine.Offset, 0.0f, 0.0f));
}

}  // namespace content::menu
