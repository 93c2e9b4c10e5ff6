// ZNK_ButtonTasks: the slot's marker follows pointer hover and selection.
#include <gtest/gtest.h>

#include "input/znk_button_tasks.h"
#include "platform/core/core.h"

// Slots 0 to 2 each pick one of the three arrows. Slot 3 picks none, so neither pair of events may
// touch the arrows and they stay active throughout, which is what `slot > 2` stands for in both
// expectations.
TEST(ZNK_ButtonTasks, TheSlotsMarkerShowsOnEnterAndSelectAndAllHideOnExitAndDeselect) {
    pr::SceneList scenes;
    scenes.add("Menu", [](pr::Scene&) {});
    pr::Runtime rt(scenes);
    rt.loadSceneNow("Menu");
    pr::GameObject* arrows[3];
    for (int i = 0; i < 3; ++i)
        arrows[i] = &rt.createObject("Arrow" + std::to_string(i));
    for (int slot : {0, 1, 2, 3}) {
        SCOPED_TRACE(slot);
        auto& t = rt.createObject("Button").addComponent<ZNK_ButtonTasks>();
        t.objArrow_01 = arrows[0];
        t.objArrow_02 = arrows[1];
        t.objArrow_03 = arrows[2];
        t.slotNumber = slot;
        // Starting with all arrows active proves that entering also hides the others: for slot 1
        // the result must be off, on, off.
        for (pr::GameObject* a : arrows)
            a->setActive(true);
        for (auto [show, hide] : {std::pair{pr::UiEventType::PointerEnter, pr::UiEventType::PointerExit},
                                  std::pair{pr::UiEventType::Select, pr::UiEventType::Deselect}}) {
            pr::sendUiEvent(t.gameObject(), {show});
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(arrows[i]->activeSelf(), slot > 2 || i == slot);
            pr::sendUiEvent(t.gameObject(), {hide});
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(arrows[i]->activeSelf(), slot > 2);
        }
    }
}
