// UI drawing primitives without a window: colour tags, scaling from the reference resolution, the quads
// of rectangles, filled images and laid-out text.

#include <gtest/gtest.h>

#include "platform/render/font.h"
#include "platform/render/render.h"

using namespace pr;

// Checks what the UI drawer records on the CPU, so none of these tests opens a window. Tag parsing
// and scaling are tested on their own first, since later expectations build on both. The drawing
// tests then follow one path: set the screen size, record shapes or text in reference units, and
// read the resulting quads back in screen pixels. A quad is six vertices, so quad n starts at
// vertex 6n. Recorded quads add up until clear(), which is why cases sharing one drawer clear it
// first. Tests that need a font are skipped where none is found.
TEST(ColorTags, SplitIntoColouredRuns) {
    const Vec4 base{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // Alpha is the byte over 255, so 0x80 gives about 0.502 rather than 0.5. The colours are
    // compared exactly, so this has to be computed the same way here.
    const Vec4 halfBlue{0, 0, 1, float(0x80) / 255.0f};
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Vec4>> runs;
    } cases[] = {
        {"plain", {{"plain", base}}},
        {"Lap <color=#FF0000FF>1</color>/3", {{"Lap ", base}, {"1", red}, {"/3", base}}},
        {"<color=#ff0000>a<color=#00FF00FF>b</color>c</color>d",
         {{"a", red}, {"b", green}, {"c", red}, {"d", base}}},
        {"<color=#0000FF80>x", {{"x", halfBlue}}},                   // never closed: to the end
        {"<color=red>x</color>", {{"<color=red>x</color>", base}}},  // not a hex colour: literal
        {"a</color>b", {{"a</color>b", base}}},                      // stray close: literal
        {"<color=#12345>x", {{"<color=#12345>x", base}}},            // wrong length: literal
        {"", {}},
    };
    for (const Case& c : cases) {
        // A closing tag returns to the colour that was active before its opening tag, not to the
        // base: in the nested case "c" is red again after the green "b". Empty text gives no runs
        // at all, rather than one empty run.
        std::vector<TextRun> runs = parseColorTags(c.text, base);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(std::string(runs[i].text), c.runs[i].first) << c.text;
            EXPECT_EQ(runs[i].color, c.runs[i].second) << c.text;
        }
    }
    // The odd starting value shows that a failed parse leaves the output untouched.
    Vec4 out{9, 9, 9, 9};
    EXPECT_FALSE(parseHexColor("#GG0000", out));
    EXPECT_EQ(out, Vec4(9, 9, 9, 9));
    EXPECT_TRUE(parseHexColor("#00ff0040", out));
    EXPECT_EQ(out, Vec4(0, 1, 0, float(0x40) / 255.0f));
}

// Match 0 follows the width ratio and match 1 the height ratio. Between them the blend is
// geometric: 1280 x 1440 has ratios 1 and 2, and halfway gives the square root of 2, not 1.5.
TEST(UiDraw, ScalesFromTheReferenceResolution) {
    UiDraw ui;
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {
        {1280, 720, 0.5f, 1.0f},  {2560, 1440, 0.5f, 2.0f}, {640, 360, 0.5f, 0.5f},
        {1280, 1440, 0.0f, 1.0f}, {1280, 1440, 1.0f, 2.0f}, {1280, 1440, 0.5f, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        ui.setScreenSize(c.w, c.h);
        ui.setReferenceResolution(1280, 720, c.match);
        EXPECT_NEAR(ui.scale(), c.scale, 1e-5f) << c.w << "x" << c.h << " match " << c.match;
        // The canvas is the screen measured in UI units. At scale 1.414 a 1280 pixel screen is
        // about 905 units wide.
        EXPECT_NEAR(ui.canvasSize().x * ui.scale(), float(c.w), 1e-3f);
    }
}

TEST(UiDraw, RectanglesImagesAndAlpha) {
    UiDraw ui;
    ui.setScreenSize(2560, 1440);  // scale 2
    // In units the rectangle spans x 10 to 40 and y 20 to 60; doubled, that is 20 to 80 and 40 to
    // 120 pixels.
    ui.fillRect({10, 20, 30, 40}, {1, 0, 0, 0.5f});
    ASSERT_EQ(ui.quadCount(), 1);
    const auto& v = ui.vertices();
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const UiVertex& p : v) {
        x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y), y1 = std::max(y1, p.position.y);
    }
    EXPECT_EQ(x0, 20.0f);
    EXPECT_EQ(x1, 80.0f);
    EXPECT_EQ(y0, 40.0f);
    EXPECT_EQ(y1, 120.0f);
    EXPECT_EQ(v[0].color.a, 0.5f);
    // Canvas-group alpha multiplies; a fully transparent shape records nothing.
    ui.pushAlpha(0.5f);
    // Nested groups multiply: 0.5 x 0.5 x the colour's own 1 gives the 0.25 expected below.
    ui.pushAlpha(0.5f);
    ui.fillRect({0, 0, 1, 1}, {1, 1, 1, 1});
    ui.popAlpha();
    ui.fillRect({0, 0, 1, 1}, {1, 1, 1, 0.0f});
    ui.popAlpha();
    ASSERT_EQ(ui.quadCount(), 2);
    // Vertex 6 opens the second quad, the one drawn inside both groups.
    EXPECT_EQ(ui.vertices()[6].color.a, 0.25f);
    // Filled images are cut from their fill side, and the picture with them.
    auto pic = Texture::solid(4, 4, Vec4(1));
    struct Case {
        FillOrigin origin;
        float fill, x0, x1, u0, u1;
    } cases[] = {{FillOrigin::Left, 0.25f, 0, 50, 0, 0.25f}, {FillOrigin::Right, 0.25f, 150, 200, 0.75f, 1}};
    for (const Case& c : cases) {
        // clear() drops the quads but keeps the screen size, so the scale is still 2. The 100 unit
        // image is 200 pixels wide, and a quarter filled from the right covers 150 to 200 with u
        // from 0.75 to 1.
        ui.clear();
        ui.image({0, 0, 100, 10}, pic, Vec4(1), c.fill, c.origin);
        ASSERT_EQ(ui.quadCount(), 1);
        float lx = 1e9f, hx = -1e9f, lu = 1e9f, hu = -1e9f;
        for (const UiVertex& p : ui.vertices()) {
            lx = std::min(lx, p.position.x), hx = std::max(hx, p.position.x);
            lu = std::min(lu, p.uv.x), hu = std::max(hu, p.uv.x);
        }
        EXPECT_FLOAT_EQ(lx, c.x0);
        EXPECT_FLOAT_EQ(hx, c.x1);
        EXPECT_FLOAT_EQ(lu, c.u0);
        EXPECT_FLOAT_EQ(hu, c.u1);
        ASSERT_EQ(ui.batches().size(), 1u);
        EXPECT_EQ(ui.batches()[0].texture, pic);
    }
    ui.clear();
    // An empty fill records no quad, not one of zero width.
    ui.image({0, 0, 100, 10}, pic, Vec4(1), 0.0f);
    EXPECT_EQ(ui.quadCount(), 0);
}

class UiText : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (findDefaultFontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
        // At the reference size the scale is 1, so units and pixels can be compared directly.
        ui.setScreenSize(1280, 720);
    }
    struct Box {
        // The box starts inside out, so the first vertex sets all four sides.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    Box bounds(size_t firstQuad = 0, size_t quads = size_t(-1)) const {
        Box b;
        const auto& v = ui.vertices();
        for (size_t i = firstQuad * 6; i < v.size() && i < (firstQuad + quads) * 6; ++i) {
            b.x0 = std::min(b.x0, v[i].position.x), b.x1 = std::max(b.x1, v[i].position.x);
            b.y0 = std::min(b.y0, v[i].position.y), b.y1 = std::max(b.y1, v[i].position.y);
        }
        return b;
    }
    UiDraw ui;
};

TEST_F(UiText, GlyphsLandInsideTheirRegion) {
    Vec2 size = ui.measureText("Lap 1/3", 32);
    EXPECT_GT(size.x, 60.0f);
    EXPECT_GT(size.y, 30.0f);
    EXPECT_LT(size.y, 45.0f);
    ui.text({100, 50, 400, 60}, "Lap 1/3", {32});
    EXPECT_EQ(ui.quadCount(), 6);  // the space has no glyph to draw
    Box b = bounds();
    EXPECT_GE(b.x0, 100.0f);
    EXPECT_LE(b.x1, 100.0f + size.x + 1.0f);
    EXPECT_GE(b.y0, 50.0f);
    EXPECT_LE(b.y1, 50.0f + size.y + 1.0f);
    // Centred and right-aligned text moves over by the free space.
    struct Case {
        TextAlign align;
        float left;
    } cases[] = {{TextAlign::Center, 100.0f + (400.0f - size.x) / 2}, {TextAlign::Right, 500.0f - size.x}};
    for (const Case& c : cases) {
        ui.clear();
        TextStyle st{32};
        st.align = c.align;
        ui.text({100, 50, 400, 60}, "Lap 1/3", st);
        // Comparing with the left-aligned box cancels the gap before the first letter's ink. For a
        // text 100 wide, centring moves it by 150 and right alignment by 300.
        EXPECT_NEAR(bounds().x0 - b.x0, c.left - 100.0f, 2.0f);
    }
    // Middle and bottom alignment, and a second line below the first.
    ui.clear();
    TextStyle st{32};
    st.valign = TextVAlign::Bottom;
    ui.text({100, 50, 400, 200}, "A\nB", st);
    Box two = bounds();
    EXPECT_LE(two.y1, 250.0f + 1.0f);
    // One line of this size measured less than 45 high, so more than 50 needs both lines. The line
    // break itself adds no quad.
    EXPECT_GT(two.y1 - two.y0, 50.0f);
    EXPECT_EQ(ui.quadCount(), 2);
}

TEST_F(UiText, ColourTagsColourTheGlyphsAndScaleMakesThemBigger) {
    ui.text({0, 0, 400, 60}, "a<color=#FF0000FF>b</color>c", {24, {0, 0, 1, 1}});
    ASSERT_EQ(ui.quadCount(), 3);
    const auto& v = ui.vertices();
    // Vertices 0, 6 and 12 open the quads of a, b and c; the tags themselves draw nothing.
    EXPECT_EQ(v[0].color, Vec4(0, 0, 1, 1));
    EXPECT_EQ(v[6].color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(v[12].color, Vec4(0, 0, 1, 1));
    float small = bounds().x1 - bounds().x0;
    ui.clear();
    ui.setScreenSize(2560, 1440);
    // Same letters and same font size as before, so only the doubled screen can account for the
    // doubled width.
    ui.text({0, 0, 400, 60}, "abc", {24});
    EXPECT_NEAR((bounds().x1 - bounds().x0) / small, 2.0f, 0.15f);
    // Characters the font lacks draw as '?', and broken UTF-8 does not break the layout.
    ui.clear();
    // The euro's three bytes form one character, the stray byte is another, and the cut sequence
    // counts once for each of its two bytes: 1 + 1 + 2 = 4.
    ui.text({0, 0, 400, 60}, "\xE2\x82\xAC\xFF\xF0\x9F", {24});  // euro, a stray byte, a cut sequence
    EXPECT_EQ(ui.quadCount(), 4);                                // each bad byte is one replacement character
}

TEST(Font, AtlasesAreAsSmallAsTheirGlyphsAllowAndEveryGlyphLiesInside) {
    Font font;
    const std::string path = findDefaultFontPath();
    if (path.empty() || !font.load(path)) GTEST_SKIP() << "no UI font on this machine";
    for (int size : {12, 24, 104}) {
        const Font::Atlas* a = font.atlas(size);
        ASSERT_NE(a, nullptr) << size;
        const Texture& t = *a->texture;
        // Powers of two, no more than twice as wide as high, and no taller than wide.
        EXPECT_EQ(t.width & (t.width - 1), 0) << size;
        // Clearing the lowest set bit leaves zero only for a power of two: 128 & 127 is 0, but 96
        // & 95 is 64.
        EXPECT_EQ(t.height & (t.height - 1), 0) << size;
        EXPECT_TRUE(t.width == t.height || t.width == 2 * t.height) << size << ": " << t.width << "x" << t.height;
        // The atlas holds one value per pixel, not four.
        EXPECT_EQ(t.pixels.size(), size_t(t.width) * size_t(t.height)) << size;
        // Without this, an atlas with no glyphs would pass the loop below unchecked.
        ASSERT_TRUE(a->glyphs.count('W')) << size;
        for (const auto& [code, g] : a->glyphs) {
            ASSERT_GE(g.u0, 0.0f);
            ASSERT_LE(g.u1, 1.0f);
            ASSERT_GE(g.v0, 0.0f);
            ASSERT_LE(g.v1, 1.0f) << size << " glyph " << code;
        }
    }
    // The title's size fits a picture half the area of the square it would take.
    EXPECT_EQ(font.atlas(104)->texture->width, 2 * font.atlas(104)->texture->height);
}
