#include "content/front_scenes.h"

#include "content/ads_defs.h"
#include "content/race_scene.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "race/init_page.h"

namespace content {

namespace {

using pr::Vec2;
using pr::Vec4;

pr::Text& label(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& value,
                Vec2 position, Vec2 size, float fontSize, Vec4 color = Vec4(1.0f)) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f), position, size);
    auto& t = o.addComponent<pr::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Boot screen

void buildBootScene(pr::Scene& s) {
    pr::GameObject& cam = s.createObject("Camera");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.05f, 0.07f, 0.12f, 1.0f);
    pr::GameObject& canvas = s.createObject("Canvas_Boot");
    canvas.addComponent<pr::Canvas>();
    label(s, canvas, "Title", "pocketrace", Vec2(0.0f, -320.0f), Vec2(900.0f, 120.0f), 96.0f,
          Vec4(1.0f, 0.78f, 0.2f, 1.0f));
    s.createObject("InitPage").addComponent<InitPage>();
    addWallet(s);
    addAdsController(s);
}

}  // namespace content
