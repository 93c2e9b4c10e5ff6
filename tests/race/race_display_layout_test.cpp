// The race display's panels never overlap, whichever of them show: each player's block, nitro gauge and
// track map, the clock, the pause button, the respawn hints and the "Wrong way" signs, at the window
// sizes and splits the window test covers (the window test checks the texts' ink; this checks every
// panel, the ones that only show now and then included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race_fixture.h"
#include "platform/ui/ui.h"

namespace {

struct Piece {
    std::string name;
    pr::Rect rect;
};

bool overlaps(const pr::Rect& a, const pr::Rect& b) {
    const float slack = 0.5f;
    return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height &&
           b.y + slack < a.y + a.height;
}

}  // namespace

TEST(RaceDisplayLayout, NoPanelOverlapsAnotherAtAnyCoveredSizeWithEveryOccasionalPieceShown) {
    struct Case {
        int players;
        bool sideBySide;
        int width, height;
    } cases[] = {{1, true, 480, 270},  {1, true, 640, 640},   {1, true, 1280, 720},  {1, true, 2560, 1440},
                 {2, true, 640, 640},  {2, true, 2560, 1440}, {2, false, 480, 270},  {2, false, 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players " << (c.sideBySide ? "side" : "stacked") << " at "
                                        << c.width << "x" << c.height);
        content::RaceChoices choices;
        choices.players = c.players;
        racefix::RaceWorld w(choices);
        w.load();
        w.gm().splitScreenVertical = c.sideBySide;
        pr::uiScreenOf(w.rt).setSize(c.width, c.height);
        w.frames(2);
        w.pages().GoToOtherPageWithHisNumber(5);
        std::vector<std::string> names = {"Timer_Panel", "btn_Pause"};
        for (int p = 1; p <= c.players; ++p)
            for (const char* piece : {"HUD_P", "HUD_Nitro_P", "HUD_Map_P", "HUD_Hint_P", "HUD_WrongWay_P"})
                names.push_back(piece + std::to_string(p));
        w.frames(1);
        // The hints and signs show only now and then: show them all at once.
        for (const std::string& n : names) w.object(n.c_str()).setActive(true);
        std::vector<pr::UiDrawItem> items;
        // HudFollowsView places the pieces in their views in the frame's update; lay out without it.
        for (auto* follow : w.rt.findComponents<content::HudFollowsView>()) follow->onFrame();
        pr::collectUiDrawItems(w.rt, items);
        std::vector<Piece> pieces;
        for (const pr::UiDrawItem& item : items) {
            const std::string n = item.graphic->gameObject().name();
            for (const std::string& want : names)
                if (n == want && dynamic_cast<pr::Image*>(item.graphic)) pieces.push_back({n, item.screenRect});
        }
        ASSERT_EQ(pieces.size(), names.size()) << "every piece is drawn";
        for (size_t i = 0; i < pieces.size(); ++i) {
            const pr::Rect& r = pieces[i].rect;
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= float(c.width) + 0.5f &&
                        r.y + r.height <= float(c.height) + 0.5f)
                << pieces[i].name << " leaves the screen";
            for (size_t k = i + 1; k < pieces.size(); ++k)
                EXPECT_FALSE(overlaps(r, pieces[k].rect)) << pieces[i].name << " overlaps " << pieces[k].name;
        }
    }
}
