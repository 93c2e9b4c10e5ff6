// The store's contract, run on both backends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "platform/prefs/prefs.h"
#include "temp_dir.h"

namespace {

using pr::Prefs;

// Runs one set of tests against an in-memory store and an SQLite file store, which must behave
// alike. Each parameter holds a label for the test names and a factory that gets the fixture's
// folder and log; the memory factory uses neither. The fixture builds a new store for each test,
// the bodies drive it through the Prefs interface, and the teardown fails a test whose store
// logged a line.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<Prefs>(prefstest::TempDir&, pr::Log&)> make;
};

class PrefsContract : public testing::TestWithParam<Backend> {
  protected:
    prefstest::TempDir dir;
    prefstest::RecordingLog log;
    // Members are built in this order and destroyed in reverse, so the folder and log exist before
    // the factory uses them and outlive the store. Moving this line above them would break both.
    std::unique_ptr<Prefs> store = GetParam().make(dir, log.log);
    void TearDown() override { EXPECT_TRUE(log.lines.empty()) << log.all(); }
};

TEST_P(PrefsContract, ValuesReadBackInTheirKindAndOtherKindsReadEmpty) {
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->hasKey("n"));
    EXPECT_EQ(store->getInt("n"), 0);
    EXPECT_EQ(store->getFloat("n"), 0.0f);
    EXPECT_EQ(store->getString("n"), "");

    ASSERT_TRUE(store->setInt("n", std::numeric_limits<int32_t>::min()));
    ASSERT_TRUE(store->setFloat("f", 0.1f));
    ASSERT_TRUE(store->setString("s", "Arcade"));
    EXPECT_EQ(store->getInt("n"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->getFloat("f"), 0.1f);
    EXPECT_EQ(store->getString("s"), "Arcade");
    // Asking for another kind gives that kind's empty value.
    EXPECT_EQ(store->getFloat("n"), 0.0f);
    EXPECT_EQ(store->getString("n"), "");
    EXPECT_EQ(store->getInt("f"), 0);
    EXPECT_EQ(store->getInt("s"), 0);
    EXPECT_EQ(store->getFloat("s"), 0.0f);

    // A set replaces a value of any kind.
    ASSERT_TRUE(store->setString("n", "now text"));
    EXPECT_EQ(store->getInt("n"), 0);
    EXPECT_EQ(store->getString("n"), "now text");
}

TEST_P(PrefsContract, DeleteOneAndDeleteAll) {
    ASSERT_TRUE(store);
    store->setInt("a", 1);
    store->setInt("b", 2);
    store->deleteKey("a");
    // Deleting a missing key must change nothing and, through the teardown check, log nothing.
    store->deleteKey("never there");
    EXPECT_FALSE(store->hasKey("a"));
    EXPECT_EQ(store->getInt("b"), 2);
    store->deleteAll();
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_TRUE(store->entries().empty());
}

TEST_P(PrefsContract, KeysAreDataWhateverTheyHold) {
    ASSERT_TRUE(store);
    using namespace std::string_literals;
    // The s suffix keeps the full length: "with\0nul" is 8 characters, where a plain literal
    // converted to a string would stop after "with".
    const std::string keys[] = {
        "'; DROP TABLE prefs; --"s, "a\"b"s, "?1"s, "with\0nul"s, ""s, "Kür_Lock"s, "x%_*"s};
    // Each key gets its own number, 1 to 7, so two keys that the store mixes up show as a wrong
    // value in the second loop.
    int i = 0;
    for (const std::string& k : keys)
        ASSERT_TRUE(store->setInt(k, ++i)) << k;
    i = 0;
    for (const std::string& k : keys)
        EXPECT_EQ(store->getInt(k), ++i) << k;
    EXPECT_FALSE(store->hasKey("with"));  // the key is not cut at the NUL byte
    EXPECT_EQ(store->entries().size(), std::size(keys));
}

TEST_P(PrefsContract, EntriesListEveryValueInKeyOrder) {
    ASSERT_TRUE(store);
    // Written as b, a, c and expected back as a, b, c.
    store->setString("b", std::string("x\0y", 3));
    store->setFloat("a", -2.5f);
    store->setInt("c", 7);
    std::vector<Prefs::Entry> e = store->entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].key, "a");
    EXPECT_EQ(e[0].kind, Prefs::Kind::Float);
    EXPECT_EQ(e[0].floatValue, -2.5f);
    EXPECT_EQ(e[1].kind, Prefs::Kind::String);
    EXPECT_EQ(e[1].stringValue, std::string("x\0y", 3));
    EXPECT_EQ(e[2].kind, Prefs::Kind::Int);
    EXPECT_EQ(e[2].intValue, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, PrefsContract,
    testing::Values(Backend{"Memory",
                            [](prefstest::TempDir&, pr::Log&) -> std::unique_ptr<Prefs> {
                                return std::make_unique<pr::MemoryPrefs>();
                            }},
                    Backend{"Sqlite",
                            [](prefstest::TempDir& d, pr::Log& log) -> std::unique_ptr<Prefs> {
                                return pr::SqlitePrefs::open(d.file("prefs.sqlite"), log);
                            }}),
    [](const testing::TestParamInfo<Backend>& i) { return std::string(i.param.name); });

}  // namespace
