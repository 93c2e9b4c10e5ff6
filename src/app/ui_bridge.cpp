/*
 * Turns the runtime's list of visible UI graphics into either pixels or a JSON report. drawUiModel
 * and uiBoxesJson both collect the same items, set the drawing units to window pixels and flip
 * each rectangle to a top-left origin. They also share styleOf, so the reported letter positions
 * follow the size and alignment used for drawing. Pictures go through a texture cache kept on the
 * picture itself, which spares a new texture on every frame.
 */
#include "app/ui_bridge.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/ui/elements.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprites.h"

namespace app {
namespace {

pr::TextStyle styleOf(const pr::Text& t, const pr::UiDrawItem& item) {
    pr::TextStyle s;
    // Font size in window pixels: a size of 20 on a canvas with 1.5 pixels per unit, scaled by 2,
    // gives 60.
    s.size = t.fontSize * item.canvas->pixelsPerUnit() * item.scale.y;
    s.color = item.color;
    using A = pr::TextAnchor;
    // The anchor is split into a column here and a row in the next switch. MiddleRight, for
    // example, reaches the default here for Right and is matched there as Middle.
    switch (t.alignment) {
        case A::UpperLeft: case A::MiddleLeft: case A::LowerLeft: s.align = pr::TextAlign::Left; break;
        case A::UpperCenter: case A::MiddleCenter: case A::LowerCenter: s.align = pr::TextAlign::Center; break;
        default: s.align = pr::TextAlign::Right; break;
    }
    switch (t.alignment) {
        case A::UpperLeft: case A::UpperCenter: case A::UpperRight: s.valign = pr::TextVAlign::Top; break;
        case A::MiddleLeft: case A::MiddleCenter: case A::MiddleRight: s.valign = pr::TextVAlign::Middle; break;
        default: s.valign = pr::TextVAlign::Bottom; break;
    }
    return s;
}

/// A text field's caret: a bar after the text before it, as high as a line.
void drawCaret(pr::UiDraw& draw, const pr::UiRect& box, const pr::Text& text, const pr::TextStyle& style) {
    const std::string_view all = text.text;
    // The index counts bytes and may lie past the end after the text gets shorter, so it is
    // clamped before substr.
    const size_t at = std::min(size_t(text.caretIndex), all.size());
    // An empty field still needs a line height, so sample letters are measured; their width is
    // discarded below.
    const pr::Vec2 whole = draw.measureText(all.empty() ? std::string_view("Ag") : all, style.size);
    const float before = at == 0 ? 0.0f : draw.measureText(all.substr(0, at), style.size).x;
    const float width = all.empty() ? 0.0f : whole.x;
    // The caret follows the shift that alignment gives the whole text. With a box at x 100 and 200
    // wide, text 80 wide and 30 of it before the caret, centring gives 130 + 60 = 190.
    float x = box.x + before;
    if (style.align == pr::TextAlign::Center) x += (box.width - width) * 0.5f;
    if (style.align == pr::TextAlign::Right) x += box.width - width;
    const float lineH = std::max(whole.y, style.size);
    float y = box.y;
    if (style.valign == pr::TextVAlign::Middle) y += (box.height - lineH) * 0.5f;
    if (style.valign == pr::TextVAlign::Bottom) y += box.height - lineH;
    // The bar is 8% of the font size wide but at least 2 pixels, so sizes up to 25 get 2 and size
    // 50 gets 4.
    draw.fillRect({x, y, std::max(2.0f, style.size * 0.08f), lineH}, style.color);
}

/// The texture of a named picture, made once per picture version; null for no picture.
std::shared_ptr<pr::Texture> spriteTexture(pr::Runtime& rt, const std::string& name) {
    if (name.empty()) return nullptr;
    const pr::SpritePicture* pic = pr::spritesOf(rt).find(name);
    if (!pic) return nullptr;
    // Rebuilt only when the picture's version has moved on, so code that changes the pixels must
    // also change the version or the old texture stays in use.
    if (!pic->drawerCache || pic->drawerVersion != pic->version) {
        auto tex = std::make_shared<pr::Texture>();
        tex->width = pic->width;
        tex->height = pic->height;
        tex->channels = 4;
        tex->pixels = pic->rgba;
        tex->repeat = false;
        tex->markChanged();
        pic->drawerCache = tex;
        pic->drawerVersion = pic->version;
    }
    return std::static_pointer_cast<pr::Texture>(pic->drawerCache);
}

void appendString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // JSON forbids raw control characters in strings, so the remaining ones are dropped. The
        // cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and vanish
        // too.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    out += '"';
}

void appendBox(std::string& out, float x, float y, float w, float h) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.1f, %.1f, %.1f, %.1f]", x, y, w, h);
    out += buf;
}

}  // namespace

std::string uiBoxesJson(pr::Runtime& rt, pr::UiDraw& draw) {
    std::vector<pr::UiDrawItem> items;
    pr::collectUiDrawItems(rt, items);
    const int w = draw.screenWidth(), h = draw.screenHeight();
    draw.setReferenceResolution(float(w), float(h), 0.5f);
    std::string texts, panels;
    for (const pr::UiDrawItem& item : items) {
        // Alpha is a float, so nearly invisible items, up to 0.01, are left out as well.
        if (item.color.a <= 0.01f) continue;
        const pr::Rect r = pr::flipY(item.screenRect, float(h));
        std::string entry = "{\"name\": ";
        appendString(entry, item.graphic->gameObject().name());
        entry += ", \"order\": " + std::to_string(item.canvas ? item.canvas->sortingOrder : 0);
        if (auto* text = dynamic_cast<pr::Text*>(item.graphic)) {
            const std::string plain = text->plainText();
            if (plain.empty()) continue;
            const pr::TextStyle style = styleOf(*text, item);
            // Measures the raw text, as drawUiModel draws it, while the report carries the plain
            // text.
            const pr::Vec2 ink = draw.measureText(text->text, style.size);
            // Ink starts at the box corner and moves by the spare room: 100 wide ink centred in a
            // 300 wide box starts 100 further right. Ink larger than its box gets a negative shift
            // and begins outside it.
            float x = r.x, y = r.y;
            if (style.align == pr::TextAlign::Center) x += (r.width - ink.x) * 0.5f;
            if (style.align == pr::TextAlign::Right) x += r.width - ink.x;
            if (style.valign == pr::TextVAlign::Middle) y += (r.height - ink.y) * 0.5f;
            if (style.valign == pr::TextVAlign::Bottom) y += r.height - ink.y;
            entry += ", \"text\": ";
            appendString(entry, plain);
            entry += ", \"box\": ";
            appendBox(entry, r.x, r.y, r.width, r.height);
            entry += ", \"ink\": ";
            appendBox(entry, x, y, ink.x, ink.y);
            entry += "}";
            texts += (texts.empty() ? "" : ",\n  ") + entry;
        } else {
            entry += ", \"box\": ";
            appendBox(entry, r.x, r.y, r.width, r.height);
            char alpha[32];
            std::snprintf(alpha, sizeof alpha, ", \"alpha\": %.2f", item.color.a);
            entry += alpha;
            // The control is looked up on the graphic's own object. A disabled control gets no
            // "control" key at all, rather than a false one.
            const auto* control = item.graphic->gameObject().getComponent<pr::Selectable>();
            entry += control && control->isActiveAndEnabled() ? ", \"control\": true}" : "}";
            panels += (panels.empty() ? "" : ",\n  ") + entry;
        }
    }
    // With no entries an array holds only white space, which is still valid JSON.
    return "{\"width\": " + std::to_string(w) + ", \"height\": " + std::to_string(h) + ",\n \"texts\": [\n  " +
           texts + "],\n \"panels\": [\n  " + panels + "]}\n";
}

void drawUiModel(pr::Runtime& rt, pr::UiDraw& draw, std::vector<pr::UiDrawItem>& scratch) {
    pr::collectUiDrawItems(rt, scratch);
    if (scratch.empty()) return;
    const int w = draw.screenWidth(), h = draw.screenHeight();
    draw.setReferenceResolution(float(w), float(h), 0.5f);  // one unit per pixel
    for (const pr::UiDrawItem& item : scratch) {
        const pr::Rect r = pr::flipY(item.screenRect, float(h));
        const pr::UiRect box{r.x, r.y, r.width, r.height};
        // Set or cleared for each item, so one item's clip never carries over to the next.
        if (item.clipped) {
            const pr::Rect c = pr::flipY(item.clip, float(h));
            draw.setClip({c.x, c.y, c.width, c.height});
        } else {
            draw.clearClip();
        }
        if (auto* text = dynamic_cast<pr::Text*>(item.graphic)) {
            const pr::TextStyle style = styleOf(*text, item);
            if (!text->text.empty()) draw.text(box, text->text, style);
            // Drawn even when the text is empty, so an empty field can show its caret; a negative
            // index means no caret.
            if (text->caretIndex >= 0) drawCaret(draw, box, *text, style);
        } else if (auto* raw = dynamic_cast<pr::RawImage*>(item.graphic)) {
            draw.image(box, raw->texture, item.color);
        } else if (auto* image = dynamic_cast<pr::Image*>(item.graphic)) {
            if (item.state == pr::SelectionState::Selected || item.state == pr::SelectionState::Pressed) {
                // The selected button wears a bright frame, so gamepad players see where they are.
                const float m = 4.0f;
                // Drawn before the image, which then covers all but a 4 pixel border: a 200 by 40
                // button at (100, 50) gets a 208 by 48 rectangle at (96, 46).
                draw.fillRect({box.x - m, box.y - m, box.width + 2 * m, box.height + 2 * m},
                              pr::Vec4(1.0f, 0.85f, 0.2f, item.color.a));
            }
            draw.image(box, spriteTexture(rt, image->sprite), item.color, image->fillAmount);
        }
    }
    // Leaves no clip behind for whatever is drawn after the UI model.
    draw.clearClip();
}

}  // namespace app
