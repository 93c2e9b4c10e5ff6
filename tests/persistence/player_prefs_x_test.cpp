/*
 * Pins the stored form of PlayerPrefsX arrays and the way its readers treat values they cannot
 * use. A setter puts a type byte before little-endian 32-bit floats, saves the bytes as a Base64
 * string and returns whether the store accepted it. A getter goes the other way; when it cannot,
 * it returns an empty array, gives the reason through an optional ArrayRead and logs one message,
 * except for an absent key. CodecFixture supplies the store and collects those messages.
 */
#include <gtest/gtest.h>

#include <limits>

#include "persistence/player_prefs_x.h"

namespace {

/// The codec's store and a log that records the codec's messages.
struct CodecFixture : testing::Test {
    pr::MemoryPrefs prefs;
    pr::Log log;
    std::vector<std::string> lines;
    CodecFixture() {
        log.setSink([this](std::string_view l) { lines.emplace_back(l); });
    }
};

/// A store that refuses every write.
class RefusingPrefs final : public pr::Prefs {
  public:
    // The reads answer as a store with nothing in it would.
    bool hasKey(std::string_view) const override { return false; }
    int32_t getInt(std::string_view) const override { return 0; }
    float getFloat(std::string_view) const override { return 0; }
    std::string getString(std::string_view) const override { return {}; }
    // This false is what the array setters have to hand on to their caller.
    bool setInt(std::string_view, int32_t) override { return false; }
    bool setFloat(std::string_view, float) override { return false; }
    bool setString(std::string_view, std::string_view) override { return false; }
    void deleteKey(std::string_view) override {}
    void deleteAll() override {}
    std::vector<Entry> entries() const override { return {}; }
};

}  // namespace

using PlayerPrefsXTest = CodecFixture;

TEST_F(PlayerPrefsXTest, StoresTheDocumentedBytesAsBase64) {
    ASSERT_TRUE(PlayerPrefsX::SetFloatArray(prefs, "one", std::vector<float>{1.0f}));
    ASSERT_TRUE(PlayerPrefsX::SetFloatArray(prefs, "two", std::vector<float>{1.0f, 2.5f}));
    ASSERT_TRUE(PlayerPrefsX::SetVector3Array(prefs, "vec", std::vector<pr::Vec3>{{1, 2, 3}}));
    ASSERT_TRUE(PlayerPrefsX::SetFloatArray(prefs, "none", std::vector<float>{}));
    EXPECT_EQ(prefs.getString("one"), "AAAAgD8=");              // 00 00 00 80 3F
    EXPECT_EQ(prefs.getString("two"), "AAAAgD8AACBA");          // 00 00 00 80 3F 00 00 20 40
    // Type byte 5 and three floats make 1 + 3 * 4 = 13 bytes, so the last Base64 group holds a
    // single byte and ends in two padding signs.
    EXPECT_EQ(prefs.getString("vec"), "BQAAgD8AAABAAABAQA==");  // 05 00 00 80 3F 00 00 00 40 00 00 40 40
    EXPECT_EQ(prefs.getString("none"), "AA==");                 // 00

    EXPECT_EQ(PlayerPrefsX::GetFloatArray(prefs, log, "two"), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(PlayerPrefsX::GetVector3Array(prefs, log, "vec"), (std::vector<pr::Vec3>{{1, 2, 3}}));
    ArrayRead how;
    // A stored empty array and an absent key both read as empty; only the ArrayRead tells them
    // apart, Ok here and Absent for a key never written.
    EXPECT_TRUE(PlayerPrefsX::GetFloatArray(prefs, log, "none", &how).empty());
    EXPECT_EQ(how, ArrayRead::Ok);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PlayerPrefsXTest, EveryFloatComesBackBitForBit) {
    // These values are easily damaged by a detour through text or arithmetic. 16777217 is 2^24 +
    // 1, which a float cannot hold, so the literal is already 16777216 before it is stored.
    const std::vector<float> values = {-0.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       -std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::infinity(),
                                       16777217.0f,
                                       0.1f};
    PlayerPrefsX::SetFloatArray(prefs, "k", values);
    std::vector<float> back = PlayerPrefsX::GetFloatArray(prefs, log, "k");
    ASSERT_EQ(back.size(), values.size());
    // Compares bits because -0.0f == 0.0f is true, so comparing values would miss a lost sign.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(back[i]), std::bit_cast<uint32_t>(values[i])) << i;
}

// A big-endian host holds a float's bytes the other way round; the stored bytes must not change.
TEST_F(PlayerPrefsXTest, BigEndianHostsWriteAndReadTheSameBytes) {
    const std::vector<float> floats = {1.0f, -2.5f, 3.0e-20f, 123456.789f};
    // Passing the byte order as an argument lets one machine run both cases.
    std::vector<uint8_t> little = PlayerPrefsX::EncodeBytes(ArrayType::Float, floats, std::endian::little);
    std::vector<uint8_t> big = PlayerPrefsX::EncodeBytes(ArrayType::Float, floats, std::endian::big);
    EXPECT_EQ(big, little);
    // The type byte 0 comes first, then 1.0f, which is 0x3F800000, with its lowest byte in front.
    EXPECT_EQ((std::vector<uint8_t>(little.begin(), little.begin() + 5)),
              (std::vector<uint8_t>{0, 0, 0, 0x80, 0x3f}));
    // The same stored bytes must give the original floats under either byte order.
    EXPECT_EQ(PlayerPrefsX::DecodeFloats(little, std::endian::big), floats);
    EXPECT_EQ(PlayerPrefsX::DecodeFloats(little, std::endian::little), floats);
}

TEST_F(PlayerPrefsXTest, UnusableValuesReadAsEmptyWithOneMessageAndStayStored) {
    enum Reader { AsFloat, AsVector3 };
    // Length counts before type. Two floats take 9 bytes, and the 8 after the type byte are no
    // multiple of a Vector3's 12, so the value is Corrupt. Three floats take 13 bytes, which would
    // fit one Vector3, so only the type is wrong.
    struct Case {
        const char* stored;  // null: stored as an int, not a string
        Reader reader;
        ArrayRead how;
        const char* message;
    } cases[] = {
        {"BQAAgD8AAABAAABAQA==", AsFloat, ArrayRead::WrongType,
         "k is not a Float array"},  // a 3-vector array
        {"AAAAgD8AAABAAABAQA==", AsVector3, ArrayRead::WrongType, "k is not a Vector3 array"},  // 3 floats
        {"AAAAgD8AACBA", AsVector3, ArrayRead::Corrupt, "Corrupt preference file for k"},       // 2 floats
        {"AA==", AsVector3, ArrayRead::WrongType, "k is not a Vector3 array"},      // empty float array
        {"AQAAAAA=", AsFloat, ArrayRead::WrongType, "k is not a Float array"},      // reserved type 1
        {"AAAA", AsFloat, ArrayRead::Corrupt, "Corrupt preference file for k"},     // 3 bytes
        {"", AsFloat, ArrayRead::Corrupt, "Corrupt preference file for k"},         // no bytes at all
        {"AAAAgD8", AsFloat, ArrayRead::Corrupt, "Corrupt preference file for k"},  // padding cut off
        {"not Base64 at all!", AsVector3, ArrayRead::Corrupt, "Corrupt preference file for k"},
        {nullptr, AsFloat, ArrayRead::Corrupt, "Corrupt preference file for k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(an int)");
        // Messages and store are emptied for each case, so nothing left by one case can satisfy
        // the next.
        lines.clear();
        prefs.deleteAll();
        c.stored ? prefs.setString("k", c.stored) : prefs.setInt("k", 5);
        // Starts as Ok, which no case expects, so a getter that left it untouched would fail.
        ArrayRead how = ArrayRead::Ok;
        // Only the sizes are taken, since the two getters return vectors of different types.
        size_t n = c.reader == AsFloat ? PlayerPrefsX::GetFloatArray(prefs, log, "k", &how).size()
                                       : PlayerPrefsX::GetVector3Array(prefs, log, "k", &how).size();
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(how, c.how);
        // Comparing the whole list also proves that there was exactly one message.
        EXPECT_EQ(lines, std::vector<std::string>{c.message});
        if (c.stored) {
            EXPECT_EQ(prefs.getString("k"), c.stored);  // reading never rewrites
        }
    }
}

TEST_F(PlayerPrefsXTest, AnAbsentKeyIsAnEmptyArrayWithoutAMessage) {
    ArrayRead how = ArrayRead::Ok;
    EXPECT_TRUE(PlayerPrefsX::GetVector3Array(prefs, log, "never", &how).empty());
    EXPECT_EQ(how, ArrayRead::Absent);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PlayerPrefsXTest, AStoreThatRefusesTheWriteGivesFalse) {
    RefusingPrefs refusing;
    EXPECT_FALSE(PlayerPrefsX::SetFloatArray(refusing, "k", std::vector<float>{1.0f}));
    EXPECT_FALSE(PlayerPrefsX::SetVector3Array(refusing, "k", std::vector<pr::Vec3>{{1, 2, 3}}));
}
