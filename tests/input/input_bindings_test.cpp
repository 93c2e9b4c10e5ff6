// The binding keys, the default sources, the write order and initialisation on demand.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input/input_bindings.h"
#include "platform/core/data_error.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace {

/// A store that records every write and can refuse one key.
class RecordingPrefs final : public pr::Prefs {
  public:
    // Keys in the order in which writes were attempted, including a refused one. Reads and deletes
    // are not recorded.
    std::vector<std::string> written;
    // A write to this key returns false and does not reach mem, though it is still listed in
    // written.
    std::string refused;

    bool hasKey(std::string_view k) const override { return mem.hasKey(k); }
    int32_t getInt(std::string_view k) const override { return mem.getInt(k); }
    float getFloat(std::string_view k) const override { return mem.getFloat(k); }
    std::string getString(std::string_view k) const override { return mem.getString(k); }
    // note() must come first: it records the attempt, and when it returns false the && keeps the
    // value out of mem. The other two setters work the same way.
    bool setInt(std::string_view k, int32_t v) override { return note(k) && mem.setInt(k, v); }
    bool setFloat(std::string_view k, float v) override { return note(k) && mem.setFloat(k, v); }
    bool setString(std::string_view k, std::string_view v) override { return note(k) && mem.setString(k, v); }
    void deleteKey(std::string_view k) override { mem.deleteKey(k); }
    void deleteAll() override { mem.deleteAll(); }
    std::vector<Entry> entries() const override { return mem.entries(); }

  private:
    // Records before comparing, so written.size() counts attempts and not successes.
    bool note(std::string_view k) {
        written.emplace_back(k);
        return k != refused;
    }
    pr::MemoryPrefs mem;
};

/// A log whose lines are kept.
struct CapturedLog {
    pr::Log log;
    std::vector<std::string> lines;
    CapturedLog() {
        // The sink holds a pointer to this object, so a CapturedLog must stay where it was built:
        // a copy's log would still append to the first one's lines. Each line is copied into a
        // string because the view may not outlive the call.
        log.setSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int count(std::string_view part) const {
        int n = 0;
        for (const auto& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
};

using A = BindingAction;
using D = BindingDevice;

}  // namespace

// The key is PP_, the player number, the device and the action, joined by underscores. The number
// is not limited to the two players that have defaults.
TEST(BindingKeys, FormedFromPlayerDeviceAndAction) {
    EXPECT_EQ(bindingKey(1, D::Desktop, A::Left), "PP_1_Desktop_Left");
    EXPECT_EQ(bindingKey(2, D::Pad, A::Pause), "PP_2_Pad_Pause");
    EXPECT_EQ(bindingKey(1, D::Pad, A::Break), "PP_1_Pad_Break");
    EXPECT_EQ(bindingKey(3, D::Desktop, A::Respawn), "PP_3_Desktop_Respawn");  // a car numbered 3
    // The marker is no separate key but player 1's Desktop Left binding, so storing that one
    // binding also marks the whole set as initialised.
    EXPECT_EQ(bindingKey(1, D::Desktop, A::Left), kBindingsMarkerKey);
    // A set drops duplicates, so 36 entries (2 players × 2 devices × 9 actions) prove that no two
    // bindings share a key.
    std::set<std::string> keys;
    for (int p = 1; p <= 2; ++p)
        for (D d : {D::Pad, D::Desktop})
            for (int a = 0; a < kBindingActionCount; ++a)
                keys.insert(bindingKey(p, d, A(a)));
    EXPECT_EQ(keys.size(), 36u);
}

TEST(BindingDefaults, FreshStoreGetsAll36KeysOnceInTheFixedOrder) {
    RecordingPrefs prefs;
    CapturedLog log;
    // With no asset the built-in table is written. The result holds the set just written, or
    // nothing when the marker was already there.
    auto written = initialiseBindingsIfAbsent(prefs, nullptr, log.log);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, builtInBindings());

    // The order is player, then Pad before Desktop, then action number. The marker is therefore
    // the tenth write, after the nine Pad keys of player 1.
    std::vector<std::string> expected;
    for (int p = 1; p <= 2; ++p)
        for (D d : {D::Pad, D::Desktop})
            for (int a = 0; a < kBindingActionCount; ++a)
                expected.push_back(bindingKey(p, d, A(a)));
    EXPECT_EQ(prefs.written, expected);
    EXPECT_EQ(readBindings(prefs), builtInBindings());

    // entering again writes nothing
    EXPECT_FALSE(initialiseBindingsIfAbsent(prefs, nullptr, log.log).has_value());
    // Still 36: the second call stopped at the marker and did not even attempt a write.
    EXPECT_EQ(prefs.written.size(), 36u);
    EXPECT_TRUE(log.lines.empty());
}

TEST(BindingDefaults, MarkerAloneIsNotRepaired) {
    RecordingPrefs prefs;
    CapturedLog log;
    prefs.setString("PP_1_Desktop_Left", "Q");
    // The setup write above went through the recorder too; clearing it lets the check below see
    // only what the initialisation writes.
    prefs.written.clear();
    EXPECT_FALSE(initialiseBindingsIfAbsent(prefs, nullptr, log.log).has_value());
    EXPECT_TRUE(prefs.written.empty());
    EXPECT_EQ(readBinding(prefs, 1, D::Desktop, A::Left), "Q");
    EXPECT_EQ(readBinding(prefs, 1, D::Desktop, A::Right), "");  // missing means unbound
    // An unbound action reads as an empty name, which the key lookup turns into KeyCode::None, so
    // callers need no special case for it.
    EXPECT_EQ(pr::keyCodeFromName(readBinding(prefs, 1, D::Desktop, A::Right)), pr::KeyCode::None);
    EXPECT_EQ(readBinding(prefs, 1, D::Pad, A::Acceleration), "");
    // a marker stored with another kind still marks the bindings as initialised
    RecordingPrefs other;
    // Only the key's presence counts; neither the kind nor the value of what is stored under it is
    // considered.
    other.setInt("PP_1_Desktop_Left", 1);
    EXPECT_FALSE(initialiseBindingsIfAbsent(other, nullptr, log.log).has_value());
}

TEST(BindingDefaults, BuiltInTable) {
    const BindingSet s = builtInBindings();
    // player 1's pad: one stick axis for both directions, the triggers as pedals, face buttons and Start
    const std::pair<A, const char*> pad1[] = {
        {A::Left, "Joystick1Axis1"},
        {A::Right, "Joystick1Axis1"},
        {A::Acceleration, "Joystick1Axis6"},
        {A::Break, "Joystick1Axis5"},
        {A::Other, ""},
        {A::Respawn, "Joystick1Button19"},
        {A::Validate, "Joystick1Button16"},
        {A::Back, "Joystick1Button17"},
        {A::Pause, "Joystick1Button9"},
    };
    for (auto [a, v] : pad1)
        EXPECT_EQ(s.at(1, D::Pad, a), v) << bindingActionName(a);
    // Indexed by action number: 0 to 3 are Left, Right, Acceleration and Break, and 5 is Respawn,
    // so H and C are the two players' respawn keys. Changing the order of BindingAction would
    // break these rows.
    const char* desktop1[] = {"LeftArrow", "RightArrow", "UpArrow", "DownArrow", "", "H", "", "", ""};
    const char* desktop2[] = {"S", "F", "E", "D", "", "C", "", "", ""};
    for (int a = 0; a < kBindingActionCount; ++a) {
        EXPECT_EQ(s.at(1, D::Desktop, A(a)), desktop1[a]);
        EXPECT_EQ(s.at(2, D::Desktop, A(a)), desktop2[a]);
    }
    EXPECT_EQ(s.at(2, D::Pad, A::Left), "Joystick2Axis1");
    EXPECT_EQ(s.at(2, D::Pad, A::Pause), "Joystick2Button9");
    // every value is a name the input layer reads: key codes for the keyboard, pad names for the pads
    for (int p = 1; p <= 2; ++p)
        for (int a = 0; a < kBindingActionCount; ++a) {
            const std::string& key = s.at(p, D::Desktop, A(a));
            // Empty is allowed because it means unbound; any other text must resolve, or the
            // action would have no working key.
            EXPECT_TRUE(key.empty() || pr::keyCodeFromName(key) != pr::KeyCode::None) << key;
            const std::string& pad = s.at(p, D::Pad, A(a));
            EXPECT_TRUE(pad.empty() || pr::isInputName(pad)) << pad;
        }
}

TEST(BindingDefaults, AssetValuesWithTheActionsThatStayEmpty) {
    DefaultInputsValues asset;
    for (int p = 1; p <= 2; ++p) {
        DefaultInputsValues::PlayerInputs e;
        for (int a = 0; a < kBindingActionCount; ++a) {
            // Each value carries its own position, so a result shows which entry it was read from:
            // Respawn is index 5 and must give F6 on the keyboard and Button5 on a pad.
            e.Desktop.push_back("F" + std::to_string(a + 1));
            e.Gamepad.push_back("Joystick" + std::to_string(p) + "Button" + std::to_string(a));
        }
        asset.ListOfInputs.push_back(e);
    }
    RecordingPrefs prefs;
    CapturedLog log;
    BindingSet s = DefaultInputsParameters(prefs, &asset, log.log);
    // The returned set and the stored one must agree, since a caller may use the result without
    // reading the store again.
    EXPECT_EQ(readBindings(prefs), s);
    EXPECT_EQ(prefs.written.size(), 36u);
    EXPECT_EQ(s.at(2, D::Pad, A::Left), "Joystick2Button0");
    EXPECT_EQ(s.at(2, D::Pad, A::Pause), "Joystick2Button8");
    EXPECT_EQ(s.at(1, D::Pad, A::Other), "");  // not read from the asset
    EXPECT_EQ(s.at(1, D::Desktop, A::Respawn), "F6");
    // The asset holds F5, F7, F8 and F9 at these positions, yet they stay empty on the keyboard.
    // On a pad only Other is left out.
    for (A a : {A::Other, A::Validate, A::Back, A::Pause})
        EXPECT_EQ(s.at(1, D::Desktop, a), "");
    EXPECT_TRUE(log.lines.empty());

    // without an asset the same call writes the built-in table, overwriting everything
    EXPECT_EQ(DefaultInputsParameters(prefs, nullptr, log.log), builtInBindings());
    EXPECT_EQ(readBindings(prefs), builtInBindings());
}

// Too few entries: the values the asset lacks come from the built-in table, one log line per short list.
TEST(BindingDefaults, AssetWithTooFewEntriesFallsBackPerValue) {
    DefaultInputsValues asset;
    // Player 1 gets two Desktop and three Gamepad values, and player 2 has no entry at all, so
    // both a short list and an absent one are covered.
    asset.ListOfInputs.push_back({{"A", "B"}, {"Joystick1Button1", "Joystick1Button2", "Joystick1Axis3"}});
    RecordingPrefs prefs;
    CapturedLog log;
    BindingSet s = InputsData(prefs, asset, log.log);
    const BindingSet builtIn = builtInBindings();
    EXPECT_EQ(s.at(1, D::Desktop, A::Left), "A");
    EXPECT_EQ(s.at(1, D::Desktop, A::Right), "B");
    // The fallback works by position: index 2 is past the end of the two-value Desktop list, so
    // the built-in UpArrow fills it while A and B stay.
    EXPECT_EQ(s.at(1, D::Desktop, A::Acceleration), "UpArrow");
    EXPECT_EQ(s.at(1, D::Pad, A::Acceleration), "Joystick1Axis3");
    EXPECT_EQ(s.at(1, D::Pad, A::Break), "Joystick1Axis5");
    EXPECT_EQ(s.at(1, D::Pad, A::Pause), "Joystick1Button9");
    for (int a = 0; a < kBindingActionCount; ++a)
        for (D d : {D::Pad, D::Desktop})
            EXPECT_EQ(s.at(2, d, A(a)), builtIn.at(2, d, A(a)));
    EXPECT_EQ(readBindings(prefs), s);
    // One line for each of the two lists of each of the two players. The counts cover only actions
    // read from the asset: 5 on Desktop, so 5 - 2 = 3 are lacking, and 8 on Gamepad, so 8 - 3 = 5.
    // Player 2 lacks all 8 Gamepad values.
    EXPECT_EQ(log.count("ZNK Creator : "), 4);
    EXPECT_EQ(log.count("lacks 3 Desktop value(s) of player 1"), 1);
    EXPECT_EQ(log.count("lacks 5 Gamepad value(s) of player 1"), 1);
    EXPECT_EQ(log.count("lacks 8 Gamepad value(s) of player 2"), 1);

    const auto problems = checkDefaultInputsValues(asset);
    EXPECT_EQ(problems.size(), 3u);  // one entry, a short Gamepad list, a short Desktop list
}

TEST(BindingDefaults, RefusedWriteIsReportedAndTheRestWritten) {
    RecordingPrefs prefs;
    // A key from the middle of the write order, the 24th of 36, so that twelve writes follow the
    // refusal.
    prefs.refused = "PP_2_Pad_Respawn";
    CapturedLog log;
    log.log.setEnabled(false);  // errors are shown even with the diagnostic log off
    EXPECT_FALSE(writeBindings(prefs, builtInBindings(), log.log));
    // The refused attempt is counted as well; stopping at the failure would have left 24.
    EXPECT_EQ(prefs.written.size(), 36u);
    EXPECT_EQ(log.count("PP_2_Pad_Respawn"), 1);
    // This key comes after the refused one in the write order, so finding its value shows that
    // writing went on.
    EXPECT_EQ(readBinding(prefs, 2, D::Desktop, A::Respawn), "C");
}

TEST(DefaultInputsAsset, ShippedFileLoadsWithoutProblems) {
    CapturedLog log;
    // The real data file is read from the directory the build supplies, so an edit that breaks the
    // shipped defaults fails here.
    auto asset = loadDefaultInputsAsset(
        std::string(POCKETRACE_DATA_DIR) + "/" + std::string(kDefaultInputsFile), log.log);
    ASSERT_NE(asset, nullptr);
    // The streamed message is evaluated only when the expectation fails, that is when lines has an
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(asset->ListOfInputs.size(), 2u);
    EXPECT_TRUE(checkDefaultInputsValues(*asset).empty());
}

TEST(DefaultInputsAsset, MalformedFilesNameFileAndField) {
    // Pairs of input text and the complete expected message. The path in each message uses
    // zero-based indexes, so Desktop[1] is the second value, the number 3 in the last case.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "f.json: is not valid JSON: line 1, column 2: syntax error while parsing object key - unexpected end of input; expected string literal"},
        {"[]", "f.json: must be an object with a ListOfInputs list"},
        {R"({"ListOfInputs": {}})", "f.json: ListOfInputs: must be a list"},
        {R"({"ListOfInputs": [3]})", "f.json: ListOfInputs[0]: must be an object with Desktop and Gamepad"},
        {R"({"ListOfInputs": [{"Desktop": []}]})",
         "f.json: ListOfInputs[0].Gamepad: must be a list of strings"},
        {R"({"ListOfInputs": [{"Desktop": ["A"], "Gamepad": []}, {"Desktop": ["A", 3], "Gamepad": []}]})",
         "f.json: ListOfInputs[1].Desktop[1]: must be a string"},
    };
    for (auto [text, message] : cases) {
        try {
            parseDefaultInputsValues(text, "f.json");
            // Reached only if parsing did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << text;
        } catch (const pr::DataError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    CapturedLog log;
    // Unlike the parser, the loader does not throw for a file that cannot be found: it returns
    // null and logs one line with the path.
    EXPECT_EQ(loadDefaultInputsAsset("/nonexistent/default_inputs.json", log.log), nullptr);
    EXPECT_EQ(log.count("/nonexistent/default_inputs.json: does not exist"), 1);

    // usable, but with names nothing reads
    auto asset = parseDefaultInputsValues(
        R"({"ListOfInputs": [{"Desktop": ["LeftArow", "", "", "", "", "", "", "", ""],
                               "Gamepad": ["Joystick3Axis1", "", "", "", "", "", "", "", ""]},
                              {"Desktop": ["", "", "", "", "", "", "", "", ""],
                               "Gamepad": ["", "", "", "", "", "", "", "", ""]}]})",
        "f.json");
    auto problems = checkDefaultInputsValues(asset);
    // Both entries have full nine-value lists and empty strings are accepted, so only the two
    // unreadable names remain: the misspelt key and the axis of a third joystick.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0],
              "ListOfInputs[0].Desktop[0]: 'LeftArow' is not a key name; that action has no key");
}
