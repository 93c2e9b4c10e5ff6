// The results pages of a race scene. Sections: UI helpers; the board (rows, reward, stamps, preview);
// the two results pages; the championship's any-key and loading pages.
#include "content/results_pages.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "content/race_scene.h"
#include "platform/core/data_error.h"

#include "championship/menu_transition.h"
#include "championship/update_sprite_scale.h"
#include "frontend/load_a_scene.h"
#include "frontend/menu_manager.h"
#include "frontend/ui_effects.h"
#include "platform/audio/audio.h"
#include "content/sounds.h"
#include "platform/audio/synth.h"
#include "race/time_result.h"

namespace content {

namespace {

using pr::Vec2;
using pr::Vec4;

const Vec4 kWhite(1.0f), kPanel(0.05f, 0.07f, 0.12f, 0.88f), kAccent(1.0f, 0.78f, 0.2f, 1.0f);
const Vec4 kButton(0.18f, 0.24f, 0.36f, 0.95f), kRow(0.12f, 0.16f, 0.25f, 0.85f);
const Vec4 kMuted(0.7f, 0.75f, 0.85f, 1.0f), kGood(0.45f, 0.9f, 0.5f, 1.0f);
const Vec2 kCentre(0.5f, 0.5f);

// ---------------------------------------------------------------------------------------------------
// UI helpers

pr::GameObject& element(pr::GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                        Vec2 size) {
    // The one anchor serves as both the point on the parent and the element's own pivot. With
    // kCentre, position is the offset from the parent's centre to the element's centre.
    pr::GameObject& o = parent.scene().createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(anchor, anchor, position, size);
    return o;
}

pr::Text& text(pr::GameObject& parent, const std::string& name, const std::string& value, Vec2 position,
               Vec2 size, float fontSize, pr::TextAnchor align = pr::TextAnchor::MiddleCenter,
               Vec4 color = kWhite, Vec2 anchor = kCentre) {
    pr::GameObject& o = element(parent, name, anchor, position, size);
    auto& t = o.addComponent<pr::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.alignment = align;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

pr::Image& box(pr::GameObject& parent, const std::string& name, Vec2 position, Vec2 size, Vec4 color) {
    pr::GameObject& o = element(parent, name, kCentre, position, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = color;
    img.raycastTarget = false;
    return img;
}

pr::Button& button(pr::GameObject& parent, const std::string& name, const std::string& label, Vec2 position,
                   std::function<void()> onClick, Vec2 size = Vec2(240.0f, 58.0f)) {
    pr::GameObject& o = element(parent, name, kCentre, position, size);
    // Unlike in box, the image keeps its default raycastTarget and is what the pointer hits; the
    // label on the same object switches its own off.
    auto& img = o.addComponent<pr::Image>();
    img.color = kButton;
    auto& b = o.addComponent<pr::Button>();
    b.targetGraphic = &img;
    b.onClick.push_back(std::move(onClick));
    auto& t = o.addComponent<pr::Text>();
    t.text = label;
    t.fontSize = 26.0f;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.raycastTarget = false;
    return b;
}

// Null when there is no Canvas_MainMenu or it has no Menu_Manager, so callers must test the result
// before changing pages.
Menu_Manager* pagesOf(pr::Runtime& rt) {
    pr::GameObject* o = rt.find("Canvas_MainMenu");
    return o ? o->getComponent<Menu_Manager>() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The board

// Columns of a row (and of the header above the list), as x offsets from the list's centre.
constexpr float kPosX = -290.0f, kNameX = -110.0f, kTimeX = 130.0f, kPointsX = 285.0f;
// A row reaches 340 units either side of the list's centre, so the Points column, 100 wide at 285,
// ends inside it at 335. On the page the row ends at -150 + 340 = 190, and the 250-wide panels at
// kSideX begin at 370 - 125 = 245.
constexpr float kListX = -150.0f, kRowWidth = 680.0f, kRowHeight = 40.0f;
constexpr float kSideX = 370.0f;  // the column beside the list

/// One row of a board: position, name, time and points texts, in that order.
std::shared_ptr<const pr::ObjectTemplate> rowTemplate() {
    return std::make_shared<pr::ObjectTemplate>(pr::ObjectTemplate{"Row", [](pr::GameObject& row) {
        // Anchored at the parent's top centre, so a row is placed by its distance below the top.
        // It is 36 units tall against the 40 that board sets as rowHeight, which leaves a 4-unit
        // gap at that spacing.
        row.addComponent<pr::RectTransform>().place(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f),
                                                    Vec2(kRowWidth, kRowHeight - 4.0f));
        auto& bg = row.addComponent<pr::Image>();
        bg.color = kRow;
        // Rows let the pointer through so that the wheel and drags reach the scroll view behind
        // them.
        bg.raycastTarget = false;
        text(row, "Position", "", Vec2(kPosX, 0.0f), Vec2(60.0f, 34.0f), 24.0f,
             pr::TextAnchor::MiddleCenter, kAccent);
        text(row, "Name", "", Vec2(kNameX, 0.0f), Vec2(280.0f, 34.0f), 24.0f, pr::TextAnchor::MiddleLeft);
        text(row, "Time", "", Vec2(kTimeX, 0.0f), Vec2(170.0f, 34.0f), 24.0f);
        text(row, "Points", "", Vec2(kPointsX, 0.0f), Vec2(100.0f, 34.0f), 24.0f,
             pr::TextAnchor::MiddleCenter, kGood);
    }});
}

/// A stamp over the side column: a coloured badge with a word, hidden until its animation starts.
objStamp& stamp(pr::GameObject& page, const std::string& name, const std::string& word, Vec4 color,
                pr::AudioSource& source, const std::shared_ptr<pr::AudioClip>& boom) {
    // Stamps on one page all take this spot, so two shown together would cover each other. It
    // spans y 193 to 257, clear of the reward panel, whose top is at 70 + 105 = 175.
    pr::Image& img = box(page, name, Vec2(kSideX, 225.0f), Vec2(230.0f, 64.0f), color);
    img.setEnabled(false);  // the animation shows it
    text(img.gameObject(), "Word", word, Vec2(0.0f), Vec2(220.0f, 60.0f), 34.0f, pr::TextAnchor::MiddleCenter,
         Vec4(0.08f, 0.08f, 0.1f, 1.0f));
    auto& s = img.gameObject().addComponent<objStamp>();
    s.speed = 14.0f;
    s._Source = &source;
    s.a_Boom = boom;
    // Disabling the image alone would leave the Word child showing; the inactive object hides
    // both.
    img.gameObject().setActive(false);
    return s;
}

/// The list of a board with its header, the reward panel and the title; returns the board.
TimeResult& board(pr::GameObject& page, const std::string& objectName, const std::string& title,
                  bool championship) {
    pr::Scene& s = page.scene();
    box(page, "Panel", Vec2(0.0f, -10.0f), Vec2(1080.0f, 660.0f), kPanel);
    // The holder has no widgets of its own. The title, header, list and reward panel are its
    // siblings under the page, so the board reaches them through the pointers set below, not
    // through its children.
    pr::GameObject& holder = element(page, objectName, kCentre, Vec2(0.0f), Vec2(1080.0f, 660.0f));
    auto& result = holder.addComponent<TimeResult>();
    result.txt_ScreenTitle = &text(page, "txt_ScreenTitle", title, Vec2(0.0f, 280.0f), Vec2(900.0f, 64.0f),
                                   50.0f, pr::TextAnchor::MiddleCenter, kAccent);
    // The header over the list.
    const float headerY = 215.0f;
    text(page, "txt_Pos", "POS", Vec2(kListX + kPosX, headerY), Vec2(80.0f, 30.0f), 20.0f,
         pr::TextAnchor::MiddleCenter, kMuted);
    text(page, "txt_Driver", "DRIVER", Vec2(kListX + kNameX, headerY), Vec2(280.0f, 30.0f), 20.0f,
         pr::TextAnchor::MiddleLeft, kMuted);
    result.objTxt_Time = &text(page, "objTxt_Time", "TIME", Vec2(kListX + kTimeX, headerY),
                               Vec2(170.0f, 30.0f), 20.0f, pr::TextAnchor::MiddleCenter, kMuted).gameObject();
    // Rows on both boards are made with a Points text; the Arcade board only goes without the
    // heading.
    if (championship)
        text(page, "txt_Points", "POINTS", Vec2(kListX + kPointsX, headerY), Vec2(110.0f, 30.0f), 20.0f,
             pr::TextAnchor::MiddleCenter, kMuted);

    // The list: eight rows fit the view; a longer field scrolls.
    pr::GameObject& view = element(page, "ScrollView", kCentre, Vec2(kListX, 30.0f), Vec2(700.0f, 330.0f));
    auto& viewBack = view.addComponent<pr::Image>();  // takes the wheel and drags over the list
    // Fully transparent but still needed: the rows and their texts ignore the pointer, so this
    // image is what catches it inside the list.
    viewBack.color = Vec4(0.0f);
    view.addComponent<pr::RectMask>();
    auto& scroll = view.addComponent<pr::ScrollRect>();
    pr::GameObject& content = s.createObject("Content", &view.transform());
    // Content stretches along the view's top edge and pivots there, so added height grows
    // downwards and the first row keeps its place. The zero sizeDelta gives it the view's full
    // width and, for now, no height.
    auto& rect = content.addComponent<pr::RectTransform>();
    rect.anchorMin = Vec2(0.0f, 1.0f);
    rect.anchorMax = Vec2(1.0f, 1.0f);
    rect.pivot = Vec2(0.5f, 1.0f);
    rect.sizeDelta = Vec2(0.0f, 0.0f);
    result.objScoreContent = &rect;
    scroll.content = &rect;
    result.objScore = rowTemplate();
    // At 40 units per row the 330-unit view shows 8.25 rows, so the upper edge of a ninth row is
    // visible before any scrolling.
    result.rowHeight = kRowHeight;
    result.CPUNames = cpuDriverNames(s.runtime());

    // The reward: the coins won, and the offer to double them.
    // Below the offer, the balance the reward brought.
    pr::Image& reward = box(page, "RewardsPanel", Vec2(kSideX, 70.0f), Vec2(250.0f, 210.0f), kRow);
    text(reward.gameObject(), "txt_Reward", "REWARD", Vec2(0.0f, 80.0f), Vec2(230.0f, 30.0f), 22.0f,
         pr::TextAnchor::MiddleCenter, kMuted);
    result.Price = &text(reward.gameObject(), "Price", "0", Vec2(-30.0f, 38.0f), Vec2(150.0f, 50.0f), 44.0f,
                         pr::TextAnchor::MiddleRight, kAccent);
    text(reward.gameObject(), "txt_Coins", "coins", Vec2(100.0f, 32.0f), Vec2(90.0f, 30.0f), 22.0f,
         pr::TextAnchor::MiddleLeft);
    // The callback holds a Ref and tests it, so a click does nothing once the board is gone. The
    // button is a child of the reward panel and stays hidden with it, whatever its own state.
    pr::Ref<TimeResult> ref(&result);
    result.doubleBtn = &button(reward.gameObject(), "doubleBtn", "Double it", Vec2(0.0f, -30.0f), [ref] {
                            if (ref) ref->ShowVideo();
                        }, Vec2(210.0f, 50.0f)).gameObject();
    result.txt_CoinBalance = &text(reward.gameObject(), "txt_CoinBalance", "", Vec2(0.0f, -80.0f),
                                   Vec2(230.0f, 30.0f), 22.0f, pr::TextAnchor::MiddleCenter, kAccent);
    result.RewardsPanel = &reward.gameObject();
    reward.gameObject().setActive(false);
    return result;
}

}  // namespace

// The list lives in a runtime service whose type is local to this function, so other code cannot
// name it. The returned reference points into that stored object and lasts as long as the runtime
// keeps it. Each board asks for the names, and later requests do not touch the file.
const std::vector<std::string>& cpuDriverNames(pr::Runtime& rt) {
    struct Names {
        std::vector<std::string> list;
    };
    if (auto* n = rt.service<Names>()) return n->list;
    auto n = std::make_shared<Names>();
    // The built-in list is stored just like a good one, so a bad file is logged once and not again
    // for the next board. An exception other than DataError leaves before setService, so nothing
    // is stored and the next call reads the file again.
    try {
        n->list = readDriverNames(dataFolder() / "driver_names.json");
    } catch (const pr::DataError& e) {
        rt.log().error(std::string(e.what()) + " (the built-in names are used)");
        n->list = {"Ayla", "Bruno", "Chen", "Dara", "Emil", "Farah", "Gus", "Hana", "Ivo", "Jules"};
    }
    rt.setService<Names>(n);
    return n->list;
}

// ---------------------------------------------------------------------------------------------------
// The results pages

void backToMenuFromRace(pr::Runtime& rt) {
    // With no LoadAScene in the scene there is nothing to hand the loading page to, so the
    // fallback loads the menu directly.
    if (LoadAScene* l = LoadAScene::inScene(rt))
        l->ZNK_LoadMenuScene(kRaceLoadingPage);
    else
        LoadAScene::LoadInBackground(rt, "Menu");
}

// The championship page is built before the transition page because MenuTransition is given its
// board. The returned struct holds plain pointers into the scene, so it must not be used after the
// pages are destroyed.
ResultsPages buildResultsPages(pr::Scene& s, pr::GameObject& canvas,
                               const std::function<pr::CanvasGroup&(const std::string&)>& makePage) {
    (void)canvas;
    // The buttons capture rt by reference. It refers to the scene's Runtime, not to a local
    // object, so clicks after this function returns still reach it while the Runtime lives.
    pr::Runtime& rt = s.runtime();
    ResultsPages out;

    // 6: Arcade results.
    {
        pr::CanvasGroup& g = makePage("Page_Results_Arcade");
        TimeResult& result = board(g.gameObject(), "Result_Arcade", "RACE RESULT", false);
        (void)result;
        out.restart = &button(g.gameObject(), "btn_Restart", "Race again", Vec2(-120.0f, -270.0f), [&rt] {
                           if (LoadAScene* l = LoadAScene::inScene(rt)) l->ReloadAScene();
                       }).gameObject();
        button(g.gameObject(), "btn_ResultsBack", "Back to menu", Vec2(-390.0f, -270.0f),
               [&rt] { backToMenuFromRace(rt); });
        out.arcade = &g;
    }

    // 12: Championship results, then the standings.
    const std::shared_ptr<pr::AudioClip> boom = gameSounds(rt).impact;  // the stamps' sound
    pr::CanvasGroup& champ = makePage("Page_Results_Championship");
    TimeResult& result = board(champ.gameObject(), "Result_Championship", "RACE RESULT", true);
    pr::Ref<TimeResult> boardRef(&result);
    // One source on the board's own object plays for all three stamps, whose objects start
    // inactive. A spatialBlend of 0 keeps the sound flat, wherever the object is.
    auto& source = result.gameObject().addComponent<pr::AudioSource>();
    source.spatialBlend = 0.0f;
    result.objStamp_01 = &stamp(champ.gameObject(), "objStamp_01", "FINISHED", kAccent, source, boom);
    result.objStamp_02 = &stamp(champ.gameObject(), "objStamp_02", "STANDINGS", Vec4(0.45f, 0.8f, 1.0f, 1.0f),
                                source, boom);
    result.objStamp_03 = &stamp(champ.gameObject(), "objStamp_03", "FINAL", kGood, source, boom);

    // The track preview: the next track after a race, the first track after the final race.
    pr::Image& preview = box(champ.gameObject(), "TrackPreview", Vec2(kSideX, -70.0f), Vec2(250.0f, 140.0f), kRow);
    // The track's own picture from the menu (its name sits under it).
    auto& sprite = box(preview.gameObject(), "trackSprite", Vec2(0.0f, 25.0f), Vec2(128.0f, 80.0f), Vec4(1.0f));
    // Within the 140-unit panel the picture covers y -15 to 65, the name -46 to -20 and the
    // position line -66 to -46, so they stack without overlap above the bottom edge at -70.
    auto& preview3 = preview.gameObject().addComponent<UpdateSpriteScale>();
    preview3.trackSprite = &sprite;
    preview3.trackName = &text(preview.gameObject(), "trackName", "", Vec2(0.0f, -33.0f), Vec2(230.0f, 26.0f),
                               22.0f, pr::TextAnchor::MiddleCenter, kWhite);
    preview3.trackPositionInList = &text(preview.gameObject(), "trackPositionInList", "", Vec2(0.0f, -56.0f),
                                         Vec2(230.0f, 20.0f), 18.0f, pr::TextAnchor::MiddleCenter, kMuted);
    result.updateSpriteScale = &preview3;
    preview.gameObject().setActive(false);

    pr::Image& medal = box(champ.gameObject(), "grp_Medal", Vec2(kSideX, -185.0f), Vec2(250.0f, 70.0f), kGood);
    text(medal.gameObject(), "txt_Medal", "NEW CHAMPIONSHIP\nUNLOCKED!", Vec2(0.0f), Vec2(240.0f, 64.0f), 22.0f,
         pr::TextAnchor::MiddleCenter, Vec4(0.05f, 0.1f, 0.05f, 1.0f));
    result.grp_Medal = &medal.gameObject();
    medal.gameObject().setActive(false);

    // The controls: the menu on the left; the standings button, then the next track or a restart.
    result.btn_MainMenu = &button(champ.gameObject(), "btn_MainMenu", "Main menu", Vec2(-390.0f, -270.0f),
                                  [&rt] { backToMenuFromRace(rt); });
    // This button, Next track and Restart share the spot (-120, -270), so only one of them should
    // be active at a time; the other two start inactive. It spans x -240 to 0, and Main menu ends
    // at -390 + 120 = -270, a gap of 30.
    result.btn_NextPage = &button(champ.gameObject(), "btn_NextPage", "Standings", Vec2(-120.0f, -270.0f), [boardRef] {
        if (boardRef) boardRef->ZNK_NextTrackOrRestartChampionship();
    });
    result.objNextPage = &result.btn_NextPage->gameObject();
    out.nextPage = result.objNextPage.get();

    // 13: the any-key page before the next track (or the restart), and 14 while it loads.
    pr::CanvasGroup& transition = makePage("Page_Transition");
    box(transition.gameObject(), "Panel", Vec2(0.0f), Vec2(720.0f, 300.0f), kPanel);
    text(transition.gameObject(), "Title", "GET READY", Vec2(0.0f, 70.0f), Vec2(680.0f, 70.0f), 52.0f,
         pr::TextAnchor::MiddleCenter, kAccent);
    text(transition.gameObject(), "Info", "Press any key to start the race", Vec2(0.0f, -20.0f),
         Vec2(680.0f, 40.0f), 26.0f);
    auto& next = transition.gameObject().addComponent<MenuTransition>();
    next.b_isMainMenu = false;
    next.board = &result;
    // backToMenuFromRace asks for this page by number, through kRaceLoadingPage, so its index in
    // the page manager has to stay 14.
    pr::CanvasGroup& loading = makePage("Page_Loading");
    box(loading.gameObject(), "Panel", Vec2(0.0f), Vec2(520.0f, 160.0f), kPanel);
    text(loading.gameObject(), "Title", "Loading...", Vec2(0.0f), Vec2(480.0f, 70.0f), 44.0f,
         pr::TextAnchor::MiddleCenter, kAccent);
    next.canvasGroup = &loading;
    pr::Ref<MenuTransition> nextRef(&next);
    pr::Ref<pr::CanvasGroup> transitionRef(&transition);
    // The choice, 0 for the next track or 1 for a restart, is recorded before the page opens, so
    // it is already set when the page appears. The Refs are captured by value because the locals
    // are gone by the time of a click. If no page manager is found, the choice is recorded but the
    // page does not change.
    auto openTransition = [&rt, nextRef, transitionRef](int which) {
        if (nextRef) nextRef->ZNK_Change_whichButtonIsPressed(which);
        if (Menu_Manager* m = pagesOf(rt); m && transitionRef) m->GoToOtherPage(transitionRef.get());
    };
    result.btn_NextTrack = &button(champ.gameObject(), "btn_NextTrack", "Next track", Vec2(-120.0f, -270.0f),
                                   [openTransition] { openTransition(0); });
    result.objNextTrack = &result.btn_NextTrack->gameObject();
    result.objNextTrack->setActive(false);
    result.btn_RestartChampionship =
        &button(champ.gameObject(), "btn_RestartChampionship", "Restart", Vec2(-120.0f, -270.0f),
                [openTransition] { openTransition(1); });
    result.objRestartChampionship = &result.btn_RestartChampionship->gameObject();
    result.objRestartChampionship->setActive(false);

    out.championship = &champ;
    out.transition = &transition;
    out.loading = &loading;
    out.nextRace = &next;
    return out;
}

}  // namespace content
