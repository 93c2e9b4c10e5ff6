// Page 8, the best times: the shown track's name with arrows to browse the tracks, and its board in four
// columns (position, name, time, note) in a scrolling list, fastest first. The hub's "Best times" and the
// track page's best-times button open it; back returns to the page it was opened from.
#include <algorithm>

#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "race/leaderboard_system.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

namespace {

constexpr float kRowFont = 24.0f;
constexpr float kLineHeight = kRowFont * 1.17f;  // the UI font's line advance at this size

/// One column of the board: a text filling its share of the rows' width.
pr::Text& column(pr::Scene& s, pr::GameObject& rows, const std::string& name, float x0, float x1,
                 pr::TextAnchor align) {
    pr::GameObject& o = s.createObject(name, &rows.transform());
    auto& r = o.addComponent<pr::RectTransform>();
    r.anchorMin = Vec2(x0, 0.0f);
    r.anchorMax = Vec2(x1, 1.0f);
    r.sizeDelta = Vec2(0.0f);
    auto& t = o.addComponent<pr::Text>();
    t.fontSize = kRowFont;
    t.alignment = align;
    t.raycastTarget = false;
    return t;
}

}  // namespace

std::function<void()> MenuBuild::openLeaderboards(int backTo) const {
    auto back = leaderboardBackPage;
    auto show = goTo(kLeaderboardsPage);
    return [back, backTo, show] {
        *back = backTo;
        show();
    };
}

pr::GameObject& buildLeaderboardsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Leaderboards", "Best times");
    auto& back = backButton(s, p);
    auto* mp = p.getComponent<MenuPage>();

    pr::GameObject* holder = s.findAnyObject("LeaderboardSystem");
    if (!holder) holder = &s.createObject("LeaderboardSystem");
    auto& board = holder->addComponent<LeaderboardSystem>();

    auto& name = label(s, p, "txt_OnLeaderboard_LCD_Name", "", Vec2(0.0f, 228.0f), Vec2(640.0f, 52.0f), 38.0f,
                       colours::accent);
    board.txt_OnLeaderboard_LCD_Name = &name;
    pr::Ref<LeaderboardSystem> ref(&board);
    pr::Ref<UIButtons> ui(&b.trackButtons);
    auto browse = [ref, ui](bool forward) {
        return [ref, ui, forward] {
            if (!ui) return;
            if (forward)
                ui->NextScene();
            else
                ui->LastScene();
            if (ref) ref->UpdateLeaderboard();
        };
    };
    button(s, p, "btn_LeaderboardLast", "<", Vec2(-370.0f, 228.0f), Vec2(64.0f, 56.0f), browse(false));
    auto& next = button(s, p, "btn_LeaderboardNext", ">", Vec2(370.0f, 228.0f), Vec2(64.0f, 56.0f), browse(true));

    // The column heads over the list.
    const float left = -440.0f, width = 880.0f;
    const std::pair<float, float> spans[4] = {{0.0f, 0.1f}, {0.12f, 0.45f}, {0.47f, 0.72f}, {0.74f, 1.0f}};
    const char* heads[4] = {"#", "Name", "Time", "Note"};
    for (int i = 0; i < 4; ++i) {
        const float x = left + width * 0.5f * (spans[i].first + spans[i].second);
        label(s, p, std::string("txt_Head_") + heads[i], heads[i], Vec2(x, 175.0f),
              Vec2(width * (spans[i].second - spans[i].first), 36.0f), 24.0f, colours::muted,
              i == 0 ? pr::TextAnchor::MiddleRight : pr::TextAnchor::MiddleLeft);
    }
    pr::ScrollRect& view = pr::makeScrollView(p, "LeaderboardList");
    view.gameObject().getComponent<pr::RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, -55.0f),
                                                               Vec2(width + 20.0f, 410.0f));
    view.gameObject().getComponent<pr::Image>()->color = colours::panel;
    pr::GameObject& rows = pr::addScrollRow(view, "Rows", kLineHeight);
    board.txt_OnLeaderboard_Position = &column(s, rows, "txt_OnLeaderboard_Position", spans[0].first, spans[0].second,
                                               pr::TextAnchor::UpperRight);
    board.txt_OnLeaderboard_Name =
        &column(s, rows, "txt_OnLeaderboard_Name", spans[1].first, spans[1].second, pr::TextAnchor::UpperLeft);
    board.txt_OnLeaderboard_Score =
        &column(s, rows, "txt_OnLeaderboard_Score", spans[2].first, spans[2].second, pr::TextAnchor::UpperLeft);
    board.txt_OnLeaderboard_Loop =
        &column(s, rows, "txt_OnLeaderboard_Loop", spans[3].first, spans[3].second, pr::TextAnchor::UpperLeft);

    // The list is as tall as the board's lines; it opens at the top, fastest first.
    pr::Ref<pr::GameObject> rowsRef(&rows);
    pr::Ref<pr::ScrollRect> viewRef(&view);
    mp->onShow = [ref, rowsRef, viewRef] {
        if (!ref) return;
        ref->UpdateLeaderboard();
        if (!rowsRef || !ref->txt_OnLeaderboard_Position) return;
        const std::string& t = ref->txt_OnLeaderboard_Position->text;
        const auto lines = std::max<std::ptrdiff_t>(std::count(t.begin(), t.end(), '\n'), 1);
        rowsRef->getComponent<pr::RectTransform>()->sizeDelta.y = float(lines) * kLineHeight + 8.0f;
        if (auto* layout = rowsRef->transform().parent()->gameObject().getComponent<pr::VerticalLayout>())
            layout->apply();
        if (viewRef) viewRef->setScrollPosition(0.0f);
    };
    auto backTo = b.leaderboardBackPage;
    pr::Ref<Menu_Manager> pages(&b.pages);
    mp->onBack = [backTo, pages] {
        if (pages) pages->GoToOtherPageWithHisNumber(*backTo);
    };
    (void)back;
    mp->firstSelected = &next.gameObject();
    return p;
}

}  // namespace content::menu
