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

pr::Button& button(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& text,
                   Vec2 position, std::function<void()> onClick) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f), position,
                                              Vec2(520.0f, 54.0f));
    auto& img = o.addComponent<pr::Image>();
    img.color = Vec4(0.18f, 0.24f, 0.36f, 0.95f);
    auto& b = o.addComponent<pr::Button>();
    b.targetGraphic = &img;
    b.navigation.mode = pr::NavigationMode::Vertical;
    b.onClick.push_back(std::move(onClick));
    auto& t = o.addComponent<pr::Text>();
    t.text = text;
    t.fontSize = 26.0f;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.raycastTarget = false;
    return b;
}

const char* difficultyName(int d) {
    return d == 2 ? "Expert" : d == 1 ? "Medium" : "Easy";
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

// ---------------------------------------------------------------------------------------------------
// Placeholder menu

void MenuPlaceholder::onCreate() {
    pr::prefsOf(runtime()).setInt(keys::WeAreOnTrack, 0);
    refresh();
}

void MenuPlaceholder::NextMode() {
    mode = mode == keys::Arcade ? std::string(keys::TimeTrial) : std::string(keys::Arcade);
    if (mode == keys::TimeTrial) players = 1;
    refresh();
}

void MenuPlaceholder::NextPlayers() {
    if (mode == keys::Arcade) players = players == 1 ? 2 : 1;
    refresh();
}

void MenuPlaceholder::NextDifficulty() {
    difficulty = (difficulty + 1) % 3;
    refresh();
}

void MenuPlaceholder::StartRace(const std::string& sceneName) {
    RaceChoices c;
    c.mode = mode;
    c.players = players;
    c.difficulty = difficulty;
    storeRaceChoices(runtime(), c);
    runtime().loadScene(sceneName);
}

void MenuPlaceholder::refresh() {
    auto set = [](const pr::Ref<pr::Text>& t, const std::string& text) {
        if (t) t->text = text;
    };
    set(modeLabel, "Mode: " + mode);
    set(playersLabel, "Players: " + std::to_string(players));
    set(difficultyLabel, std::string("Difficulty: ") + difficultyName(difficulty));
}

void buildMenuPlaceholder(pr::Scene& s, const std::vector<MenuTrack>& tracks) {
    addWallet(s);
    addAdsController(s);
    pr::GameObject& cam = s.createObject("Camera");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.08f, 0.1f, 0.16f, 1.0f);
    pr::GameObject& events = s.createObject("EventSystem");
    auto& es = events.addComponent<pr::EventSystem>();
    events.addComponent<pr::StandaloneInputModule>();

    pr::GameObject& canvas = s.createObject("Canvas_MainMenu");
    canvas.addComponent<pr::Canvas>();
    label(s, canvas, "Title", "pocketrace", Vec2(0.0f, -60.0f), Vec2(900.0f, 80.0f), 64.0f,
          Vec4(1.0f, 0.78f, 0.2f, 1.0f));
    label(s, canvas, "Placeholder", "PLACEHOLDER MENU: the main menu replaces this page", Vec2(0.0f, -115.0f),
          Vec2(900.0f, 30.0f), 20.0f, Vec4(1.0f, 0.5f, 0.4f, 1.0f));

    pr::GameObject& holder = s.createObject("MenuPlaceholder");
    auto& menu = holder.addComponent<MenuPlaceholder>();
    menu.tracks = tracks;
    pr::Ref<MenuPlaceholder> m(&menu);
    float y = -175.0f;
    auto& modeBtn = button(s, canvas, "btn_Mode", "", Vec2(0.0f, y), [m] {
        if (m) m->NextMode();
    });
    auto& playersBtn = button(s, canvas, "btn_Players", "", Vec2(0.0f, y -= 62.0f), [m] {
        if (m) m->NextPlayers();
    });
    auto& diffBtn = button(s, canvas, "btn_Difficulty", "", Vec2(0.0f, y -= 62.0f), [m] {
        if (m) m->NextDifficulty();
    });
    menu.modeLabel = modeBtn.getComponent<pr::Text>();
    menu.playersLabel = playersBtn.getComponent<pr::Text>();
    menu.difficultyLabel = diffBtn.getComponent<pr::Text>();
    y -= 30.0f;
    for (const MenuTrack& t : tracks) {
        const std::string scene = t.sceneName;
        button(s, canvas, "btn_Track_" + scene, "Race: " + t.displayName, Vec2(0.0f, y -= 62.0f), [m, scene] {
            if (m) m->StartRace(scene);
        });
    }
    es.firstSelectedGameObject = &modeBtn.gameObject();
}

}  // namespace content
