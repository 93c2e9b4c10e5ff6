// The race objects of a track scene. Sections: data; UI building helpers; pages; cameras and divider;
// the race manager, lap counter and pause; stored choices.
#include "content/race_scene.h"
#include "content/sounds.h"

#include <cmath>
#include <cstdlib>

#include "ai/waypoint_circuit.h"
#include "content/touch_controls.h"
#include "championship/menu_transition.h"
#include "content/championship_content.h"
#include "content/results_pages.h"
#include "content/speed_lens.h"
#include "frontend/load_a_scene.h"
#include "frontend/menu_manager.h"
#include "input/check_for_inputs.h"
#include "input/input_bindings.h"
#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "platform/input/device.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "race/countdown.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "content/ads_defs.h"
#include "content/audio_objects.h"
#include "race/leaderboard_system.h"
#include "race/ghost.h"
#include "frontend/ui_effects.h"
#include "frontend/menu_page.h"
#include "race/pause_manager.h"
#include "race/time_trial_panel.h"
#include "race/nitro_gauge.h"
#include "race/way_back.h"
#include "content/track_map.h"
#include "content/race_readability.h"
#include "vehicle/cam_follow.h"
#include "vehicle/kmh.h"
#include "vehicle/respawn_hint.h"

namespace content {

// ---------------------------------------------------------------------------------------------------
// Data

std::filesystem::path dataFolder() {
    if (const char* env = std::getenv("POCKETRACE_DATA_DIR"); env && *env) return env;
    return POCKETRACE_DATA_DIR_DEFAULT;
}

RaceData& raceDataOf(pr::Runtime& rt) {
    if (auto* d = rt.service<RaceData>()) return *d;
    auto d = std::make_shared<RaceData>();
    const std::filesystem::path dir = dataFolder();
    std::vector<CarDef> defs;
    try {
        defs = readCarDefs(dir / "cars.json");
    } catch (const pr::DataError& e) {
        rt.log().error(e.what());
        d->carsProblem = e.what();
    }
    d->templates = std::make_unique<CarTemplates>(std::move(defs));
    try {
        d->inventoryCar = std::make_shared<InventoryCar>(readInventoryCar(dir / kInventoryCarFile));
    } catch (const pr::DataError& e) {
        rt.log().error(std::string(e.what()) + " (using empty defaults)");
        d->dataProblem = e.what();
        d->inventoryCar = std::make_shared<InventoryCar>();
    }
    // A phone or tablet plays as the touch build: race set-up gives the cars the touch build's offsets.
    if (pr::touchScreenDevice() && !d->inventoryCar->b_mobile) {
        auto touchBuild = std::make_shared<InventoryCar>(*d->inventoryCar);
        touchBuild->b_mobile = true;
        d->inventoryCar = std::move(touchBuild);
    }
    d->globalPrefs =
        std::make_shared<InventoryGlobalPrefs>(loadInventoryGlobalPrefs(dir / kGlobalPrefsFile, rt.log()));
    d->defaultInputs = loadDefaultInputsAsset((dir / kDefaultInputsFile).string(), rt.log());
    try {
        d->difficulties = readDifficulties(dir / kDifficultyFile);
    } catch (const pr::DataError& e) {
        rt.log().error(e.what());
        if (d->dataProblem.empty()) d->dataProblem = e.what();
    }
    rt.setService<RaceData>(d);
    return *d;
}

// ---------------------------------------------------------------------------------------------------
// UI building helpers

namespace {

using pr::Vec2;
using pr::Vec3;
using pr::Vec4;

const Vec4 kWhite(1.0f), kPanel(0.05f, 0.07f, 0.12f, 0.82f), kAccent(1.0f, 0.78f, 0.2f, 1.0f);
/// The in-race display's panels: nearly opaque, so nothing of the scene shows through their text.
const Vec4 kHudPanel(0.04f, 0.05f, 0.09f, 0.94f);
/// The shade behind the big centred texts (countdown, finish): the scene stays visible around them.
const Vec4 kShade(0.0f, 0.0f, 0.0f, 0.6f);
const Vec4 kButton(0.18f, 0.24f, 0.36f, 0.95f);

pr::GameObject& element(pr::Scene& s, pr::GameObject& parent, const std::string& name, Vec2 anchor,
                        Vec2 pivot, Vec2 position, Vec2 size) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(anchor, pivot, position, size);
    return o;
}

pr::Text& text(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& value,
               Vec2 anchor, Vec2 position, Vec2 size, float fontSize,
               pr::TextAnchor align = pr::TextAnchor::MiddleCenter, Vec4 color = kWhite) {
    pr::GameObject& o = element(s, parent, name, anchor, anchor, position, size);
    auto& t = o.addComponent<pr::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

pr::Image& panel(pr::Scene& s, pr::GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                 Vec2 size, Vec4 color = kPanel) {
    pr::GameObject& o = element(s, parent, name, anchor, anchor, position, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = color;
    img.raycastTarget = false;
    return img;
}

pr::Button& button(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& label,
                   Vec2 position, std::function<void()> onClick, Vec2 size = Vec2(320.0f, 64.0f)) {
    const Vec2 centre(0.5f, 0.5f);
    pr::GameObject& o = element(s, parent, name, centre, centre, position, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = kButton;
    auto& b = o.addComponent<pr::Button>();
    b.targetGraphic = &img;
    b.navigation.mode = pr::NavigationMode::Vertical;
    b.onClick.push_back(std::move(onClick));
    auto& t = o.addComponent<pr::Text>();  // the label sits on the button itself
    t.text = label;
    t.fontSize = 30.0f;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.raycastTarget = false;
    return b;
}

/// A page of the race canvas: a full-screen canvas group, shown or hidden as the page manager does it.
pr::CanvasGroup& page(pr::Scene& s, pr::GameObject& canvas, const std::string& name, bool shown) {
    pr::GameObject& o = s.createObject(name, &canvas.transform());
    o.addComponent<pr::RectTransform>().stretch();
    auto& g = o.addComponent<pr::CanvasGroup>();
    g.alpha = shown ? 1.0f : 0.0f;
    g.interactable = shown;
    g.blocksRaycasts = shown;
    o.setActive(shown);
    return g;
}

/// A centred panel with a title and a line of explanation (the pages later issues fill in).
void titled(pr::Scene& s, pr::GameObject& page, const std::string& title, const std::string& line) {
    const Vec2 centre(0.5f, 0.5f);
    panel(s, page, "Panel", centre, Vec2(0.0f), Vec2(720.0f, 460.0f));
    text(s, page, "Title", title, centre, Vec2(0.0f, 170.0f), Vec2(680.0f, 70.0f), 52.0f,
         pr::TextAnchor::MiddleCenter, kAccent);
    if (!line.empty()) text(s, page, "Info", line, centre, Vec2(0.0f, 95.0f), Vec2(680.0f, 60.0f), 22.0f);
}

template <class T>
T* componentOf(pr::Runtime& rt, const char* objectName) {
    pr::GameObject* o = rt.find(objectName);
    return o ? o->getComponent<T>() : nullptr;
}

void goToPage(pr::Runtime& rt, int number) {
    if (auto* m = componentOf<Menu_Manager>(rt, "Canvas_MainMenu")) m->GoToOtherPageWithHisNumber(number);
}

void backToMenu(pr::Runtime& rt) { backToMenuFromRace(rt); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Pages

namespace {

struct RacePages {
    pr::GameObject* root = nullptr;
    Menu_Manager* menu = nullptr;
    pr::GameObject* race = nullptr;  // page 5
    // page 5
    pr::Text* countdown = nullptr;
    pr::Text* clock = nullptr;
    pr::GameObject *p1Position = nullptr, *p1PositionPart2 = nullptr, *p1Lap = nullptr;
    pr::GameObject *p2Position = nullptr, *p2PositionPart2 = nullptr, *p2Lap = nullptr;
    pr::Text *p1Speed = nullptr, *p2Speed = nullptr;
    std::array<pr::Text*, 2> hints{};  // the respawn hints' texts (their parents are shown and hidden)
    std::array<pr::Image*, 2> nosFill{};          // each player's nitro gauge bar
    std::array<pr::GameObject*, 2> maps{};        // each player's track map
    std::array<pr::GameObject*, 2> wrongWay{};    // each player's "Wrong way" sign (shown by WayBack)
    // results pages
    pr::GameObject *restart = nullptr, *nextChampionship = nullptr, *validateName = nullptr;
    pr::GameObject *resultsArcade = nullptr, *resultsTimeTrial = nullptr;
    LeaderboardSystem* leaderboard = nullptr;
    MenuTransition* nextRace = nullptr;
};

/// One player's block of the in-race display, laid out in rows that never overlap (block units, from its
/// top; a text's pivot sits at its anchor, so a row's position is its top edge): a bar in the player's colour, position (12..64), "P<n>  POS" (66..92), lap (94..122), speed
/// (124..152). The "POS" line hangs from the bottom-right corner of a slot at the left of its row, so the
/// two-player set-up's move of it to its parent's bottom-right corner leaves it in its row.
void playerHud(pr::Scene& s, pr::GameObject& race, int player, RacePages& out) {
    const bool p1 = player == 1;
    const Vec2 corner = p1 ? Vec2(0.0f, 1.0f) : Vec2(1.0f, 1.0f);
    const float side = p1 ? 1.0f : -1.0f;
    const std::string n = std::to_string(player);
    constexpr float kW = 250.0f, kH = 160.0f, kRow = 230.0f;

    pr::GameObject& block =
        element(s, race, "HUD_P" + n, corner, corner, Vec2(side * 24.0f, -20.0f), Vec2(kW, kH));
    auto& bg = block.addComponent<pr::Image>();
    bg.color = kHudPanel;
    bg.raycastTarget = false;
    pr::Image& bar = panel(s, block, "PlayerColour", Vec2(0.5f, 1.0f), Vec2(0.0f, -3.0f), Vec2(kW, 6.0f),
                           Vec4(kPlayerColours[size_t(player - 1)], 1.0f));
    // Player 2's panel shows only in a two-player race (the race manager hides its texts otherwise).
    const bool hidden = !p1 && pr::prefsOf(s.runtime()).getInt(keys::HowManyPlayers) != 2;
    if (hidden) {
        bg.setEnabled(false);
        bar.setEnabled(false);
    }

    pr::Text& position = text(s, block, "Player" + n + "Position", "", Vec2(0.5f, 1.0f), Vec2(0.0f, -12.0f),
                              Vec2(kRow, 52.0f), 46.0f, pr::TextAnchor::MiddleCenter, kAccent);
    pr::GameObject& slot = element(s, block, "Player" + n + "PositionSlot", Vec2(0.0f, 1.0f), Vec2(0.0f, 0.0f),
                                   Vec2(0.0f, -92.0f), Vec2(0.5f * (kW - kRow), 0.0f));
    pr::GameObject& part2Object = element(s, slot, "Player" + n + "PositionPart2", Vec2(1.0f, 0.0f),
                                          Vec2(0.0f, 0.0f), Vec2(0.0f), Vec2(kRow, 26.0f));
    pr::Text& part2 = part2Object.addComponent<pr::Text>();
    part2.text = "P" + n + "  POS";
    part2.fontSize = 20.0f;
    part2.alignment = pr::TextAnchor::MiddleCenter;
    part2.color = Vec4(kPlayerColours[size_t(player - 1)], 1.0f);
    part2.raycastTarget = false;
    pr::Text& lap = text(s, block, "Player" + n + "LapCounter", "Lap 1/3", Vec2(0.5f, 1.0f), Vec2(0.0f, -94.0f),
                         Vec2(kRow, 28.0f), 26.0f, pr::TextAnchor::MiddleCenter);
    pr::Text& speed = text(s, block, "Player" + n + "Speed", "KMH: 0", Vec2(0.5f, 1.0f), Vec2(0.0f, -124.0f),
                           Vec2(kRow, 26.0f), 22.0f, pr::TextAnchor::MiddleCenter);
    if (hidden) speed.setEnabled(false);

    // Under the block: the nitro gauge (a label and a bar), then the track map on the block's outer edge
    // (the screen's edge side, away from the middle of the player's view where the car is; see
    // HudKeepsClear for the pause button).
    pr::GameObject& gauge = element(s, block, "HUD_Nitro_P" + n, Vec2(0.0f, 0.0f), Vec2(0.0f, 1.0f),
                                    Vec2(0.0f, -6.0f), Vec2(kW, 26.0f));
    auto& gaugeBg = gauge.addComponent<pr::Image>();
    gaugeBg.color = kHudPanel;
    gaugeBg.raycastTarget = false;
    text(s, gauge, "Txt_Nitro_P" + n, "NITRO", Vec2(0.0f, 0.5f), Vec2(8.0f, 0.0f), Vec2(70.0f, 22.0f), 16.0f,
         pr::TextAnchor::MiddleLeft, Vec4(0.8f, 0.84f, 0.92f, 1.0f));
    pr::GameObject& track = element(s, gauge, "NitroBar_P" + n, Vec2(1.0f, 0.5f), Vec2(1.0f, 0.5f),
                                    Vec2(-10.0f, 0.0f), Vec2(kW - 96.0f, 12.0f));
    auto& trackImg = track.addComponent<pr::Image>();
    trackImg.color = Vec4(0.16f, 0.18f, 0.24f, 1.0f);
    trackImg.raycastTarget = false;
    pr::GameObject& fillObject = element(s, track, "NitroFill_P" + n, Vec2(0.5f), Vec2(0.5f), Vec2(0.0f),
                                         Vec2(kW - 96.0f, 12.0f));
    auto& fill = fillObject.addComponent<pr::Image>();
    fill.raycastTarget = false;
    out.nosFill[size_t(player - 1)] = &fill;

    constexpr float kMap = 130.0f;
    pr::GameObject& map = element(s, block, "HUD_Map_P" + n, Vec2(corner.x, 0.0f), Vec2(corner.x, 1.0f),
                                  Vec2(0.0f, -40.0f), Vec2(kMap, kMap));
    auto& mapBg = map.addComponent<pr::Image>();
    mapBg.color = kHudPanel;
    mapBg.raycastTarget = false;
    out.maps[size_t(player - 1)] = &map;
    if (hidden) {
        gauge.setActive(false);
        map.setActive(false);
    }
    if (p1) {
        out.p1Position = &position.gameObject();
        out.p1PositionPart2 = &part2.gameObject();
        out.p1Lap = &lap.gameObject();
        out.p1Speed = &speed;
    } else {
        out.p2Position = &position.gameObject();
        out.p2PositionPart2 = &part2.gameObject();
        out.p2Lap = &lap.gameObject();
        out.p2Speed = &speed;
    }
}

/// A big centred text on a shade that shows only while the text has something to say.
pr::Text& shadedText(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& value,
                     Vec2 position, Vec2 shadeSize, Vec2 textSize, float fontSize) {
    const Vec2 centre(0.5f, 0.5f);
    pr::Image& shade = panel(s, parent, name + "_Shade", centre, position, shadeSize, kShade);
    pr::Text& t = text(s, shade.gameObject(), name, value, centre, Vec2(0.0f), textSize, fontSize,
                       pr::TextAnchor::MiddleCenter, kAccent);
    auto& follow = shade.gameObject().addComponent<ShadeFollowsText>();
    follow.txt = &t;
    follow.shade = &shade;
    return t;
}

}  // namespace

void ShadeFollowsText::onFrame() {
    pr::Text* t = txt.get();
    pr::Image* img = shade.get();
    if (t && img && img->enabled() == t->text.empty()) img->setEnabled(!t->text.empty());
}

namespace {

/// Page 9: the run's time (stamped on), the name with the letter wheel under it, and the wheel's buttons.
void buildNameEntry(pr::Scene& s, pr::GameObject& p, RacePages& out) {
    pr::Runtime& rt = s.runtime();
    const Vec2 centre(0.5f, 0.5f);
    panel(s, p, "Panel", centre, Vec2(0.0f), Vec2(760.0f, 500.0f));
    text(s, p, "Title", "TIME TRIAL", centre, Vec2(0.0f, 200.0f), Vec2(680.0f, 60.0f), 46.0f,
         pr::TextAnchor::MiddleCenter, kAccent);
    pr::Text& score = text(s, p, "txt_Leaderboard_Score", "", centre, Vec2(0.0f, 135.0f), Vec2(420.0f, 70.0f),
                           60.0f, pr::TextAnchor::MiddleCenter, kAccent);
    auto& stamp = score.gameObject().addComponent<objStamp>();
    stamp.speed = 8.0f;
    stamp.startScaleMovement = Vec2(3.0f, 3.0f);

    panel(s, p, "NameBox", centre, Vec2(0.0f, 62.0f), Vec2(300.0f, 62.0f), Vec4(0.0f, 0.0f, 0.0f, 0.55f));
    pr::Text& name = text(s, p, "txt_PlayerName", "-", centre, Vec2(0.0f, 62.0f), Vec2(300.0f, 62.0f), 46.0f);

    // The wheel: nine letters, the fifth (OffsetLetter 4) under the cursor.
    constexpr int kVisible = 9;
    constexpr float kCell = 58.0f;
    panel(s, p, "WheelCursor", centre, Vec2(0.0f, -22.0f), Vec2(kCell, 70.0f), Vec4(0.85f, 0.32f, 0.16f, 0.95f));
    std::vector<pr::Ref<pr::Text>> cells;
    for (int i = 0; i < kVisible; ++i) {
        const float x = (float(i) - 4.0f) * kCell;
        const float fade = 1.0f - 0.16f * std::fabs(float(i) - 4.0f);
        cells.emplace_back(&text(s, p, "txt_Center_" + std::to_string(i), "", centre, Vec2(x, -22.0f),
                                 Vec2(kCell, 64.0f), i == 4 ? 46.0f : 36.0f, pr::TextAnchor::MiddleCenter,
                                 Vec4(1.0f, 1.0f, 1.0f, fade)));
    }
    pr::GameObject& lb = s.createObject("LeaderboardSystem", &p.transform());
    auto& board = lb.addComponent<LeaderboardSystem>();
    for (char c = 'A'; c <= 'Z'; ++c) board.arrChara.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) board.arrChara.emplace_back(1, c);
    for (const char* c : {"", ".", "!", "?", "*"}) board.arrChara.emplace_back(c);
    board.txt_Center = cells;
    board.OffsetLetter = 4;
    board.StartChara = int(board.arrChara.size()) - board.OffsetLetter;  // "A" under the cursor at first
    board.txt_PlayerName = &name;
    board.txt_Leaderboard_Score = &score;
    board.scoreStamp = &stamp;
    pr::Ref<LeaderboardSystem> ref(&board);
    auto call = [ref](void (LeaderboardSystem::*f)()) {
        return [ref, f] {
            if (ref) (ref.get()->*f)();
        };
    };
    auto& last = button(s, p, "btn_LastLetter", "<", Vec2(-305.0f, -22.0f), call(&LeaderboardSystem::Display_Last_Letter),
                        Vec2(64.0f, 64.0f));
    auto& next = button(s, p, "btn_NextLetter", ">", Vec2(305.0f, -22.0f), call(&LeaderboardSystem::Display_Next_Letter),
                        Vec2(64.0f, 64.0f));
    auto save = [ref, &rt] {
        if (ref) ref->Validate();
        backToMenu(rt);
    };
    board.onSave = [&rt] { backToMenu(rt); };
    auto& add = button(s, p, "btn_ValidateLetter", "Add", Vec2(-255.0f, -115.0f), call(&LeaderboardSystem::AddLetter),
                       Vec2(160.0f, 60.0f));
    auto& del = button(s, p, "btn_DeleteLetter", "Delete", Vec2(-85.0f, -115.0f),
                       call(&LeaderboardSystem::SupprLetter), Vec2(160.0f, 60.0f));
    auto& ok = button(s, p, "btn_SaveName", "Save", Vec2(85.0f, -115.0f), save, Vec2(160.0f, 60.0f));
    ok.targetGraphic->color = Vec4(0.85f, 0.32f, 0.16f, 0.98f);
    auto& skip = button(s, p, "btn_SkipName", "Skip", Vec2(255.0f, -115.0f), [&rt] { backToMenu(rt); },
                        Vec2(160.0f, 60.0f));
    // Left and right turn the wheel, so the selection stays on the add button (Enter and Space add).
    for (pr::Button* b : {&last, &next, &add, &del, &ok, &skip}) b->navigation.mode = pr::NavigationMode::None;
    text(s, p, "txt_NameHelp", "Left / Right: letters    Enter: add    Backspace: delete    Tab: save", centre,
         Vec2(0.0f, -185.0f), Vec2(740.0f, 30.0f), 19.0f, pr::TextAnchor::MiddleCenter, Vec4(0.75f, 0.8f, 0.9f, 1.0f));
    out.leaderboard = &board;
    out.validateName = &add.gameObject();
}

RacePages buildPages(pr::Scene& s, const RaceSceneInfo& info) {
    pr::Runtime& rt = s.runtime();
    RacePages out;
    s.createObject("LoadAScene").addComponent<LoadAScene>();
    pr::GameObject& root = s.createObject("Canvas_MainMenu");
    root.addComponent<pr::Canvas>().sortingOrder = 10;
    out.root = &root;
    const Vec2 centre(0.5f, 0.5f);

    std::array<pr::CanvasGroup*, 16> pages{};
    // 0: pause: a panel just large enough for its title and four rows (resume, restart, the sound
    // button with its toggle, back to the menu).
    {
        pr::CanvasGroup& g = page(s, root, "Page_Pause", false);
        panel(s, g.gameObject(), "Panel", centre, Vec2(0.0f, 0.0f), Vec2(560.0f, 450.0f), kHudPanel);
        text(s, g.gameObject(), "Title", "PAUSE", centre, Vec2(0.0f, 168.0f), Vec2(520.0f, 70.0f), 52.0f,
             pr::TextAnchor::MiddleCenter, kAccent);
        constexpr float kRow = 82.0f, kTop = 84.0f;
        button(s, g.gameObject(), "btn_Resume", "Resume", Vec2(0.0f, kTop), [&rt] {
            if (auto* p = componentOf<PauseManager>(rt, "PauseManager")) p->PauseGame();
            goToPage(rt, 5);
            if (auto* m = componentOf<MobileInitAfterPause>(rt, "PauseManager")) m->ActivateMobileInput();
            if (pr::EventSystem* es = pr::eventSystemOf(rt)) es->setSelectedGameObject(nullptr);
        }, Vec2(420.0f, 64.0f));
        // The same track, mode, cars and difficulty (all stored): the race scene loads again. A
        // championship stays on this race, and nothing of the unfinished race is counted.
        button(s, g.gameObject(), "btn_RestartRace", "Restart", Vec2(0.0f, kTop - kRow), [&rt] {
            if (const pr::Scene* scene = rt.activeScene()) LoadAScene::LoadInBackground(rt, scene->name());
        }, Vec2(420.0f, 64.0f));
        addRaceAudio(s, g.gameObject());
        if (pr::GameObject* sound = s.findAnyObject("btn_Sound"))
            pr::rectTransformOf(*sound).place(centre, centre, Vec2(-75.0f, kTop - 2.0f * kRow), Vec2(270.0f, 64.0f));
        if (pr::GameObject* mute = s.findAnyObject("Mute"))
            pr::rectTransformOf(*mute).place(centre, centre, Vec2(145.0f, kTop - 2.0f * kRow), Vec2(150.0f, 56.0f));
        pr::Button& back = button(s, g.gameObject(), "btn_BackToMenu", "Back to the menu",
                                  Vec2(0.0f, kTop - 3.0f * kRow), [&rt] { backToMenu(rt); }, Vec2(420.0f, 64.0f));
        // The rows in order, the toggle beside the sound button.
        auto* resume = s.findAnyObject("btn_Resume")->getComponent<pr::Selectable>();
        auto* restart = s.findAnyObject("btn_RestartRace")->getComponent<pr::Selectable>();
        pr::GameObject* soundObject = s.findAnyObject("btn_Sound");
        pr::GameObject* muteObject = s.findAnyObject("Mute");
        pr::Selectable* sound = soundObject ? soundObject->getComponent<pr::Selectable>() : nullptr;
        pr::Selectable* mute = muteObject ? muteObject->getComponent<pr::Selectable>() : nullptr;
        pr::Selectable* soundRow = sound ? sound : mute;
        auto link = [](pr::Selectable* c, pr::Selectable* up, pr::Selectable* down, pr::Selectable* left,
                       pr::Selectable* right) {
            if (!c) return;
            pr::Navigation n;
            n.mode = pr::NavigationMode::Explicit;
            n.selectOnUp = up;
            n.selectOnDown = down;
            n.selectOnLeft = left;
            n.selectOnRight = right;
            c->navigation = n;
        };
        link(resume, nullptr, restart, nullptr, nullptr);
        link(restart, resume, soundRow ? soundRow : &back, nullptr, nullptr);
        link(sound, restart, &back, nullptr, mute);
        link(mute, restart, &back, sound, nullptr);
        link(&back, soundRow ? soundRow : restart, nullptr, nullptr, nullptr);
        pages[0] = &g;
    }
    // 5: the in-race display.
    {
        pr::CanvasGroup& g = page(s, root, "Page_Race", false);
        out.race = &g.gameObject();
        playerHud(s, g.gameObject(), 1, out);
        playerHud(s, g.gameObject(), 2, out);
        // The race clock on a panel of its own at the top middle, over the two-player divider.
        pr::Image& clockPanel = panel(s, g.gameObject(), "Timer_Panel", Vec2(0.5f, 1.0f), Vec2(0.0f, -20.0f),
                                      Vec2(230.0f, 56.0f), kHudPanel);
        out.clock = &text(s, clockPanel.gameObject(), "Txt_Timer", "00:000", centre, Vec2(0.0f),
                          Vec2(220.0f, 50.0f), 40.0f);
        // Above the player's car, so the car and its marker stay in sight on the grid.
        out.countdown = &shadedText(s, g.gameObject(), "Txt_Countdown", "", Vec2(0.0f, 170.0f),
                                    Vec2(360.0f, 190.0f), Vec2(340.0f, 180.0f), 150.0f);
        // Each player's respawn hint, at the bottom middle of that player's view.
        for (int p = 1; p <= 2; ++p) {
            const std::string n = std::to_string(p);
            pr::GameObject& hint = element(s, g.gameObject(), "HUD_Hint_P" + n, Vec2(0.5f, 0.0f),
                                           Vec2(0.5f, 0.0f), Vec2(0.0f, 24.0f), Vec2(440.0f, 40.0f));
            auto& shade = hint.addComponent<pr::Image>();
            shade.color = kHudPanel;
            shade.raycastTarget = false;
            pr::Text& line = text(s, hint, "Txt_RespawnHint_P" + n, "", centre, Vec2(0.0f), Vec2(430.0f, 36.0f),
                                  20.0f, pr::TextAnchor::MiddleCenter, kAccent);
            out.hints[size_t(p - 1)] = &line;
            hint.setActive(false);
        }
        // Each player's "Wrong way" sign, at the bottom middle of that player's view just above the
        // respawn hint, under the player's car.
        for (int p = 1; p <= 2; ++p) {
            const std::string n = std::to_string(p);
            pr::GameObject& sign = element(s, g.gameObject(), "HUD_WrongWay_P" + n, Vec2(0.5f, 0.0f),
                                           Vec2(0.5f, 0.0f), Vec2(0.0f, 76.0f), Vec2(300.0f, 64.0f));
            auto& shade = sign.addComponent<pr::Image>();
            shade.color = Vec4(0.55f, 0.05f, 0.05f, 0.9f);
            shade.raycastTarget = false;
            text(s, sign, "Txt_WrongWay_P" + n, "Wrong way", centre, Vec2(0.0f), Vec2(290.0f, 56.0f), 40.0f,
                 pr::TextAnchor::MiddleCenter, kWhite);
            out.wrongWay[size_t(p - 1)] = &sign;
            sign.setActive(false);
        }
        pages[5] = &g;
    }
    // 7: shown while the scene is set up.
    {
        pr::CanvasGroup& g = page(s, root, "Page_Start", true);
        titled(s, g.gameObject(), info.trackName, "Get ready");
        pages[7] = &g;
    }
    // 9: Time Trial results and name entry.
    {
        pr::CanvasGroup& g = page(s, root, "Page_Results_TimeTrial", false);
        out.resultsTimeTrial = &g.gameObject();
        buildNameEntry(s, g.gameObject(), out);
        pages[9] = &g;
    }
    // 10: finish.
    {
        pr::CanvasGroup& g = page(s, root, "Page_Finish", false);
        shadedText(s, g.gameObject(), "Txt_Finish", "FINISH!", Vec2(0.0f, 60.0f), Vec2(700.0f, 190.0f),
                   Vec2(680.0f, 180.0f), 130.0f);
        pages[10] = &g;
    }
    // 6, 12: the results boards; 13, 14: the championship's any-key page before the next track and the
    // page shown while it loads.
    {
        ResultsPages results = buildResultsPages(s, root, [&s, &root](const std::string& name) -> pr::CanvasGroup& {
            return page(s, root, name, false);
        });
        pages[6] = results.arcade;
        out.resultsArcade = &results.arcade->gameObject();
        pages[12] = results.championship;
        pages[13] = results.transition;
        pages[14] = results.loading;
        out.restart = results.restart;
        out.nextChampionship = results.nextPage;
        out.nextRace = results.nextRace;
    }
    // 15: online pause.
    {
        pr::CanvasGroup& g = page(s, root, "Page_Pause_Online", false);
        titled(s, g.gameObject(), "PAUSE", "The race goes on.");
        button(s, g.gameObject(), "btn_ResumeOnline", "Resume", Vec2(0.0f, 0.0f), [&rt] { goToPage(rt, 5); });
        pages[15] = &g;
    }
    // The numbers no race uses show an empty page.
    pr::CanvasGroup& unused = page(s, root, "Page_Unused", false);

    auto& menu = root.addComponent<Menu_Manager>();
    for (pr::CanvasGroup* g : pages)
        menu.List_GroupCanvas.emplace_back(g ? g : &unused);
    out.menu = &menu;
    if (out.nextRace) out.nextRace->canvasMainMenu = &menu;
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Cameras and the split-screen divider

Cam_Follow& raceCamera(pr::Scene& s, const std::string& name, pr::ViewportRect rect, bool active) {
    pr::GameObject& o = s.createObject(name);
    o.setTag("CarCamera");
    o.transform().setPosition(Vec3(0.0f, 2.0f, -3.0f));
    o.addComponent<pr::Camera>().rect = rect;
    o.addComponent<SpeedLens>();
    auto& follow = o.addComponent<Cam_Follow>();
    follow.distance = 1.1f;
    follow.height = 0.45f;
    follow.rotationDamping = 3.0f;
    follow.heightDamping = 2.0f;
    o.setActive(active);
    return follow;
}

std::array<pr::GameObject*, 2> divider(pr::Scene& s) {
    pr::GameObject& canvas = s.createObject("Canvas_SplitScreen");
    canvas.addComponent<pr::Canvas>().sortingOrder = 5;
    std::array<pr::GameObject*, 2> parts{};
    for (int i = 0; i < 2; ++i) {
        // Each half runs from its edge of the screen to the middle, so they meet at any window shape.
        pr::GameObject& o = s.createObject(i == 0 ? "LineSplitScreen_Part_01" : "LineSplitScreen_Part_02",
                                           &canvas.transform());
        auto& rect = o.addComponent<pr::RectTransform>();
        rect.anchorMin = Vec2(0.5f, i == 0 ? 0.5f : 0.0f);
        rect.anchorMax = Vec2(0.5f, i == 0 ? 1.0f : 0.5f);
        rect.sizeDelta = Vec2(6.0f, 0.0f);
        auto& img = o.addComponent<pr::Image>();
        img.color = Vec4(0.02f, 0.02f, 0.03f, 1.0f);
        img.raycastTarget = false;
        o.setActive(false);  // shown by the set-up in a side-by-side split
        parts[size_t(i)] = &o;
    }
    return parts;
}

// A lap wraps when a car's route progress passes the end of the route, and the car finishes on the first
// crossing of the line after its last wrap. Progress trails the car a little, and the line sees a car's
// nose before its centre, so the line must lie past the route's start by more than that: a line at the
// very start would count each lap on the following crossing, a whole lap late. A line closer than this
// to the route's start is moved forward along the route.
constexpr float kLinePastRouteStart = 0.6f;

void keepLinePastRouteStart(pr::Scene& s, pr::GameObject& line) {
    pr::GameObject* path = s.findAnyObject("Track_Path");
    const WaypointCircuit* circuit = path ? path->getComponent<WaypointCircuit>() : nullptr;
    if (!circuit || circuit->Length() <= 2.0f * kLinePastRouteStart) return;
    const float length = circuit->Length();
    const pr::Vec3 at = line.transform().position();
    auto flat = [](pr::Vec3 v) {
        v.y = 0.0f;
        return v;
    };
    float best = 0.0f, bestGap = 1e30f;
    for (float d = 0.0f; d < length; d += 0.05f) {
        const float gap = glm::length(flat(circuit->GetRoutePosition(d) - at));
        if (gap < bestGap) {
            bestGap = gap;
            best = d;
        }
    }
    const float signedDistance = best > 0.5f * length ? best - length : best;
    if (signedDistance >= kLinePastRouteStart) return;
    line.transform().setPosition(
        at + flat(circuit->GetRoutePosition(kLinePastRouteStart) - circuit->GetRoutePosition(best)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The race objects

void HudFollowsView::onFrame() {
    pr::GameObject* v = view.get();
    auto* cam = v && v->activeInHierarchy() ? v->getComponent<pr::Camera>() : nullptr;
    auto* rect = getComponent<pr::RectTransform>();
    if (!cam || !rect) return;
    const pr::ViewportRect& r = cam->rect;
    const float x0 = pr::clamp01(r.x), y0 = pr::clamp01(r.y);
    const float x1 = pr::clamp01(r.x + r.width), y1 = pr::clamp01(r.y + r.height);
    rect->anchorMin = rect->anchorMax = Vec2(pr::lerp(x0, x1, corner.x), pr::lerp(y0, y1, corner.y));
}

void HudKeepsClear::onFrame() {
    auto* rect = getComponent<pr::RectTransform>();
    pr::GameObject* o = other.get();
    if (!rect || !o) return;
    if (!placed_) {
        baseY_ = rect->anchoredPosition.y;
        placed_ = true;
    }
    rect->anchoredPosition.y = baseY_;
    auto* otherRect = o->getComponent<pr::RectTransform>();
    if (!otherRect || rect->sizeDelta.y <= 0.0f) return;
    const pr::Rect mine = rect->screenRect(), theirs = otherRect->screenRect();
    const bool meet = mine.x < theirs.xMax() && theirs.x < mine.xMax() && mine.y < theirs.yMax() &&
                      theirs.y < mine.yMax();
    if (!meet) return;
    // Window pixels (y up) to this element's units.
    const float pixelsPerUnit = mine.height / rect->sizeDelta.y;
    if (pixelsPerUnit <= 0.0f) return;
    rect->anchoredPosition.y -= (mine.yMax() - theirs.y) / pixelsPerUnit + gap;
}

void addWallet(pr::Scene& s) {
    const RaceData& data = raceDataOf(s.runtime());
    auto& wallet = s.createObject("Justasec").addComponent<Justasec>();
    for (const CarDef& car : data.templates->defs()) wallet.CarPrices.push_back(float(car.price));
}

void addRaceObjects(pr::Scene& s, const RaceSceneInfo& info) {
    addWallet(s);
    addAdsController(s);
    addChampionshipManager(s);
    pr::Runtime& rt = s.runtime();
    RaceData& data = raceDataOf(rt);

    pr::GameObject& events = s.createObject("EventSystem");
    auto& eventSystem = events.addComponent<pr::EventSystem>();
    auto& inputModule = events.addComponent<pr::StandaloneInputModule>();

    RacePages pages = buildPages(s, info);
    // Keeps a selection on every race page with controls; the watcher below presses it with a pad.
    auto& menuInput = events.addComponent<MenuInput>();
    menuInput.pages = pages.menu;
    menuInput.padValidate = false;

    Cam_Follow& cam1 = raceCamera(s, "P1_Cam", {0.0f, 0.0f, 1.0f, 1.0f}, true);
    cam1.gameObject().addComponent<pr::AudioListener>();
    Cam_Follow& cam2 = raceCamera(s, "P2_Cam", {0.5f, 0.0f, 0.5f, 1.0f}, false);  // the right half
    for (int p = 1; p <= 2; ++p)
        if (pr::GameObject* block = s.findAnyObject("HUD_P" + std::to_string(p))) {
            auto& follow = block->addComponent<HudFollowsView>();
            follow.view = p == 1 ? &cam1.gameObject() : &cam2.gameObject();
            follow.corner = p == 1 ? Vec2(0.0f, 1.0f) : Vec2(1.0f, 1.0f);
        }
    std::array<pr::GameObject*, 2> lines = divider(s);

    // Touch controls: the on-screen pause button and each player's driving buttons.
    pr::GameObject& mobile = s.createObject("Canvas_MobileButtons");
    mobile.addComponent<pr::Canvas>().sortingOrder = 20;
    addTouchControls(s, mobile, cam1.gameObject(), cam2.gameObject());
    pr::GameObject& pauseButton = element(s, mobile, "btn_Pause", Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f),
                                          Vec2(-24.0f, -220.0f), Vec2(72.0f, 72.0f));
    pauseButton.setTag("btn_Pause");
    {
        auto& img = pauseButton.addComponent<pr::Image>();
        img.color = kButton;
        auto& label = pauseButton.addComponent<pr::Text>();
        label.text = "II";
        label.fontSize = 34.0f;
        label.alignment = pr::TextAnchor::MiddleCenter;
        label.raycastTarget = false;
        auto& b = pauseButton.addComponent<pr::Button>();
        b.targetGraphic = &img;
        auto& pm = pauseButton.addComponent<ZNK::PauseMobile>();
        pm.canvas_MainMenu = pages.menu;
        pr::Ref<ZNK::PauseMobile> pmRef(&pm);
        pr::Ref<pr::GameObject> mobileRef(&mobile);
        b.onClick.push_back([pmRef, mobileRef] {
            if (pmRef) pmRef->DisplayUIPauseMenu();
            if (mobileRef) mobileRef->setActive(false);  // the pause page's resume brings it back
        });
    }

    // The race manager with its countdown and difficulty table.
    pr::GameObject& gmObject = s.createObject("Game_Manager");
    auto& audio = gmObject.addComponent<pr::AudioSource>();
    audio.spatialBlend = 0.0f;
    auto& countdown = gmObject.addComponent<Countdown>();
    countdown.txt_Countdown = pages.countdown;
    countdown.list_Txt = {"3", "2", "1", "GO!"};
    {
        // The runtime's sound set (the cars need it moments later anyway; silent when nobody hears).
        const pr::synth::SoundSet& sounds = gameSounds(s.runtime());
        countdown.list_Audio = {sounds.countdownBeep, sounds.countdownBeep, sounds.countdownBeep, sounds.startTone};
    }
    countdown._audio = &audio;
    gmObject.addComponent<DifficultyManager>().difficulties = data.difficulties;

    auto& gm = gmObject.addComponent<Game_Manager>();
    gm.howManyCarsInRace = kRaceGridSlots;
    gm.countdown = &countdown;
    gm.cam_P1 = &cam1;
    gm.cam_P2 = &cam2.gameObject();
    gm.obj_LineSplitScreen_Part_01 = lines[0];
    gm.obj_LineSplitScreen_Part_02 = lines[1];
    gm.inventoryItemList = data.globalPrefs;
    gm.inventoryItemCar = data.inventoryCar;
    const CarTemplates* templates = data.templates.get();
    gm.templateByName = [templates](const std::string& name) { return templates->find(name); };
    gm.canvas_MainMenu = pages.menu;
    gm.eventSystem = &eventSystem;
    gm.inputModule = &inputModule;
    gm.buttonRestartGame_FirstSelectedObject = pages.restart;
    gm.buttonNextPage_FirstSelectedObjectChampionship = pages.nextChampionship;
    gm.buttonValidateLetter_FirstSelectedObject = pages.validateName;
    gm.Player1Position = pages.p1Position;
    gm.Player1PositionPart2 = pages.p1PositionPart2;
    gm.Player2Position = pages.p2Position;
    gm.Player2PositionPart2 = pages.p2PositionPart2;
    gm.Player1LapCounter = pages.p1Lap;
    gm.Player2LapCounter = pages.p2Lap;
    gm.leaderboard = pages.leaderboard;
    gm.canvasMobileInputs = &mobile;
    gm.defaultInputsValues = data.defaultInputs;

    // Player markers, computer cars out of the players' colours, finished cars faded and out of the way.
    auto& looks = gmObject.addComponent<RaceCarLooks>();
    looks.gManager = &gm;
    looks.data = &data;

    // Each player's way back (the arrow near the car, the "Wrong way" sign), nitro gauge and track map.
    for (int p = 1; p <= 2; ++p) {
        const size_t i = size_t(p - 1);
        const std::string n = std::to_string(p);
        pr::GameObject* view = p == 1 ? &cam1.gameObject() : &cam2.gameObject();
        auto& way = pages.race->addComponent<WayBack>();
        way.gManager = &gm;
        way.player = p;
        way.arrow = &makeWayBackArrow(s, "WayBackArrow_P" + n, kPlayerColours[i]);
        if (pr::GameObject* sign = pages.wrongWay[i]) {
            way.sign = sign;
            auto& follow = sign->addComponent<HudFollowsView>();
            follow.view = view;
            follow.corner = Vec2(0.5f, 0.0f);
        }
        auto& gauge = pages.race->addComponent<NitroGauge>();
        gauge.gManager = &gm;
        gauge.player = p;
        gauge.fill = pages.nosFill[i];
        if (pr::GameObject* mapObject = pages.maps[i]) {
            auto& map = mapObject->addComponent<TrackMap>();
            map.gManager = &gm;
            map.looks = &looks;
            map.player = p;
            // Under the pause button where they meet (player 2's map beside the other view's in a
            // side-by-side split; in a stacked one its block already sits below the button).
            auto& clear = mapObject->addComponent<HudKeepsClear>();
            clear.other = &pauseButton;
        }
    }
    // The respawn hints, each at the bottom middle of its player's view.
    for (int p = 1; p <= 2; ++p) {
        pr::Text* line = pages.hints[size_t(p - 1)];
        if (!line) continue;
        pr::GameObject& holder = line->gameObject().transform().parent()->gameObject();
        auto& hint = pages.race->addComponent<RespawnHint>();
        hint.gManager = &gm;
        hint.player = p;
        hint.txt = line;
        hint.shown = &holder;
        auto& follow = holder.addComponent<HudFollowsView>();
        follow.view = p == 1 ? &cam1.gameObject() : &cam2.gameObject();
        follow.corner = Vec2(0.5f, 0.0f);
    }

    // The speed read-out of the in-race display.
    {
        auto& kmh = pages.race->addComponent<KMH>();
        kmh.gManager = &gm;
        kmh.txtP1 = pages.p1Speed;
        kmh.txtP2 = pages.p2Speed;
    }

    // The lap counter on the track's start-line trigger.
    if (pr::GameObject* line = s.findAnyObject("StartLine_lapCounter")) {
        keepLinePastRouteStart(s, *line);
        auto& lc = line->addComponent<LapCounter>();
        lc.lapNumber = info.lapNumber;
        lc.inventoryItemCar = data.inventoryCar;
        lc.Txt_P1 = pages.p1Position->getComponent<pr::Text>();
        lc.Txt_P2 = pages.p2Position->getComponent<pr::Text>();
        lc.Txt_Timer = pages.clock;
        lc.Txt_P1_Lap = pages.p1Lap->getComponent<pr::Text>();
        lc.Txt_P2_Lap = pages.p2Lap->getComponent<pr::Text>();
        gm.lapcounter = &lc;
    } else {
        rt.log().error("ZNK Creator : the track scene \"" + s.name() +
                       "\" has no start line (StartLine_lapCounter)");
    }

    // P and the pads' Pause bindings open the pause page; a pad's Validate presses the selected button.
    // No pause over the results pages.
    auto& watcher = s.createObject("Check_GamepadInputs").addComponent<CheckForInputs>();
    watcher.obj_Result = pages.resultsArcade;
    watcher.obj_SaveYourScore = pages.resultsTimeTrial;

    // Time Trial: the run is recorded for the track's ghost, and the best run so far drives as one.
    if (pr::prefsOf(rt).getString(keys::Which_GameMode) == keys::TimeTrial) {
        s.createObject("GhostRecorder").addComponent<GhostRecorder>();
        pr::GameObject& ghost = s.createObject("Ghost");
        ghost.setLayer(layers::IgnoreRaycast);
        ghost.addComponent<GhostCar>();
        // Player 1's block shows what a time trial needs where the race shows the position.
        if (pr::GameObject* block = s.findAnyObject("HUD_P1")) {
            const Vec2 top(0.5f, 1.0f);
            auto& panel = block->addComponent<TimeTrialPanel>();
            panel.txtLapTime = &text(s, *block, "TT_LapTime", "", top, Vec2(0.0f, -22.0f), Vec2(230.0f, 30.0f), 24.0f,
                                     pr::TextAnchor::MiddleCenter, kAccent);
            panel.txtBestLap = &text(s, *block, "TT_BestLap", "", top, Vec2(0.0f, -51.0f), Vec2(230.0f, 22.0f), 19.0f);
            panel.txtGhost = &text(s, *block, "TT_Ghost", "", top, Vec2(0.0f, -73.0f), Vec2(230.0f, 20.0f), 18.0f,
                                   pr::TextAnchor::MiddleCenter, Vec4(0.75f, 0.85f, 1.0f, 1.0f));
            panel.txtGhost->gameObject().setActive(false);
        }
    }

    pr::GameObject& pause = s.createObject("PauseManager");
    pause.addComponent<PauseManager>();
    pause.addComponent<MobileInitAfterPause>().MobileInputCanvas = &mobile;
}

// ---------------------------------------------------------------------------------------------------
// Stored choices

void storeRaceChoices(pr::Runtime& rt, const RaceChoices& c) {
    pr::Prefs& prefs = pr::prefsOf(rt);
    prefs.setString(keys::Which_GameMode, c.mode);
    prefs.setInt(keys::HowManyPlayers, c.players);
    prefs.setInt(keys::DifficultyChoise, c.difficulty);
    const InventoryCar& inv = *raceDataOf(rt).inventoryCar;
    for (int slot = 0; slot < kRaceGridSlots; ++slot) {
        const int cars =
            slot < int(inv.inventoryItem.size()) ? int(inv.inventoryItem[size_t(slot)].Cars.size()) : 0;
        int choice = 0;
        if (slot < c.players)
            choice = c.playerCars[size_t(slot)];
        else
            choice = rt.random("grid").range(0, cars);  // 0 when the slot has no list
        prefs.setInt(keys::Player_CarLastSelection(slot), choice);
    }
}

}  // namespace content
