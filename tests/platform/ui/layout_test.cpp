// Canvas scaling, rect-transform layout, canvas groups, colour tags and the draw list.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace pr;
using uitest::UiWorld;

namespace {

// Compares with a tolerance because the values pass through divisions by the pixels per unit. The
// label names the failing case in loops.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

}  // namespace

TEST(CanvasScale, BlendsWidthAndHeightRatios) {
    struct Case {
        int w, h;
        CanvasScaleMode mode;
        float match;
        float pixelsPerUnit;
    } cases[] = {
        {1280, 720, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.0f},
        {2560, 1440, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 2.0f},
        {2560, 720, CanvasScaleMode::ScaleWithScreenSize, 0.0f, 2.0f},             // width only
        {2560, 720, CanvasScaleMode::ScaleWithScreenSize, 1.0f, 1.0f},             // height only
        {2560, 720, CanvasScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(2.0f)},  // geometric mean
        {2560, 360, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1.0f},  // twice as wide, half as high
        {2560, 1440, CanvasScaleMode::ConstantPixelSize, 0.5f, 1.5f},   // scaleFactor
    };
    // Each row gets its own world, so no canvas setting carries over.
    for (const Case& c : cases) {
        UiWorld w;
        uiScreenOf(w.rt).setSize(c.w, c.h);
        auto& canvas = *w.canvas().getComponent<Canvas>();
        canvas.scaleMode = c.mode;
        canvas.matchWidthOrHeight = c.match;
        // Set in every row, though only the ConstantPixelSize row may show it; in the others a
        // result of 1.5 would mean the modes were mixed up.
        canvas.scaleFactor = 1.5f;
        // Worked for 2560 × 360 at match 0.5: the ratios are 2 and 0.5, and √(2 × 0.5) = 1. An
        // arithmetic mean would give 1.25.
        EXPECT_NEAR(canvas.pixelsPerUnit(), c.pixelsPerUnit, 1e-5f)
            << c.w << "x" << c.h << " match " << c.match;
        // Canvas size times pixels per unit has to give the screen back on both axes, even when
        // the two ratios differ.
        EXPECT_NEAR(canvas.size().x * c.pixelsPerUnit, float(c.w), 1e-2f);
        EXPECT_NEAR(canvas.size().y * c.pixelsPerUnit, float(c.h), 1e-2f);
    }
}

// The same layout on the reference screen and on a wider, larger one: corner-anchored elements keep
// their distance from their corner, stretched ones follow the canvas, pivots pick the point placed.
TEST(RectLayout, AnchorsAndPivotUnderTwoScreenSizes) {
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2560, 1080)}) {
        UiWorld w;
        uiScreenOf(w.rt).setSize(int(screen.x), int(screen.y));
        GameObject& c = w.canvas();
        // Read from the canvas instead of being worked out again, so this test checks placement
        // only; the scale has its own test above.
        const float ppu = c.getComponent<Canvas>()->pixelsPerUnit();
        const Vec2 size = screen / ppu;
        // The expected rectangles are written in terms of the canvas size in units, so one table
        // holds for both screens.
        const float W = size.x, H = size.y;

        GameObject& bl = w.element(c, "bl", {0, 0}, {0, 0}, {10, 20}, {100, 50});
        // The arguments after the name are anchor, pivot, position and size. With pivot (1, 1) the
        // top-right corner sits 10 units in from the canvas corner, so x = W - 10 - 200 and y = H
        // - 10 - 40.
        GameObject& tr = w.element(c, "tr", {1, 1}, {1, 1}, {-10, -10}, {200, 40});
        GameObject& mid = w.element(c, "mid", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
        // Differs from mid only in its pivot: the top-left corner is now at the canvas centre, so
        // the element extends right and down, to H / 2 - 100.
        GameObject& midPivot = w.element(c, "midPivot", {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 100});
        GameObject& full = w.rt.createObject("full", &c.transform());
        // The insets are left 5 and bottom 6, then right 7 and top 8, which takes 12 off the width
        // and 14 off the height.
        rectTransformOf(full).stretch({5, 6}, {7, 8});
        // Bottom half of the top-right element, 4 units shorter.
        GameObject& half = w.rt.createObject("half", &tr.transform());
        auto& hr = rectTransformOf(half);
        hr.anchorMin = {0, 0};
        hr.anchorMax = {1, 0.5f};
        // With anchors apart, sizeDelta adds to the span between them: the width is 200 + 0 and
        // the height 0.5 × 40 - 4 = 16.
        hr.sizeDelta = {0, -4};
        // A pivot on the bottom edge keeps that edge on the parent's bottom, H - 50, so the 4
        // units come off the top.
        hr.pivot = {0.5f, 0};

        const struct {
            GameObject* o;
            Rect want;
        } cases[] = {
            {&bl, {10, 20, 100, 50}},
            {&tr, {W - 210, H - 50, 200, 40}},
            {&mid, {W / 2 - 50, H / 2 - 50, 100, 100}},
            {&midPivot, {W / 2, H / 2 - 100, 100, 100}},
            {&full, {5, 6, W - 12, H - 14}},
            {&half, {W - 210, H - 50, 200, 16}},
        };
        for (const auto& k : cases) {
            const std::string what = k.o->name() + " at " + std::to_string(int(screen.x));
            const RectTransform& r = *k.o->getComponent<RectTransform>();
            expectRect(r.canvasRect(), k.want, what);
            // Position and size scale alike, since canvas and screen share their bottom-left
            // origin.
            const Rect px{k.want.x * ppu, k.want.y * ppu, k.want.width * ppu, k.want.height * ppu};
            expectRect(r.screenRect(), px, what + " (pixels)");
        }
        // Flipping measures y from the top to the upper edge: that edge is 20 + 50 = 70 above the
        // bottom, hence H - 70.
        expectRect(flipY(bl.getComponent<RectTransform>()->canvasRect(), H), {10, H - 70, 100, 50},
                   "flipped");
    }
}

TEST(RectLayout, TransformOffsetAndScaleApplyAboutThePivot) {
    UiWorld w;
    GameObject& c = w.canvas();
    // Before the transform the panel covers (540, 310) to (740, 410) on the 1280 × 720 canvas.
    GameObject& panel = w.element(c, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    GameObject& child = w.element(panel, "child", {0, 0}, {0, 0}, {10, 10}, {20, 20});
    GameObject& group = w.rt.createObject("group", &panel.transform());  // no RectTransform: fills the panel
    panel.transform().setLocalScale({2, 2, 1});
    // The local position adds to the anchored one and is not doubled by the panel's own scale, so
    // the centre moves by 30, not 60.
    panel.transform().setLocalPosition({30, 0, 0});
    group.transform().setLocalPosition({0, 5, 0});

    // The panel doubles about its centre (640 + 30, 360), and everything inside doubles with it.
    expectRect(panel.getComponent<RectTransform>()->canvasRect(), {470, 260, 400, 200}, "panel");
    // The child's offset and size double from the panel's corner: 470 + 10 × 2 = 490, 260 + 10 × 2
    // = 280, and 20 becomes 40.
    expectRect(child.getComponent<RectTransform>()->canvasRect(), {490, 280, 40, 40}, "child");
    // The group has no RectTransform to ask, so its frame comes from frameOf.
    expectRect(frameOf(group).canvasRect(), {470, 270, 400, 200}, "plain object (offset 5 × 2)");
}

TEST(CanvasGroups, AlphaMultipliesAndFlagsCombineDownTheHierarchy) {
    UiWorld w;
    GameObject& c = w.canvas();
    auto& top = c.addComponent<CanvasGroup>();
    GameObject& page = w.element(c, "page", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    auto& pageGroup = page.addComponent<CanvasGroup>();
    Button& btn = w.button(page, "btn", {200, 200});
    // The third group sits on the button itself, below those of the canvas and the page, so the
    // chain has three levels.
    auto& own = btn.gameObject().addComponent<CanvasGroup>();

    struct Case {
        const char* what;
        float top, page, own;
        bool topInteractable, pageInteractable, pageBlocks, ownIgnoresParents, pageEnabled;
        float alpha;
        bool interactable, blocks;
    } cases[] = {
        {"all open", 1, 1, 1, true, true, true, false, true, 1, true, true},
        {"alphas multiply", 0.5f, 0.5f, 0.8f, true, true, true, false, true, 0.2f, true, true},
        {"top not interactable", 1, 1, 1, false, true, true, false, true, 1, false, true},
        {"page does not block", 1, 1, 1, true, true, false, false, true, 1, true, false},
        {"page closed, own ignores parents", 0.5f, 0, 1, false, false, false, true, true, 1, true, true},
        {"disabled page group has no effect", 1, 0, 1, true, false, false, false, false, 1, true, true},
    };
    // The hierarchy is shared by all rows, so each pass writes every setting the table varies; a
    // skipped one would leak from the row before.
    for (const Case& k : cases) {
        top.alpha = k.top;
        top.interactable = k.topInteractable;
        pageGroup.alpha = k.page;
        pageGroup.interactable = k.pageInteractable;
        pageGroup.blocksRaycasts = k.pageBlocks;
        pageGroup.setEnabled(k.pageEnabled);
        own.alpha = k.own;
        own.ignoreParentGroups = k.ownIgnoresParents;

        // In the second row alpha is 0.5 × 0.5 × 0.8 = 0.2. Where the button's group ignores its
        // parents, the walk ends there: the page's alpha of 0 and the closed flags above no longer
        // count.
        const GroupState s = groupStateOf(btn.gameObject());
        EXPECT_NEAR(s.alpha, k.alpha, 1e-6f) << k.what;
        EXPECT_EQ(s.interactable, k.interactable) << k.what;
        EXPECT_EQ(s.blocksRaycasts, k.blocks) << k.what;
        EXPECT_EQ(btn.isInteractable(), k.interactable) << k.what;
        // The draw list carries the same combination.
        bool found = false;
        // Searches by name because the position in the list is not the point here. The found flag
        // catches a button left out altogether, for which the checks inside would never run.
        for (const UiDrawItem& item : collectUiDrawItems(w.rt))
            if (item.graphic->gameObject().name() == "btn") {
                found = true;
                // A button that is not interactable takes its disabled tint, which halves the
                // alpha on top of the group's: 1 × 0.5 = 0.5 in the third row.
                EXPECT_NEAR(item.color.a, k.alpha * (k.interactable ? 1.0f : 0.5f), 1e-6f) << k.what;
                EXPECT_EQ(item.blocksPointer, k.blocks) << k.what;
                EXPECT_EQ(item.state, k.interactable ? SelectionState::Normal : SelectionState::Disabled);
            }
        EXPECT_TRUE(found) << k.what;
    }
    // The button's own switch and its clicks follow the combined state.
    int clicks = 0;
    btn.onClick.push_back([&] { ++clicks; });
    // The last row left the page group disabled and the button's group heeding its parents, so
    // this one switch decides whether a click counts.
    top.interactable = false;
    btn.click();
    EXPECT_EQ(clicks, 0);
    btn.invokeOnClick();  // the event itself, as a script invokes it
    EXPECT_EQ(clicks, 1);
    top.interactable = true;
    // Only this click and the direct invocation have counted, hence 2; the first click was
    // dropped, not held back until now.
    btn.click();
    EXPECT_EQ(clicks, 2);
}

// Both functions run on the same inputs and have to agree: the texts of the spans joined together
// equal the stripped string. A malformed tag stays as text in both, and an empty coloured stretch
// gives no span.
TEST(ColorTags, SplitAndStrip) {
    const Vec4 base{1, 1, 1, 1};
    const Vec4 red{1, 0, 0, 1}, halfGreen{0, 1, 0, 128 / 255.0f}, blue{0, 0, 1, 1};
    struct Span {
        std::string text;
        Vec4 color;
    };
    struct Case {
        std::string in;
        std::string plain;
        std::vector<Span> spans;
    } cases[] = {
        {"plain", "plain", {{"plain", base}}},
        {"<color=#FF0000FF>1st</color> lap", "1st lap", {{"1st", red}, {" lap", base}}},
        {"a<color=#00ff0080>b<color=#0000FF>c</color>d</color>e",
         "abcde",
         {{"a", base}, {"b", halfGreen}, {"c", blue}, {"d", halfGreen}, {"e", base}}},
        {"<color=#FF00>bad</color>", "<color=#FF00>bad</color>", {{"<color=#FF00>bad</color>", base}}},
        {"<color=#GG0000FF>x", "<color=#GG0000FF>x", {{"<color=#GG0000FF>x", base}}},
        {"<color=#FF0000FF", "<color=#FF0000FF", {{"<color=#FF0000FF", base}}},
        {"x</color>y", "x</color>y", {{"x</color>y", base}}},
        {"<color=#FF0000FF></color>", "", {}},
        {"<color=#FF0000FF>open", "open", {{"open", red}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripColorTags(c.in), c.plain) << c.in;
        const auto spans = splitColorSpans(c.in, base);
        // Ends the test on a count mismatch before the loop can index past the shorter list.
        ASSERT_EQ(spans.size(), c.spans.size()) << c.in;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].text, c.spans[i].text) << c.in;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(spans[i].color[k], c.spans[i].color[k], 1e-6f) << c.in;
        }
    }
    // Without the leading # the colour is refused, while six digits after it are enough and give
    // alpha 1.
    EXPECT_FALSE(readHexColor("FF0000").has_value());
    EXPECT_EQ(*readHexColor("#00FF00"), Vec4(0, 1, 0, 1));
    Text t;
    t.text = "<color=#FFFFFFFF>P1</color> 2/3";
    EXPECT_EQ(t.plainText(), "P1 2/3");
}

TEST(DrawList, BackToFrontWithStatesAndHiddenObjectsLeftOut) {
    UiWorld w;
    EventSystem& es = w.eventSystem();
    GameObject& front = w.canvas("Front", 5);
    GameObject& back = w.canvas("Back", 0);
    GameObject& bg = w.element(back, "bg", {0, 0}, {0, 0}, {0, 0}, {10, 10});
    bg.addComponent<Image>().color = {0.5f, 0.5f, 0.5f, 1};
    Button& a = w.button(back, "a", {100, 100});
    // A child is drawn after its parent, which puts the label on top of the button's image.
    GameObject& label = w.rt.createObject("label", &a.transform());
    label.addComponent<Text>().text = "A";
    // Deactivating the object takes the button out of the list entirely.
    w.button(back, "hidden", {300, 100}).gameObject().setActive(false);
    Button& b = w.button(front, "b", {100, 100});
    // Only the image is disabled and the object stays active, so b has no entry of its own while
    // its child bl keeps one.
    b.getComponent<Image>()->setEnabled(false);
    GameObject& bl = w.rt.createObject("bl", &b.transform());
    bl.addComponent<Text>();
    w.frame();
    es.setSelectedGameObject(&a.gameObject());

    std::vector<std::string> names;
    for (const UiDrawItem& item : collectUiDrawItems(w.rt))
        names.push_back(item.graphic->gameObject().name());
    // The front canvas was created first but sorts above the back one.
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "a", "label", "bl"}));

    // Follows the order checked above: index 1 is button a and index 2 its label.
    const auto items = collectUiDrawItems(w.rt);
    EXPECT_EQ(items[1].state, SelectionState::Selected);
    const Vec4 tinted = a.colors.selected;
    EXPECT_EQ(items[1].color, tinted);
    EXPECT_EQ(items[2].state, SelectionState::Normal);  // the label is not the button's target graphic
    // The label has no RectTransform and takes its button's area: 100 × 50 centred on (100, 100)
    // starts at (50, 75).
    expectRect(items[2].screenRect, {50, 75, 100, 50}, "label fills its button");
}
