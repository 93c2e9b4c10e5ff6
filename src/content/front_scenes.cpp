/*
 * Builds the two pieces of interface that exist outside the menu pages: the boot screen and the
 * bar that warns about the store. The boot scene is laid out first, then a BootLoader is given its
 * progress bar and label and does one loading step per frame from its frame callback. The warning
 * bar is separate: its root object outlives scene loads, starts hidden and is handed to
 * StoreWarning, which holds the panel and the text.
 */
#include "content/front_scenes.h"

#include "content/ads_defs.h"
#include "frontend/store_warning.h"
#include "content/championship_content.h"
#include "content/race_scene.h"
#include "content/sounds.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "race/init_page.h"

namespace content {

namespace {

using pr::Vec2;
using pr::Vec4;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Boot screen

namespace {

/// A rectangle of the boot art, placed from the canvas's centre.
pr::Image& rect(pr::Scene& s, pr::GameObject& parent, const std::string& name, Vec2 centre, Vec2 size,
                Vec4 color) {
    pr::GameObject& o = s.createObject(name, &parent.transform());
    o.addComponent<pr::RectTransform>().place(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), centre, size);
    auto& img = o.addComponent<pr::Image>();
    img.color = color;
    img.raycastTarget = false;
    return img;
}

/// The title art: a chequered strip, a little red racer seen from the side over it, and the name.
void titleArt(pr::Scene& s, pr::GameObject& canvas) {
    const Vec4 yellow(1.0f, 0.78f, 0.2f, 1.0f), red(0.92f, 0.22f, 0.18f, 1.0f), dark(0.1f, 0.1f, 0.12f, 1.0f);
    const Vec4 glass(0.55f, 0.75f, 0.95f, 1.0f), hub(0.85f, 0.85f, 0.88f, 1.0f);
    // The 24 tiles of 40 units have centres from -460 to 460, so the strip spans -480 to 480.
    // Adding row to i shifts the second row by one tile, which makes the chequer.
    for (int i = 0; i < 24; ++i)
        for (int row = 0; row < 2; ++row)
            rect(s, canvas, "Chequer", Vec2(-460.0f + 40.0f * float(i), 14.0f - 28.0f * float(row)), Vec2(40.0f, 28.0f),
                 (i + row) % 2 == 0 ? Vec4(0.95f, 0.95f, 0.95f, 1.0f) : dark);
    // The car's parts are offsets from this point, so changing it moves the whole car with its
    // speed lines. Overlapping parts are made back to front: cabin before window, wheel before
    // hub.
    const Vec2 car(0.0f, 120.0f);
    rect(s, canvas, "Car_Body", car, Vec2(300.0f, 60.0f), red);
    rect(s, canvas, "Car_Cabin", car + Vec2(-20.0f, 52.0f), Vec2(150.0f, 48.0f), red);
    rect(s, canvas, "Car_Window", car + Vec2(-20.0f, 52.0f), Vec2(124.0f, 32.0f), glass);
    rect(s, canvas, "Car_Stripe", car + Vec2(0.0f, 4.0f), Vec2(300.0f, 10.0f), Vec4(0.98f, 0.93f, 0.85f, 1.0f));
    rect(s, canvas, "Car_Light", car + Vec2(146.0f, 10.0f), Vec2(10.0f, 16.0f), yellow);
    for (float x : {-95.0f, 95.0f}) {
        rect(s, canvas, "Car_Wheel", car + Vec2(x, -32.0f), Vec2(64.0f, 64.0f), dark);
        rect(s, canvas, "Car_Hub", car + Vec2(x, -32.0f), Vec2(26.0f, 26.0f), hub);
    }
    // Each line is 30 units further left and 24 lower than the one before. The first ends at x
    // -185, leaving 35 units to the body's rear edge at -150.
    for (int i = 0; i < 3; ++i)  // speed lines behind it
        rect(s, canvas, "Speed_Line", car + Vec2(-230.0f - 30.0f * float(i), 30.0f - 24.0f * float(i)),
             Vec2(90.0f, 8.0f), yellow);
    pr::GameObject& title = s.createObject("Title", &canvas.transform());
    title.addComponent<pr::RectTransform>().place(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), Vec2(0.0f, -110.0f),
                                                   Vec2(900.0f, 120.0f));
    auto& t = title.addComponent<pr::Text>();
    t.text = "pocketrace";
    t.fontSize = 104.0f;
    t.alignment = pr::TextAnchor::MiddleCenter;
    t.color = yellow;
    t.raycastTarget = false;
}

}  // namespace

// Loading takes four frames: one that only shows the screen, then one for each step. The label is
// written after the step has run, so it names the step the next frame will do and stays readable
// while that step holds up the frame. After the first step, done is 1 and it reads "Loading
// sounds... 33 %".
void BootLoader::onFrame() {
    static const char* const names[kSteps] = {"cars and prices", "sounds", "tracks"};
    // The first frame only shows the screen; then one step per frame, so the screen shows between them.
    if (!shown) {
        shown = true;
    } else if (done < kSteps) {
        switch (done) {
            case 0: raceDataOf(runtime()); break;
            case 1: gameSounds(runtime()); break;
            default: break;  // the track files are read with the scene list; this frame shows them done
        }
        ++done;
    }
    const float share = float(done) / float(kSteps);
    // The bar and the label are each tested, so loading goes on even if one of them is gone.
    if (pr::Image* b = bar.get()) b->fillAmount = share;
    // The test on done also guards the array: once done reaches kSteps there is no name left to
    // read.
    if (pr::Text* l = label.get())
        l->text = done < kSteps ? "Loading " + std::string(names[done]) + "... " +
                                      std::to_string(int(share * 100.0f + 0.5f)) + " %"
                                : "Ready: opening the menu";
}

void buildBootScene(pr::Scene& s) {
    pr::GameObject& cam = s.createObject("Camera");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.05f, 0.07f, 0.12f, 1.0f);
    pr::GameObject& canvas = s.createObject("Canvas_Boot");
    canvas.addComponent<pr::Canvas>();
    titleArt(s, canvas);
    // The progress read-out under the art.
    rect(s, canvas, "Progress_Back", Vec2(0.0f, -230.0f), Vec2(620.0f, 26.0f), Vec4(0.16f, 0.19f, 0.26f, 1.0f));
    // Shares the backing's centre and is 10 units smaller each way, which leaves a 5 unit border
    // all round.
    pr::Image& bar = rect(s, canvas, "Progress_Bar", Vec2(0.0f, -230.0f), Vec2(610.0f, 16.0f),
                          Vec4(1.0f, 0.78f, 0.2f, 1.0f));
    bar.fillAmount = 0.0f;
    pr::GameObject& line = s.createObject("Progress_Text", &canvas.transform());
    line.addComponent<pr::RectTransform>().place(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), Vec2(0.0f, -275.0f),
                                                  Vec2(620.0f, 36.0f));
    auto& text = line.addComponent<pr::Text>();
    text.text = "Loading...";
    text.fontSize = 24.0f;
    text.alignment = pr::TextAnchor::MiddleCenter;
    text.raycastTarget = false;
    // Made after the bar and the text because it needs references to both.
    auto& loader = s.createObject("BootLoader").addComponent<BootLoader>();
    loader.bar = &bar;
    loader.label = &text;
    s.createObject("InitPage").addComponent<InitPage>();
    addWallet(s);
    addAdsController(s);
    // Reads the championships file at this point if the runtime has not read it yet, so that work
    // falls in the scene's building and not in one of the loader's steps.
    addChampionshipManager(s);
}

void addStoreWarning(pr::Runtime& rt) {
    // With no active scene nothing is made, so a later call can still add the notice.
    if (StoreWarning::instance(rt) || !rt.activeScene()) return;
    pr::Runtime::BuildScope build(rt);
    pr::GameObject& root = rt.createObject("StoreWarning");
    // Over every game canvas and over the advert overlay (whose banner takes the same strip).
    root.addComponent<pr::Canvas>().sortingOrder = 30001;
    rt.dontDestroyOnLoad(root);
    // Across the bottom edge, where the banner advert goes: no page puts its own controls there.
    pr::GameObject& panel = rt.createObject("StoreWarning_Panel", &root.transform());
    auto& place = panel.addComponent<pr::RectTransform>();
    // The anchors span the bottom edge from left to right, so a sizeDelta of 0 across means the
    // full canvas width, and 60 is the height. The pivot on the bottom edge makes the bar grow
    // upwards from the screen's edge.
    place.anchorMin = Vec2(0.0f, 0.0f);
    place.anchorMax = Vec2(1.0f, 0.0f);
    place.pivot = Vec2(0.5f, 0.0f);
    place.anchoredPosition = Vec2(0.0f);
    place.sizeDelta = Vec2(0.0f, 60.0f);
    auto& back = panel.addComponent<pr::Image>();
    back.color = Vec4(0.55f, 0.1f, 0.08f, 1.0f);  // opaque: the banner it covers must not show through
    back.raycastTarget = false;
    pr::GameObject& line = rt.createObject("txt_StoreWarning", &panel.transform());
    line.addComponent<pr::RectTransform>().stretch();
    auto& text = line.addComponent<pr::Text>();
    text.fontSize = 21.0f;
    text.alignment = pr::TextAnchor::MiddleCenter;
    text.color = Vec4(1.0f, 0.95f, 0.85f, 1.0f);
    text.raycastTarget = false;
    // Sits on the root and not on the panel, so hiding the panel does not switch off the component
    // that has to show it again.
    auto& warning = root.addComponent<StoreWarning>();
    warning.panel = &panel;
    warning.message = &text;
    panel.setActive(false);
}

}  // namespace content
