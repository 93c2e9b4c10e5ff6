/*
 * Pins the exact spelling of the stored preference keys, because a value saved under one spelling
 * is not found under another.
 */
#include <gtest/gtest.h>

#include <set>

#include "persistence/keys.h"

TEST(Keys, BuiltKeysHaveTheirStoredForm) {
    const std::pair<std::string, const char*> cases[] = {
        {keys::Player_CarLastSelection(0), "Player_0_CarLastSelection"},
        {keys::Player_CarLastSelection(3), "Player_3_CarLastSelection"},
        {keys::trackLock("Track_Desert"), "Track_Desert_Lock"},
        {keys::trackLead("Track_Desert"), "Track_Desert_Lead"},
        {keys::binding(1, "Desktop", "Left"), "PP_1_Desktop_Left"},
        {keys::binding(2, "Pad", "Pause"), "PP_2_Pad_Pause"},
    };
    for (auto& [got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST(Keys, ThereAreThirtySixDistinctBindingKeys) {
    std::set<std::string> all;
    for (int p : {1, 2})
        for (auto d : keys::bindingDevices)
            for (auto a : keys::bindingActions)
                all.insert(keys::binding(p, d, a));
    // The set drops duplicates, so 36 is reached only if every combination of player, device and
    // action has a key of its own.
    EXPECT_EQ(all.size(), 36u);
    EXPECT_TRUE(all.count("PP_1_Pad_Acceleration"));
    EXPECT_TRUE(all.count("PP_2_Desktop_Break"));
}
