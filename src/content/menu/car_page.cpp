// Page 3, the car page: each local player picks a car, computer slots get random cars, locked cars show
// their price and can be bought.
//
//   J1, J2            the large displays of player 1 and player 2 (J2 only with two players): the car
//                     turning on its stand, its name, the arrows, its handling bars
//   carSelection_J4Plus   the row of small displays of slots 1..7; its first cell (J4Plus_J2_Camera3D)
//                     is slot 1, shown only while slot 1 is a computer car
//   LockImg, txt_Price, btn_BuyCar   over J1 while player 1's car is locked: its price and buy control
//   LockImg_P2, txt_Price_P2, btn_BuyCar_P2   the same over J2 for player 2
//   btn_CarsContinue  on to the track page, only while every local player shows an owned car
// The 3D side (stands, turntables, cameras) is in car_displays.cpp; CarSelection does the choosing.
#include <array>

#include "content/car_handling.h"
#include "content/menu/car_displays.h"
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "content/race_scene.h"
#include "frontend/car_selection.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

namespace {

constexpr float kLargeY = 112.0f;
const Vec2 kLargeSize(400.0f, 225.0f);
const Vec2 kSmallSize(150.0f, 84.0f);
constexpr float kGridY = -148.0f;
/// Where the large displays stand: player 1 alone in the middle, or both players side by side.
constexpr float kAloneX = 0.0f, kPairX = 300.0f;

/// A large display's texts and bars, refreshed whenever its car changes.
struct LargeDisplay {
    pr::Ref<pr::GameObject> box, arrows;
    pr::Ref<pr::Text> player;
    pr::Ref<pr::Text> name, speed;
    std::array<pr::Ref<pr::Image>, 3> bars;
};

/// The page's pieces its callbacks reach.
struct CarPageParts {
    std::array<LargeDisplay, 2> large;
    std::array<pr::Ref<pr::Text>, kRaceGridSlots> smallNames;
    pr::Ref<pr::GameObject> grid, slot1Cell;
};

/// One large display's lock: a shade over its picture with "Locked", the price and the buy control.
struct DisplayLock {
    pr::GameObject* lock = nullptr;
    pr::Text* price = nullptr;
    pr::GameObject* buy = nullptr;
};

/// Button navigation that never moves sideways: left and right step the cars on this page.
void upDownOnly(pr::Button& b) {
    pr::Navigation n = b.navigation;
    n.mode = pr::NavigationMode::Vertical;
    b.navigation = n;
}

pr::Button& arrow(pr::Scene& s, pr::GameObject& parent, const std::string& name, const char* glyph, float x,
                  std::function<void()> onClick) {
    pr::Button& b = button(s, parent, name, glyph, Vec2(x, 0.0f), Vec2(56.0f, 120.0f), std::move(onClick));
    pr::Navigation n = b.navigation;
    n.mode = pr::NavigationMode::None;  // for pointers and fingers; keys and pads step directly
    b.navigation = n;
    return b;
}

/// One handling row: its name, a track and the fill (returned).
pr::Image& handlingRow(pr::Scene& s, pr::GameObject& parent, const std::string& what, float y) {
    label(s, parent, "txt_" + what, what, Vec2(-110.0f, y), Vec2(170.0f, 24.0f), 19.0f, colours::muted,
          pr::TextAnchor::MiddleRight);
    panel(s, parent, "Bar_" + what, Vec2(90.0f, y), Vec2(210.0f, 14.0f), Vec4(0.1f, 0.13f, 0.22f, 0.95f));
    pr::Image& fill = panel(s, parent, "Fill_" + what, Vec2(90.0f, y), Vec2(210.0f, 14.0f), colours::accent);
    return fill;
}

LargeDisplay largeDisplay(pr::Scene& s, pr::GameObject& pageObject, const char* boxName,
                          const std::string& player, std::function<void()> back, std::function<void()> next,
                          pr::GameObject*& arrows, pr::Text*& playerLabel, const CarStand& stand) {
    LargeDisplay d;
    pr::GameObject& box = s.createObject(boxName, &pageObject.transform());
    box.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, kLargeY), kLargeSize);
    d.box = &box;
    panel(s, box, "Frame", Vec2(0.0f), kLargeSize + Vec2(10.0f), Vec4(0.85f, 0.32f, 0.16f, 0.9f));
    addStandView(s, stand, box, std::string("View_") + boxName, Vec2(0.0f), kLargeSize, 640);
    playerLabel = &label(s, box, std::string(boxName) == "J1" ? "txt_Player1" : "TextPlayer2", player, Vec2(-160.0f, 90.0f),
                         Vec2(70.0f, 36.0f), 28.0f, colours::accent);
    d.name = &label(s, box, "txt_CarName_" + std::string(boxName), "", Vec2(0.0f, 132.0f), Vec2(400.0f, 36.0f), 28.0f);
    pr::GameObject& arrowBox = s.createObject(std::string("Arrows_") + boxName, &box.transform());
    arrowBox.addComponent<pr::RectTransform>().stretch();
    arrow(s, arrowBox, std::string("btn_LastCar_") + boxName, "<", -235.0f, std::move(back));
    arrow(s, arrowBox, std::string("btn_NextCar_") + boxName, ">", 235.0f, std::move(next));
    arrows = &arrowBox;
    d.arrows = &arrowBox;
    d.player = playerLabel;
    const char* rows[] = {"Top speed", "Acceleration", "Grip"};
    for (int i = 0; i < 3; ++i) d.bars[size_t(i)] = &handlingRow(s, box, rows[i], -136.0f - 24.0f * float(i));
    d.speed = &label(s, box, "txt_TopSpeedFigure", "", Vec2(240.0f, -136.0f), Vec2(120.0f, 24.0f), 18.0f,
                     colours::text, pr::TextAnchor::MiddleLeft);
    return d;
}

/// What the page shows of the car now on a slot's display.
void showCarDetails(CarPageParts& parts, CarSelection& selection, int slot) {
    const CarTemplates* templates = raceDataOf(selection.runtime()).templates.get();
    const std::string name = selection.carName(slot, selection.ListOfCars[size_t(slot)].currentCarSelection);
    const CarDef* def = templates ? templates->def(name) : nullptr;
    const std::string shown = def ? def->displayName : name;
    if (slot < 2) {
        LargeDisplay& d = parts.large[size_t(slot)];
        if (d.name) d.name->text = shown;
        const CarHandling h = def ? carHandling(*def) : CarHandling{};
        const float fills[] = {h.topSpeedBar, h.accelerationBar, h.gripBar};
        for (size_t i = 0; i < 3; ++i)
            if (d.bars[i]) d.bars[i]->fillAmount = fills[i];
        if (d.speed) d.speed->text = def ? std::to_string(h.topSpeedKmh()) + " km/h" : "";
    }
    if (slot > 0 && parts.smallNames[size_t(slot)]) parts.smallNames[size_t(slot)]->text = shown;
}

/// The lock of one large display, hidden; its buy control buys for that display's player.
DisplayLock displayLock(MenuBuild& b, pr::GameObject& box, CarSelection& selection, int player) {
    pr::Scene& s = b.s;
    const std::string suffix = player == 0 ? "" : "_P2";
    DisplayLock d;
    pr::GameObject& lock = s.createObject("LockImg" + suffix, &box.transform());
    lock.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), kLargeSize);
    panel(s, lock, "Shade", Vec2(0.0f), kLargeSize, Vec4(0.02f, 0.03f, 0.08f, 0.55f));
    label(s, lock, "txt_Locked" + suffix, "Locked", Vec2(0.0f, 62.0f), Vec2(300.0f, 50.0f), 40.0f, colours::text);
    picture(s, lock, "CoinIcon", "Menu_Coin", Vec2(-62.0f, 8.0f), Vec2(40.0f, 40.0f));
    d.price = &label(s, lock, "txt_Price" + suffix, "0", Vec2(58.0f, 8.0f), Vec2(180.0f, 44.0f), 34.0f,
                     colours::accent, pr::TextAnchor::MiddleLeft);
    auto& buy = button(s, lock, "btn_BuyCar" + suffix, "Buy", Vec2(0.0f, -62.0f), Vec2(220.0f, 56.0f),
                       b.on<CarSelection>(selection, [player](CarSelection& c) { c.BuyCarFor(player); }));
    upDownOnly(buy);
    lock.setActive(false);
    d.lock = &lock;
    d.buy = &buy.gameObject();
    return d;
}

/// Sets the displays for the stored mode and player count.
void arrangeDisplays(CarPageParts& parts, pr::Runtime& rt) {
    const pr::Prefs& prefs = pr::prefsOf(rt);
    const bool two = prefs.getInt(keys::HowManyPlayers) == 2;
    const bool trial = prefs.getString(keys::Which_GameMode) == keys::TimeTrial;
    const bool pair = two && !trial;
    if (parts.large[0].box)
        parts.large[0].box->getComponent<pr::RectTransform>()->anchoredPosition =
            Vec2(pair ? -kPairX : kAloneX, kLargeY);
    if (parts.large[1].box) {
        parts.large[1].box->getComponent<pr::RectTransform>()->anchoredPosition = Vec2(kPairX, kLargeY);
        parts.large[1].box->setActive(pair);
    }
    if (parts.large[1].player) parts.large[1].player->text = two ? "P2" : "CPU";
    if (parts.large[1].arrows) parts.large[1].arrows->setActive(two);
    if (parts.grid) {
        parts.grid->setActive(!trial);
        // Without slot 1's cell the row stays centred.
        parts.grid->getComponent<pr::RectTransform>()->anchoredPosition = Vec2(two ? -80.0f : 0.0f, kGridY);
    }
    if (parts.slot1Cell) parts.slot1Cell->setActive(!two);
}

}  // namespace

std::function<void()> openCarPage(MenuBuild& b) {
    auto toCars = b.goTo(kCarPage);
    pr::Ref<Menu_Manager> pages(&b.pages);
    return [toCars, pages] {
        if (!pages) return;
        pr::GameObject* o = pages->runtime().find("CarSelection");
        if (CarSelection* c = o ? o->getComponent<CarSelection>() : nullptr)
            c->initCarSelection(pr::prefsOf(pages->runtime()).getInt(keys::HowManyPlayers));
        toCars();
    };
}

pr::GameObject& buildCarPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::Runtime& rt = s.runtime();
    // Named so that the page manager hides the banner advert on it.
    pr::GameObject& p = page(s, b.canvas, "Page_CarSelection", "Choose your car");
    backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kModePage;
    addDisplaySun(s);

    RaceData& data = raceDataOf(rt);
    auto& selection = s.createObject("CarSelection").addComponent<CarSelection>();
    selection.inventoryItemCar = data.inventoryCar;
    const CarTemplates* templates = data.templates.get();
    selection.findCarTemplate = [templates](const std::string& name) {
        return templates ? templates->find(name) : nullptr;
    };
    selection.parentMenu = &p;
    selection.objectsReference = &b.objectsReference;
    selection.ListOfCars.resize(kRaceGridSlots);
    pr::Ref<CarSelection> sel(&selection);
    auto stepper = [sel](int player, int direction) {
        return [sel, player, direction] {
            if (!sel) return;
            if (direction < 0)
                sel->lastCar(player);
            else
                sel->NextCar(player);
        };
    };

    auto parts = std::make_shared<CarPageParts>();
    std::array<CarStand, kRaceGridSlots> stands;
    for (int slot = 0; slot < kRaceGridSlots; ++slot) {
        stands[size_t(slot)] = makeCarStand(s, slot);
        selection.ListOfCars[size_t(slot)].pivotToSpawnCar = stands[size_t(slot)].pivot;
    }
    const char* boxes[] = {"J1", "J2"};
    std::array<pr::GameObject*, 2> arrowBoxes{};
    std::array<pr::Text*, 2> playerLabels{};
    for (int slot = 0; slot < 2; ++slot)
        parts->large[size_t(slot)] = largeDisplay(s, p, boxes[slot], slot == 0 ? "P1" : "CPU", stepper(slot, -1),
                                                  stepper(slot, +1), arrowBoxes[size_t(slot)],
                                                  playerLabels[size_t(slot)], stands[size_t(slot)]);

    // The row of small displays: slots 1..7 (slot 1's cell hides while player 2 has the large display).
    pr::GameObject& grid = s.createObject("carSelection_J4Plus", &p.transform());
    grid.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, kGridY), Vec2(1120.0f, 130.0f));
    parts->grid = &grid;
    for (int slot = 1; slot < kRaceGridSlots; ++slot) {
        const std::string tag = std::string("J").append(std::to_string(slot + 1));
        const std::string cellName = slot == 1 ? "J4Plus_J2_Camera3D" : "J4Plus_Cell_" + tag;
        pr::GameObject& cell = s.createObject(cellName, &grid.transform());
        cell.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(-480.0f + 160.0f * float(slot - 1), 0.0f),
                                                     kSmallSize + Vec2(0.0f, 40.0f));
        panel(s, cell, "Frame", Vec2(0.0f, 10.0f), kSmallSize + Vec2(6.0f), Vec4(0.3f, 0.36f, 0.5f, 0.9f));
        pr::RawImage& view = addStandView(s, stands[size_t(slot)], cell, "View_" + tag, Vec2(0.0f, 10.0f), kSmallSize, 320);
        // The picture's first child is the car's name (the selection writes it there).
        parts->smallNames[size_t(slot)] = &label(s, view.gameObject(), "txt_CarName_" + tag, "", Vec2(0.0f, -56.0f),
                                                 Vec2(156.0f, 24.0f), 17.0f, colours::muted);
        label(s, view.gameObject(), "txt_Cpu_" + tag, "CPU", Vec2(-52.0f, 30.0f), Vec2(50.0f, 20.0f), 15.0f,
              colours::accent);
        if (slot == 1) parts->slot1Cell = &cell;
    }
    b.objectsReference.carSelection_J4Plus = &grid;
    b.objectsReference.J4Plus_J2_Camera3D = parts->slot1Cell;
    b.objectsReference.showMoreThan4Cars = true;

    // Each large display's own lock, price and buy control.
    const DisplayLock lock1 = displayLock(b, *parts->large[0].box, selection, 0);
    const DisplayLock lock2 = displayLock(b, *parts->large[1].box, selection, 1);
    auto& next = button(s, p, "btn_CarsContinue", "Continue", Vec2(220.0f, -262.0f), Vec2(300.0f, 62.0f),
                        b.goTo(kTrackPage), ButtonKind::Strong);
    upDownOnly(next);

    selection.LockImg = lock1.lock;
    selection.Price = lock1.price;
    selection.buyBtn = lock1.buy;
    selection.LockImg_P2 = lock2.lock;
    selection.Price_P2 = lock2.price;
    selection.buyBtn_P2 = lock2.buy;
    selection.StartButton1 = &next.gameObject();
    if (pr::GameObject* play = s.findAnyObject("btn_Play")) selection.StartButton2 = play;  // the track page's
    selection.carShown = [parts, sel](int slot) {
        if (sel) showCarDetails(*parts, *sel, slot);
    };

    // The track page's display set-up knows these; coming back from it reloads the empty displays.
    b.trackSelection.J2 = parts->large[1].box;
    b.trackSelection.TextPlayer2 = playerLabels[1];
    b.trackSelection.Buttons_Choose_Car = arrowBoxes[1];
    b.trackSelection.carSelectionReloadEmptySlots = [sel] {
        if (sel) sel->initCarSelectionFromTrackSelection();
    };

    auto* mp = p.getComponent<MenuPage>();
    mp->firstSelected = &next.gameObject();
    pr::Runtime* runtime = &rt;
    mp->onShow = [parts, runtime, sel] {
        arrangeDisplays(*parts, *runtime);
        // Opened with nothing on display (a tester's --menu-page 3): set the page up as on the way in.
        if (sel && !sel->carOnDisplay(0)) sel->initCarSelection(pr::prefsOf(*runtime).getInt(keys::HowManyPlayers));
    };
    return p;
}

}  // namespace content::menu
