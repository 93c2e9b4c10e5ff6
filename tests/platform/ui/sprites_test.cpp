// The picture store: pictures set at once, and pictures drawn the first time they are found.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/sprites.h"

using namespace pr;

TEST(Sprites, DrawnPictureIsDrawnOnceOnFirstLookup) {
    Sprites sprites;
    int draws = 0;
    sprites.setDrawn("cup", 2, 1, [&draws] {
        ++draws;
        return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    });
    EXPECT_TRUE(sprites.has("cup"));
    EXPECT_EQ(draws, 0);  // knowing it is there draws nothing
    const SpritePicture* p = sprites.find("cup");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 2);
    EXPECT_EQ(p->rgba, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const uint64_t version = p->version;
    EXPECT_EQ(sprites.find("cup"), p);
    EXPECT_EQ(p->version, version);
    EXPECT_EQ(draws, 1);
}

TEST(Sprites, SetAndDrawnReplaceEachOtherAndBadSizesAreRefused) {
    Sprites sprites;
    EXPECT_FALSE(sprites.set("bad", 2, 2, std::vector<uint8_t>(4)));
    EXPECT_FALSE(sprites.has("bad"));
    // A drawing of the wrong size leaves the name unknown once it has been tried.
    sprites.setDrawn("short", 2, 2, [] { return std::vector<uint8_t>(4); });
    EXPECT_EQ(sprites.find("short"), nullptr);
    EXPECT_FALSE(sprites.has("short"));
    // A set picture replaces one still to be drawn (which is then never drawn), and the other way round.
    bool drawn = false;
    sprites.setDrawn("p", 1, 1, [&drawn] {
        drawn = true;
        return std::vector<uint8_t>{9, 9, 9, 9};
    });
    ASSERT_TRUE(sprites.set("p", 1, 1, {1, 1, 1, 1}));
    EXPECT_EQ(sprites.find("p")->rgba, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_FALSE(drawn);
    const uint64_t before = sprites.find("p")->version;
    sprites.setDrawn("p", 1, 1, [] { return std::vector<uint8_t>{2, 2, 2, 2}; });
    EXPECT_EQ(sprites.find("p")->rgba, (std::vector<uint8_t>{2, 2, 2, 2}));
    EXPECT_GT(sprites.find("p")->version, before);  // a drawer makes its texture again
}
