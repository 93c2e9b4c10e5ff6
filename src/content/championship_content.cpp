// The championship's content. Sections: definitions and manager; UI helpers; the selection screen; the
// any-key page.
#include "content/championship_content.h"

#include "championship/championship_m.h"
#include "championship/menu_transition.h"
#include "championship/v2_championship.h"
#include "content/race_scene.h"
#include "frontend/menu_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/synth.h"

namespace content {

// ---------------------------------------------------------------------------------------------------
// Definitions and manager

namespace {

struct ChampionshipData {
    std::shared_ptr<const championshipInventory> inventory;
};

}  // namespace

std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt) {
    if (auto* d = rt.service<ChampionshipData>()) return d->inventory;
    auto d = std::make_shared<ChampionshipData>();
    const std::filesystem::path file = dataFolder() / kChampionshipsFile;
    d->inventory = std::make_shared<championshipInventory>(loadChampionshipInventory(file, rt.log()));
    rt.setService<ChampionshipData>(d);
    return d->inventory;
}

void addChampionshipManager(pr::Scene& s) {
    auto& m = s.createObject("championshipManager").addComponent<championshipM>();
    m.champInventory = championshipsOf(s.runtime());
}

// ---------------------------------------------------------------------------------------------------
// UI helpers

namespace {

using pr::Vec2;
using pr::Vec4;

const Vec4 kWhite(1.0f), kPanel(0.05f, 0.07f, 0.12f, 0.9f), kAccent(1.0f, 0.78f, 0.2f, 1.0f);
const Vec4 kButton(0.18f, 0.24f, 0.36f, 0.95f), kMuted(0.7f, 0.75f, 0.85f, 1.0f);
const Vec2 kCentre(0.5f, 0.5f);

pr::GameObject& element(pr::GameObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    pr::GameObject& o = parent.scene().createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(kCentre, kCentre, position, size);
    return o;
}

pr::Text& text(pr::GameObject& parent, const std::string& name, const std::string& value, Vec2 position,
               Vec2 size, float fontSize, Vec4 color = kWhite) {
    auto& t = element(parent, name, position, size).addComponent<pr::Text>();
    t.text = value;
    t.fontSize = fontSize;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

pr::Image& box(pr::GameObject& parent, const std::string& name, Vec2 position, Vec2 size, Vec4 color) {
    auto& img = element(parent, name, position, size).addComponent<pr::Image>();
    img.color = color;
    img.raycastTarget = false;
    return img;
}

pr::Button& button(pr::GameObject& parent, const std::string& name, const std::string& label, Vec2 position,
                   Vec2 size, std::function<void()> onClick) {
    pr::GameObject& o = element(parent, name, position, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = kButton;
    auto& b = o.addComponent<pr::Button>();
    b.targetGraphic = &img;
    b.onClick.push_back(std::move(onClick));
    if (!label.empty()) {
        auto& t = o.addComponent<pr::Text>();
        t.text = label;
        t.fontSize = 28.0f;
        t.alignment = pr::TextAnchor::MiddleCenter;
        t.raycastTarget = false;
    }
    return b;
}

Menu_Manager* pagesOf(pr::Runtime& rt) {
    pr::GameObject* o = rt.find("Canvas_MainMenu");
    return o ? o->getComponent<Menu_Manager>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The selection screen and the any-key page

ChampionshipMenuPages buildChampionshipMenuPages(pr::Scene& s,
                                                 const std::function<pr::CanvasGroup&(const std::string&)>& makePage,
                                                 std::function<void()> onBack) {
    pr::Runtime& rt = s.runtime();
    ChampionshipMenuPages out;
    pr::CanvasGroup& page = makePage("Page_Championship");
    pr::GameObject& p = page.gameObject();
    text(p, "Title", "CHAMPIONSHIP", Vec2(0.0f, 280.0f), Vec2(900.0f, 70.0f), 56.0f, kAccent);
    text(p, "Info", "Win a championship to open the next one and its tracks", Vec2(0.0f, 225.0f),
         Vec2(900.0f, 34.0f), 22.0f, kMuted);

    auto& screen = p.addComponent<v2_Championship>();
    auto& audio = p.addComponent<pr::AudioSource>();
    audio.spatialBlend = 0.0f;
    const pr::synth::SoundSet sounds = pr::synth::makeSoundSet();
    screen.audioSource = &audio;
    screen.audioClick = sounds.uiClick;
    screen.audioWrong = sounds.impact;
    pr::Ref<v2_Championship> ref(&screen);

    for (int j = 0; j < v2_Championship::kSlots; ++j) {
        const size_t k = size_t(j);
        const std::string n = std::to_string(j + 1);
        const Vec2 at(-340.0f + 340.0f * float(j), 10.0f);
        pr::Button& slot = button(p, "slot_0" + n, "", at, Vec2(300.0f, 340.0f), [ref, j] {
            if (ref) ref->SelectANewChampionship(j);
        });
        screen.slot_01[k] = &slot.gameObject();
        pr::GameObject& so = slot.gameObject();
        screen.Lock_01[k] = &box(so, "Lock", Vec2(0.0f, 60.0f), Vec2(244.0f, 164.0f), Vec4(0.1f, 0.12f, 0.18f, 1.0f))
                                 .gameObject();
        pr::Image& icon = box(so, "Icon", Vec2(0.0f, 60.0f), Vec2(300.0f, 200.0f), Vec4(0.95f, 0.62f, 0.2f, 1.0f));
        screen.listIcon[k] = &icon;
        text(icon.gameObject(), "Cup", "CUP", Vec2(0.0f), Vec2(300.0f, 200.0f), 90.0f, Vec4(0.25f, 0.14f, 0.04f, 1.0f));
        screen._Text[k] = &text(so, "Name", "", Vec2(0.0f, -70.0f), Vec2(290.0f, 44.0f), 28.0f, kWhite);
        screen.listTextTrackNumberInTheChamp[k] =
            &text(so, "TrackCount", "", Vec2(0.0f, -115.0f), Vec2(290.0f, 34.0f), 24.0f, kMuted);
        pr::Image& padlock = box(so, "Padlock", Vec2(0.0f, 60.0f), Vec2(244.0f, 164.0f), Vec4(0.02f, 0.02f, 0.04f, 0.78f));
        text(padlock.gameObject(), "Locked", "LOCKED", Vec2(0.0f), Vec2(240.0f, 60.0f), 36.0f, Vec4(1.0f, 0.45f, 0.4f, 1.0f));
        screen.listPadlock[k] = &padlock.gameObject();
        screen.objSelector[k] =
            &box(so, "Selector", Vec2(0.0f, -160.0f), Vec2(280.0f, 10.0f), kAccent).gameObject();
    }
    screen.newSelectedObject_01 = screen.slot_01[0];
    screen.newSelectedObject_02 = screen.slot_01[2];
    screen.lastChampionship = &button(p, "btn_LastChampionship", "<", Vec2(-575.0f, 10.0f), Vec2(80.0f, 120.0f), [ref] {
                                   if (ref) ref->LastChamp();
                               }).gameObject();
    screen.nextChampionship = &button(p, "btn_NextChampionship", ">", Vec2(575.0f, 10.0f), Vec2(80.0f, 120.0f), [ref] {
                                   if (ref) ref->NextChamp();
                               }).gameObject();
    button(p, "btn_BackFromChampionship", "Back", Vec2(0.0f, -270.0f), Vec2(260.0f, 60.0f), std::move(onBack));

    // The confirmation panel over the slots.
    pr::Image& yesNo = box(p, "Grp_YesNo_Start", Vec2(0.0f, 0.0f), Vec2(640.0f, 240.0f), kPanel);
    yesNo.raycastTarget = true;  // the slots below do not take clicks while it shows
    text(yesNo.gameObject(), "Question", "Start this championship?", Vec2(0.0f, 55.0f), Vec2(600.0f, 50.0f), 34.0f);
    screen.Grp_YesNo_Start = &yesNo.gameObject();
    pr::Ref<pr::GameObject> yesNoRef(&yesNo.gameObject());

    // The any-key page before the first track.
    pr::CanvasGroup& transition = makePage("Page_ChampionshipTransition");
    box(transition.gameObject(), "Panel", Vec2(0.0f), Vec2(720.0f, 300.0f), kPanel);
    text(transition.gameObject(), "Title", "GET READY", Vec2(0.0f, 70.0f), Vec2(680.0f, 70.0f), 52.0f, kAccent);
    text(transition.gameObject(), "Info", "Press any key to start the first race", Vec2(0.0f, -20.0f),
         Vec2(680.0f, 40.0f), 26.0f);
    auto& next = transition.gameObject().addComponent<MenuTransition>();
    next.b_isMainMenu = true;
    next.objChampionship = &screen;
    pr::Ref<pr::CanvasGroup> transitionRef(&transition);

    screen.btn_Validate = &button(yesNo.gameObject(), "btn_Validate", "Start", Vec2(-140.0f, -45.0f),
                                  Vec2(240.0f, 60.0f), [&rt, yesNoRef, transitionRef] {
                                      if (yesNoRef) yesNoRef->setActive(false);
                                      if (Menu_Manager* m = pagesOf(rt); m && transitionRef)
                                          m->GoToOtherPage(transitionRef.get());
                                  }).gameObject();
    button(yesNo.gameObject(), "btn_Cancel", "Cancel", Vec2(140.0f, -45.0f), Vec2(240.0f, 60.0f), [ref, yesNoRef] {
        if (yesNoRef) yesNoRef->setActive(false);
        if (ref) ref->ZNK_SelectLastChampionship();
    });
    yesNo.gameObject().setActive(false);

    out.selection = &page;
    out.transition = &transition;
    out.screen = &screen;
    out.nextRace = &next;
    out.firstSelected = screen.slot_01[0].get();
    return out;
}

void linkChampionshipMenuPages(const ChampionshipMenuPages& pages, Menu_Manager& menu, pr::CanvasGroup* loading) {
    if (!pages.nextRace) return;
    pages.nextRace->canvasMainMenu = &menu;
    pages.nextRace->canvasGroup = loading;
}

}  // namespace content
