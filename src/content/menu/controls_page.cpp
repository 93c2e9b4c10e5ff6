// Page 4, the controls page: the remapping screen (SetupInputs) with one column per player — the device
// kind, the nine rows of bindings (the last three only for gamepads) and the player's message line — and
// the default-values button. The screen lives on its own object outside the page, so that leaving the
// page stops it through the page's events instead of cutting its routines off.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "content/race_scene.h"
#include "input/setup_inputs.h"
#include "vehicle/update_car_setting_in_ui.h"

namespace content::menu {

using pr::Vec2;

namespace {

const char* const kRowLabels[kBindingActionCount] = {
    "Steer left", "Steer right", "Accelerate", "Brake", "Nitro", "Respawn", "Validate", "Back", "Pause"};

constexpr float kRowTop = 128.0f;
constexpr float kRowStep = 42.0f;

/// A button whose text child is named "txt", as the screen finds it.
pr::Button& txtButton(pr::Scene& s, pr::GameObject& parent, const std::string& name, const std::string& text,
                      Vec2 centre, Vec2 size, std::function<void()> onClick, const char* tag) {
    pr::Button& b = button(s, parent, name, text, centre, size, std::move(onClick), ButtonKind::Small);
    buttonText(b).gameObject().setName("txt");
    b.gameObject().setTag(tag);
    return b;
}

_ListOfVisualizationObjects column(MenuBuild& b, pr::GameObject& p, SetupInputs& screen, int player) {
    pr::Scene& s = b.s;
    const std::string n = std::to_string(player);
    const float x = player == 1 ? -300.0f : 300.0f;
    label(s, p, "txt_Player_J" + n, "Player " + n, Vec2(x, 222.0f), Vec2(500.0f, 36.0f), 30.0f,
          colours::accent);
    txtButton(s, p, "Btn_Choose_Controller_J" + n, "Keyboard", Vec2(x, 178.0f), Vec2(300.0f, 44.0f),
              b.on<SetupInputs>(screen, [player](SetupInputs& si) { si.ControllerType(player - 1); }),
              "btnNavigationInputMenu");
    _ListOfVisualizationObjects v;
    for (int a = 0; a < kBindingActionCount; ++a) {
        const std::string action(bindingActionName(BindingAction(a)));
        const float y = kRowTop - kRowStep * float(a);
        pr::Image& shadow = panel(s, p, "Shadow_" + action + "_J" + n, Vec2(x, y), Vec2(540.0f, 38.0f));
        pr::Text& name = label(s, p, "txt_" + action + "_J" + n, kRowLabels[a], Vec2(x - 150.0f, y),
                               Vec2(220.0f, 36.0f), 24.0f, colours::muted, pr::TextAnchor::MiddleRight);
        pr::Button& row = txtButton(s, p, "Btn_" + action + "_J" + n, "", Vec2(x + 120.0f, y),
                                    Vec2(260.0f, 36.0f), nullptr, "btnRemapInput");
        v.Names.emplace_back(&name);
        v.Buttons.emplace_back(&row.gameObject());
        v.Shadow.emplace_back(&shadow.gameObject());
        v.InputNames.emplace_back(&buttonText(row));
    }
    // Placed under the last row shown by the screen (SetupInputs::showRows).
    v.Info = &label(s, p, "txt_Info_J" + n, "", Vec2(x, -248.0f), Vec2(540.0f, 34.0f), 24.0f,
                    colours::placeholder);
    return v;
}

}  // namespace

pr::GameObject& buildControlsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Controls", "Controls",
                             "Pick a control and confirm, then press the new key or button. Escape cancels.");
    backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kHubPage;

    pr::GameObject& holder = s.createObject("SetupInputs");
    auto& screen = holder.addComponent<SetupInputs>();
    holder.addComponent<UpdateCarSettingInUI>();
    screen.defaultInputsValues = raceDataOf(s.runtime()).defaultInputs;
    screen.ListOfVisualizationObjects.push_back(column(b, p, screen, 1));
    screen.ListOfVisualizationObjects.push_back(column(b, p, screen, 2));
    txtButton(s, p, "Btn_DefaultValue", "Default values", Vec2(0.0f, -292.0f), Vec2(320.0f, 52.0f),
              b.on<SetupInputs>(screen, [](SetupInputs& si) { si.DefaultInputsParameters(); }),
              "btnNavigationInputMenu");
    p.addComponent<SetupInputsPage>().setupInputs = &screen;
    p.getComponent<MenuPage>()->firstSelected = screen.ListOfVisualizationObjects[0].Buttons[0].get();
    return p;
}

}  // namespace content::menu
