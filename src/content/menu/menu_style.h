#pragma once
// The main menu's one look, shared by every page builder: colours, the page frame with its title, buttons,
// labels, panels and pictures. Sizes are canvas units of the 1280 × 720 reference; the canvas keeps at
// least 1240 × 720 units at every window size the game supports (800 × 480 gives 1240 × 744), so content
// kept within ±600 × ±330 of the centre stays on screen.

#include <functional>
#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content::menu {

/// The palette.
namespace colours {
inline const pr::Vec4 accent{1.0f, 0.78f, 0.2f, 1.0f};      ///< the title, figures, the coin
inline const pr::Vec4 text{1.0f, 1.0f, 1.0f, 1.0f};
inline const pr::Vec4 muted{0.72f, 0.78f, 0.88f, 1.0f};     ///< secondary texts
inline const pr::Vec4 button{0.17f, 0.25f, 0.42f, 0.96f};
inline const pr::Vec4 buttonStrong{0.85f, 0.32f, 0.16f, 0.98f};  ///< the one button that moves on
inline const pr::Vec4 panel{0.06f, 0.09f, 0.16f, 0.82f};
inline const pr::Vec4 placeholder{1.0f, 0.55f, 0.45f, 1.0f};
}  // namespace colours

/// What a button looks like.
enum class ButtonKind { Normal, Strong, Small };

/// A page: a full-canvas object with a CanvasGroup and a MenuPage, hidden unless `shown`, with a title
/// (and an optional subtitle) at the top.
pr::GameObject& page(pr::Scene& s, pr::GameObject& canvas, const std::string& name, const std::string& title,
                     const std::string& subtitle = "", bool shown = false);
/// A text in a rectangle placed from the parent's centre.
pr::Text& label(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& value,
                pr::Vec2 centre, pr::Vec2 size, float fontSize, pr::Vec4 colour = colours::text,
                pr::TextAnchor align = pr::TextAnchor::MiddleCenter);
/// A button with a text, placed from the parent's centre; automatic navigation.
pr::Button& button(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& text,
                   pr::Vec2 centre, pr::Vec2 size, std::function<void()> onClick,
                   ButtonKind kind = ButtonKind::Normal);
/// The text of a button made by button().
pr::Text& buttonText(pr::Button& button);
/// A plain rectangle (a panel or a picture frame) that lets pointers through.
pr::Image& panel(pr::Scene& s, pr::GameObject& parent, const std::string& name, pr::Vec2 centre, pr::Vec2 size,
                 pr::Vec4 colour = colours::panel, const std::string& sprite = "");
/// A picture by sprite name.
pr::Image& picture(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& sprite,
                   pr::Vec2 centre, pr::Vec2 size);
/// A plainly marked "coming soon" note for the places other parts of the game fill.
pr::Text& placeholderNote(pr::Scene& s, pr::GameObject& parent, const std::string& what, pr::Vec2 centre);
/// A glint that sweeps across a button now and then (ShineEffect), clipped to the button.
void addShine(pr::Scene& s, pr::Button& button);

/// The "Back" button at the top left of a page; it does what MenuPage::Back does.
pr::Button& backButton(pr::Scene& s, pr::GameObject& page, const std::string& name = "btn_Back");

}  // namespace content::menu
