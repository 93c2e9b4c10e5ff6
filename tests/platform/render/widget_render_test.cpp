// Every widget drawn by the window through the UI drawer: toggles with their check mark, a slider's
// fill and handle, a dropdown's caption and open list, a text field's text and caret clipped to it, a
// scroll view clipping its rows, and a picture of what a second camera sees (render to texture).

#include "app/ui_bridge.h"
#include "gl_fixture.h"
#include "platform/ui/ui.h"

using namespace pr;
using rendertest::Frame;
using rendertest::WindowTest;

namespace {

const Vec4 kPanel{0.0f, 0.0f, 0.5f, 1.0f}, kAccent{1.0f, 1.0f, 0.0f, 1.0f};

class WidgetWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!rt) return;
        uiScreenOf(*rt).setSize(kWidth, kHeight);
        renderer->addOverlay([this](UiDraw& d) { app::drawUiModel(*rt, d, items); });
        canvasObject = &rt->createObject("Canvas");
        auto& canvas = canvasObject->addComponent<Canvas>();
        canvas.scaleMode = CanvasScaleMode::ConstantPixelSize;  // one unit per pixel
        rectTransformOf(*canvasObject);
        auto& es = rt->createObject("EventSystem");
        events = &es.addComponent<EventSystem>();
        es.addComponent<StandaloneInputModule>();
        look.panel = kPanel;
        look.accent = kAccent;
        look.fontSize = 14.0f;
    }
    /// Places a widget: its bottom-left corner at (x, y) pixels from the bottom left, of this size.
    void place(Component& w, float x, float y, float width, float height) {
        rectTransformOf(w.gameObject()).place(Vec2(0.0f), Vec2(0.0f), Vec2(x, y), Vec2(width, height));
    }
    /// Share of a region (window pixels from the bottom left) within tolerance of a colour.
    float share(const Frame& f, int x0, int y0, int x1, int y1, const Vec3& c) {
        return f.share(x0, kHeight - y1, x1, kHeight - y0, c, 0.1f);
    }

    GameObject* canvasObject = nullptr;
    EventSystem* events = nullptr;
    WidgetLook look;
    std::vector<UiDrawItem> items;
};

}  // namespace

TEST_F(WidgetWindow, EachWidgetDrawsItsParts) {
    camera({0, 0, 0}, {0, 0, 1}, {0.0f, 0.0f, 0.0f, 1.0f});
    Toggle& on = makeToggle(*canvasObject, "On", "On", look);
    place(on, 10, 140, 140, 30);
    Toggle& off = makeToggle(*canvasObject, "Off", "Off", look);
    place(off, 10, 100, 140, 30);
    Slider& slider = makeSlider(*canvasObject, "Slider", 0, 10, true, look);
    place(slider, 170, 150, 140, 16);
    InputField& field = makeInputField(*canvasObject, "Field", "", 0, look);
    place(field, 170, 100, 140, 30);
    Dropdown& drop = makeDropdown(*canvasObject, "Drop", {"Alpha", "Beta"}, look);
    place(drop, 10, 40, 140, 30);
    draw();  // the controls start
    on.setIsOn(true);
    off.setIsOn(false);
    slider.setValue(5);
    field.setText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");  // far wider than the field
    Frame f = draw();

    // Toggles: the check mark (accent) shows inside the box only while on. Boxes: 40 × 40 at x 14.
    EXPECT_GT(share(f, 20, 146, 40, 164, Vec3(kAccent)), 0.8f);
    EXPECT_LT(share(f, 20, 106, 40, 124, Vec3(kAccent)), 0.05f);
    EXPECT_GT(share(f, 20, 106, 40, 124, Vec3(kPanel)), 0.8f);
    // Slider: filled (accent) on the left half, track (panel) on the right, a white handle between.
    EXPECT_GT(share(f, 175, 152, 225, 164, Vec3(kAccent)), 0.9f);
    EXPECT_GT(share(f, 255, 152, 305, 164, Vec3(kPanel)), 0.9f);
    EXPECT_GT(share(f, 236, 152, 244, 164, Vec3(1.0f)), 0.9f);
    // Text field: white letters clipped to the field; nothing of them beyond its right edge (x 310).
    if (!findDefaultFontPath().empty()) {
        EXPECT_GT(share(f, 182, 105, 300, 125, Vec3(1.0f)), 0.03f);
        EXPECT_EQ(share(f, 312, 100, 320, 130, Vec3(1.0f)), 0.0f);
    }
    // Dropdown closed: nothing above it. Open: with no room below, the list's rows above it, over the
    // toggles.
    EXPECT_LT(share(f, 20, 85, 140, 95, Vec3(0.22f, 0.24f, 0.3f)), 0.01f);
    drop.show();
    f = draw();
    EXPECT_GT(share(f, 20, 85, 140, 95, Vec3(0.22f, 0.24f, 0.3f)), 0.3f);
    drop.hide();

    // Editing shows a caret: an empty field gets an accent-free bar in the text colour at its left.
    field.setText("");
    field.activateInputField();
    f = draw();
    EXPECT_GT(share(f, 180, 105, 186, 125, Vec3(1.0f)), 0.2f);
    EXPECT_LT(share(f, 200, 105, 300, 125, Vec3(1.0f)), 0.01f);
}

TEST_F(WidgetWindow, ScrollViewClipsItsRowsToTheViewport) {
    camera({0, 0, 0}, {0, 0, 1}, {0.0f, 0.0f, 0.0f, 1.0f});
    ScrollRect& view = makeScrollView(*canvasObject, "List", look);
    place(view, 60, 40, 200, 100);  // y 40..140
    for (int i = 0; i < 10; ++i) {
        GameObject& row = addScrollRow(view, "Row", 30.0f);
        row.addComponent<Image>().color = i % 2 ? Vec4(1, 0, 0, 1) : Vec4(0, 1, 0, 1);
    }
    Frame f = draw();
    f = draw();
    // Rows reach far below the viewport, but nothing is drawn outside it.
    EXPECT_EQ(share(f, 0, 0, kWidth, 38, Vec3(1, 0, 0)) + share(f, 0, 0, kWidth, 38, Vec3(0, 1, 0)), 0.0f);
    EXPECT_GT(share(f, 70, 104, 250, 132, Vec3(0, 1, 0)), 0.9f);  // row 0 at the top, green
    view.setScrollPosition(34.0f);                                // one row and its gap further
    f = draw();
    EXPECT_GT(share(f, 70, 104, 250, 132, Vec3(1, 0, 0)), 0.9f);  // row 1, red, now at the top
}

TEST_F(WidgetWindow, RawImageShowsWhatItsCameraSees) {
    camera({0, 0, 0}, {0, 0, 1}, {0.0f, 0.0f, 0.0f, 1.0f});  // the screen: black
    // A second camera draws a red box on a blue sky into a picture, shown in the top-right corner.
    auto tex = Texture::target(128, 64);
    Camera& display = camera({0, 50, -3}, {0, 50, 0}, {0.0f, 0.0f, 1.0f, 1.0f});
    display.targetTexture = tex;
    box({0, 50, 0}, {1, 0, 0, 1}, {1, 0.6f, 0.1f});
    box({0, 50.6f, 0}, {0, 1, 0, 1}, {0.4f, 0.4f, 0.1f});  // a green block on top: shows which way is up
    RawImage& picture = makeRawImage(*canvasObject, "Car", tex);
    place(picture, 160, 90, 160, 90);
    Frame f = draw();
    EXPECT_GT(share(f, 160, 90, 320, 180, Vec3(0, 0, 1)), 0.3f);  // its sky
    EXPECT_GT(share(f, 234, 130, 246, 140, Vec3(1, 0, 0)), 0.8f);  // the box in the middle
    EXPECT_GT(share(f, 0, 0, 150, 80, Vec3(0, 0, 0)), 0.99f);     // the rest of the screen untouched
    // Upright: the green block lies above the red box, not below it.
    EXPECT_GT(share(f, 160, 135, 320, 180, Vec3(0, 1, 0)), share(f, 160, 90, 320, 125, Vec3(0, 1, 0)) + 0.01f);
}
