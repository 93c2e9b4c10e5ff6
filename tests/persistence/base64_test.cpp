/*
 * Checks base64Encode and base64Decode against known pairs, against round trips of binary data and
 * against text that the decoder has to refuse, which it reports with a result that tests false.
 */
#include <gtest/gtest.h>

#include "persistence/base64.h"

namespace {

std::vector<uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

}  // namespace

TEST(Base64, TheTestVectorsOfRfc4648) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), coded);
        EXPECT_EQ(base64Decode(coded), bytesOf(plain)) << coded;
    }
}

TEST(Base64, EveryByteValueRoundTripsAndTheLastTwoLettersArePlusAndSlash) {
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    for (size_t n = 0; n <= all.size(); n += 85) {  // lengths of every remainder modulo 3
        std::vector<uint8_t> part(all.begin(), all.begin() + n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n;
    }
    // The 16 bits split into 111110, 111111 and 1111 padded with two zeros: 62, 63 and 60, written
    // as +, / and 8.
    EXPECT_EQ(base64Encode(std::vector<uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, TextThatIsNotCanonicalBase64IsRejected) {
    // Zh== and Zm9= use valid letters but leave set bits after the last whole byte, so they are
    // refused too.
    for (const char* bad : {"Zg", "Zg=", "Zm9v\n", "Zm 9v", "Z===", "=Zg=", "Zg==Zg==", "Zm9v====", "Zh==",
                            "Zm9=", "Zm-_", "Zm9v*A==", "\xff\xff\xff\xff"}) {
        EXPECT_FALSE(base64Decode(bad)) << bad;
    }
}
