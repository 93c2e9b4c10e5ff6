// Car definitions from data: the game's own file loads, and a malformed one names the file (as the
// caller gave its path), the field and the problem instead of ending the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "content/car_templates.h"

namespace fs = std::filesystem;

// Checks the reader of car definitions from both sides: the game's own file must give complete
// cars that differ from each other, and a table of broken texts must each raise pr::DataError. The
// first test compares every car with the ones before it, so each pair is checked once. The second
// writes each text to the same relative path, reads it back and compares the reported file and
// field. It changes the working directory of the whole process while it runs, and puts it back at
// the end.
TEST(CarDefs, TheGamesCarsLoad) {
    const std::vector<CarDef> cars = readCarDefs(fs::path(POCKETRACE_DATA_DIR) / "cars.json");
    ASSERT_GE(cars.size(), 8u);
    for (size_t i = 0; i < cars.size(); ++i) {
        const CarDef& c = cars[i];
        EXPECT_FALSE(c.displayName.empty());
        EXPECT_GE(c.price, 0);
        EXPECT_GT(c.mass, 0.0f);
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(c.price, cars[j].price) << c.name << " " << cars[j].name;
            EXPECT_NE(c.displayName, cars[j].displayName);
            // Each car looks like itself: another colour, or another shape.
            EXPECT_TRUE(c.bodyColor != cars[j].bodyColor || c.body != cars[j].body) << c.name << " " << cars[j].name;
        }
    }
}

TEST(CarDefs, AMalformedFileNamesItsPathTheFieldAndTheProblem) {
    // A valid name and price without the closing brace, so a case can append one bad field and be
    // sure that field is what gets refused.
    const std::string car = R"("name": "Car_X", "price": 100)";
    // The field is the path expected in the error, and is empty when the text does not parse at
    // all. Numbers are refused for their range as well as their type: 3000000000 is above the
    // 32-bit limit of 2147483647, and 1e39 is above the largest float, about 3.4e38. A repeated
    // name or price is reported on the later car, cars[1].
    struct Case {
        std::string text, field;
    } cases[] = {
        {"{", ""},
        {R"({"cars": {}})", "cars"},
        {R"({"cars":[{"name":"0","displayName":0, "price": 1}]})", "cars[0].displayName"},
        {R"({"cars":[{"name":[], "price": 1}]})", "cars[0].name"},
        {R"({"cars":[{"name":"A"}]})", "cars[0].price"},
        {R"({"cars":[{"name":"A", "price": 3000000000}]})", "cars[0].price"},
        {R"({"cars":[{"name":"A", "price": 18446744073709551615}]})", "cars[0].price"},
        {R"({"cars":[{"name":"A", "price": 1e20}]})", "cars[0].price"},
        {R"({"cars":[{"name":"A", "price": -1}]})", "cars[0].price"},
        {"{\"cars\":[{" + car + R"(, "mass": 1e39}]})", "cars[0].mass"},
        {"{\"cars\":[{" + car + R"(, "mass": 0}]})", "cars[0].mass"},
        {"{\"cars\":[{" + car + R"(, "drag": "none"}]})", "cars[0].drag"},
        {"{\"cars\":[{" + car + R"(, "size": 3}]})", "cars[0].size"},
        {"{\"cars\":[{" + car + R"(, "size": {"length": 1e9}}]})", "cars[0].size.length"},
        {"{\"cars\":[{" + car + R"(, "bodyColor": [2, 0, 0]}]})", "cars[0].bodyColor[0]"},
        {"{\"cars\":[{" + car + R"(, "tuning": {"MaxSpeed": 1e300}}]})", "cars[0].tuning.MaxSpeed"},
        {"{\"cars\":[{" + car + R"(, "tuning": {"com": [0, 1e300, 0]}}]})", "cars[0].tuning.com[1]"},
        {"{\"cars\":[{" + car + R"(, "tuning": {"curveRotation": [[0, 1e300]]}}]})",
         "cars[0].tuning.curveRotation[0]"},
        {"{\"cars\":[{" + car + "}, {" + car + "}]}", "cars[1].name"},
        {"{\"cars\":[{" + car + R"(}, {"name": "Car_Y", "price": 100}]})", "cars[1].price"},
        {"{\"cars\":[{" + car + R"(, "body": "tank"}]})", "cars[0].body"},
    };
    // A relative path, as a player or a tester would give it: the messages show it as given.
    const fs::path dir = fs::temp_directory_path() / ("pocketrace_cars_" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    fs::create_directories(dir);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    const fs::path file = fs::path("data") / "cars.json";
    fs::create_directories("data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. Opening it also empties the file left by the previous case.
        std::ofstream(file) << c.text;
        try {
            readCarDefs(file);
            ADD_FAILURE() << "accepted";
        } catch (const pr::DataError& e) {
            EXPECT_EQ(e.file(), "data/cars.json");
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_FALSE(e.problem().empty());
        }
    }
    // Leave the directory before deleting it, as it is the current one; later tests also need the
    // old working directory.
    fs::current_path(here);
    fs::remove_all(dir);
}
