/*
 * Checks how the game's inventory data is read from JSON: the shipped files give the expected
 * values, absent fields fall back to defaults, and bad content is refused with an error that names
 * the file, the field and the problem. Two layers are exercised. The read and FromJson functions
 * throw pr::DataError, while the load functions turn such a failure into one log line and return a
 * default object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "persistence/inventory.h"
#include "platform/core/data_error.h"

namespace fs = std::filesystem;

TEST(Inventory, TheShippedFilesLoad) {
    InventoryCar cars = readInventoryCar(fs::path(POCKETRACE_DATA_DIR) / kInventoryCarFile);
    // With an empty list the loop below would check nothing and still pass, so a wrong size ends
    // the test here.
    ASSERT_EQ(cars.inventoryItem.size(), 8u);  // one list per grid slot
    for (const ItemCar& slot : cars.inventoryItem)
        EXPECT_EQ(slot.Cars, (std::vector<std::string>{"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06",
                                                       "Car_07", "Car_08"}));
    EXPECT_FALSE(cars.b_mobile);
    EXPECT_TRUE(cars.b_Countdown);
    EXPECT_TRUE(cars.b_LapCounter);

    InventoryGlobalPrefs global = readInventoryGlobalPrefs(fs::path(POCKETRACE_DATA_DIR) / kGlobalPrefsFile);
    // Ends the test before inventoryItem[0] is read from an empty list.
    ASSERT_EQ(global.inventoryItem.size(), 1u);
    EXPECT_FALSE(global.inventoryItem[0].b_TestMode);
    EXPECT_EQ(global.inventoryItem[0].Canvas_TestMode, "");
}

TEST(Inventory, AbsentFieldsKeepTheirDefaults) {
    InventoryCar cars = inventoryCarFromJson(
        nlohmann::json::parse(R"({"b_mobile": true, "mobileMaxSpeedOffset": 0.5})"), "cars.json");
    EXPECT_TRUE(cars.b_mobile);
    // 0.5 has an exact float form, so plain equality holds after the conversion from JSON.
    EXPECT_EQ(cars.mobileMaxSpeedOffset, 0.5f);
    // The JSON does not mention this field, so true can only come from the default.
    EXPECT_TRUE(cars.b_Countdown);
    EXPECT_TRUE(cars.inventoryItem.empty());
}

TEST(Inventory, MalformedDataNamesTheFileTheFieldAndTheProblem) {
    struct Case {
        bool global;
        const char* json;
        // Path to the offending value, with indices from 0: in [{"Cars": ["Car_01", 7]}] the 7 is
        // the second entry of the first item, hence inventoryItem[0].Cars[1]. It is compared in
        // full.
        const char* field;
        // Only a part of the message, searched for with find, so the wording around it may change.
        const char* problem;
    } cases[] = {
        {false, R"([])", "(top level)", "expected an object"},
        {false, R"({"inventoryItem": 3})", "inventoryItem", "expected an array"},
        {false, R"({"inventoryItem": [{"Cars": []}, 5]})", "inventoryItem[1]", "expected an object"},
        {false, R"({"inventoryItem": [{"Cars": ["Car_01", 7]}]})", "inventoryItem[0].Cars[1]",
         "expected a template name"},
        {false, R"({"inventoryItem": [{"Cars": [""]}]})", "inventoryItem[0].Cars[0]", "must not be empty"},
        {false, R"({"inventoryItem": [{"Cars": ["A", "B"]}, {"Cars": ["B", "A"]}]})", "inventoryItem[1].Cars",
         "same cars in the same order"},
        {false, R"({"inventoryItem": [{"Car": ["A"]}]})", "inventoryItem[0].Car", "unknown field"},
        {false, R"({"b_Countdown": "yes"})", "b_Countdown", "expected true or false"},
        {false, R"({"mobileMaxSpeedOffset": 1e300})", "mobileMaxSpeedOffset", "must be a number from -100 to 100"},
        {false, R"({"b_Countdwn": false})", "b_Countdwn", "unknown field"},
        {true, R"({"inventoryItem": [{"Canvas_TestMode": 3}]})", "inventoryItem[0].Canvas_TestMode",
         "expected a template name"},
        {true, R"({"inventoryItem": [{"list_playerType": [true, 1]}]})",
         "inventoryItem[0].list_playerType[1]", "expected true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // Each row is well-formed JSON, so only the field checks can reject it. A syntax error
            // would raise nlohmann's own exception type, which the catch below does not take.
            nlohmann::json j = nlohmann::json::parse(c.json);
            // The two functions return different types; casting both to void gives the conditional
            // one common type.
            c.global ? (void)inventoryGlobalPrefsFromJson(j, "some.json")
                     : (void)inventoryCarFromJson(j, "some.json");
            ADD_FAILURE() << "accepted";
        } catch (const pr::DataError& e) {
            EXPECT_EQ(e.file(), "some.json");
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
        }
    }
}

TEST(Inventory, TheLoaderReportsBadFilesAndGivesDefaults) {
    std::string dir = (fs::path(testing::TempDir()) / "pocketrace-inventory-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and dir holds the real
    // path from here on.
    ASSERT_TRUE(mkdtemp(dir.data()));
    const fs::path broken = fs::path(dir) / "inventory_car.json";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the loader opens it. It is 40 characters long, hence column 41 in the message expected
    // below.
    std::ofstream(broken) << R"({"inventoryItem": [ {"Cars": ["Car_01"] )";  // cut short
    const fs::path missing = fs::path(dir) / "global_prefs.json";

    pr::Log log;
    std::vector<std::string> lines;
    // The sink receives a view, so each line is copied into a string of its own.
    log.setSink([&](std::string_view l) { lines.emplace_back(l); });
    log.setEnabled(false);  // problems with data are reported all the same
    InventoryCar cars = loadInventoryCar(broken, log);
    InventoryGlobalPrefs global = loadInventoryGlobalPrefs(missing, log);
    EXPECT_TRUE(cars.inventoryItem.empty());
    EXPECT_TRUE(cars.b_Countdown);
    EXPECT_TRUE(global.inventoryItem.empty());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], broken.string() +
                            ": is not valid JSON: line 1, column 41: syntax error while parsing object - unexpected "
                            "end of input; expected '}' (using empty defaults)");
    EXPECT_EQ(lines[1], missing.string() + ": does not exist (using empty defaults)");
    // The same file through the throwing layer: no log and no fallback.
    EXPECT_THROW(readInventoryCar(broken), pr::DataError);
    fs::remove_all(dir);
}
