// Page 10, the loading page: what loads, "Loading N%" with a bar, and a wheel that keeps turning so the
// player sees the game is alive.
#include <cmath>

#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

namespace {

/// Eight dots in a ring; the bright one goes round, a step every 0.08 s of unpaused game time.
class LoadingWheel : public pr::Component {
  public:
    // The order of the list is the order in which the dots light up; the page adds them clockwise
    // from the top.
    std::vector<pr::Ref<pr::Image>> dots;
    void onFrame() override {
        t_ += runtime().time().deltaTime();
        // Turns the elapsed time into a dot index: at t = 0.2 s, 0.2 / 0.08 = 2.5, so dot 2 is
        // lit. The lower bound of 1 avoids a remainder by zero while the list is empty.
        const int lit = int(std::floor(t_ / 0.08)) % int(std::max<size_t>(dots.size(), 1));
        for (size_t i = 0; i < dots.size(); ++i)
            if (dots[i]) {
                // How many steps ago this dot was lit. Adding the size before the remainder keeps
                // the value from going negative: with eight dots, lit = 1 and i = 6 give (1 - 6 +
                // 8) % 8 = 3.
                const int behind = (lit - int(i) + int(dots.size())) % int(dots.size());
                // The dots behind the bright one form a fading tail: alpha is 0.49 one step
                // behind, then 0.41 and 0.33, and 0.25 from four steps on.
                dots[i]->color = behind == 0 ? colours::accent : Vec4(1.0f, 1.0f, 1.0f, 0.25f + 0.08f * float(4 - std::min(behind, 4)));
            }
    }

  private:
    double t_ = 0.0;
};

}  // namespace

// Builds the page and gives its progress text and bar to UIButtons. What is being loaded is not
// known yet at this point, so the name and the picture stay empty until onShow fills them in.
pr::GameObject& buildLoadingPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Loading", "");
    auto& thumb = picture(s, p, "Loading_Thumbnail", "", Vec2(0.0f, 120.0f), Vec2(384.0f, 240.0f));
    auto& what = label(s, p, "txt_LoadingWhat", "", Vec2(0.0f, -35.0f), Vec2(1000.0f, 56.0f), 40.0f);
    auto& text = label(s, p, "LoadingText", "Loading 0%", Vec2(0.0f, -105.0f), Vec2(600.0f, 60.0f), 44.0f,
                       colours::accent);
    panel(s, p, "LoadingBar_Frame", Vec2(0.0f, -170.0f), Vec2(608.0f, 28.0f), Vec4(0.0f, 0.0f, 0.0f, 0.6f));
    auto& bar = panel(s, p, "LoadingBar", Vec2(0.0f, -170.0f), Vec2(600.0f, 20.0f), colours::accent);
    bar.fillAmount = 0.0f;
    b.trackButtons.LoadingText = &text;
    b.trackButtons.LoadingBar = &bar;

    pr::GameObject& wheel = s.createObject("LoadingWheel", &p.transform());
    wheel.addComponent<pr::RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, -250.0f), Vec2(80.0f, 80.0f));
    auto& spin = wheel.addComponent<LoadingWheel>();
    for (int i = 0; i < 8; ++i) {
        // The angle runs clockwise from the top, hence sine for x and cosine for y: i = 0 is at
        // (0, 32) and i = 2 at (32, 0). With eight dots the step is a quarter of pi; another count
        // needs another divisor.
        const float a = float(i) * 3.14159265f / 4.0f;
        spin.dots.emplace_back(&panel(s, wheel, "Dot_" + std::to_string(i),
                                      Vec2(32.0f * std::sin(a), 32.0f * std::cos(a)), Vec2(12.0f, 12.0f)));
    }

    // What loads: the shown track, or the lobby after the online button.
    pr::Ref<MainMenu> table(&b.table);
    // The handler outlives this function, so it captures these weak links by value and tests each
    // one before use.
    pr::Ref<pr::Text> whatRef(&what), textRef(&text);
    pr::Ref<pr::Image> thumbRef(&thumb), barRef(&bar);
    p.getComponent<MenuPage>()->onShow = [=] {
        if (!table) return;
        const bool online =
            pr::prefsOf(table->runtime()).getString(keys::Which_GameMode) == keys::OnlineMultiPlayer;
        const int c = table->CurrentScene;
        // The range test must come before the table lookups below, which index with CurrentScene
        // directly. The online choice wins over a track that is still selected.
        const bool track = !online && c >= 0 && c < table->trackCount();
        if (whatRef) whatRef->text = online ? "Online lobby" : track ? table->TableName[size_t(c)] : "";
        if (thumbRef) {
            // Without a track the sprite name is cleared and the picture hidden, so an earlier
            // track's thumbnail does not remain on the page.
            thumbRef->sprite = track ? table->TableSpriteList[size_t(c)] : "";
            thumbRef->gameObject().setActive(track);
        }
        // The page can be shown more than once, so each showing starts again from zero instead of
        // from the last load's progress.
        if (textRef) textRef->text = "Loading 0%";
        if (barRef) barRef->fillAmount = 0.0f;
    };
    return p;
}

}  // namespace content::menu
