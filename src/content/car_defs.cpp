// Reading car definitions from JSON.
#include <fstream>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/car_templates.h"
#include "platform/core/data_file.h"

namespace {

using nlohmann::json;

// The ranges of a car's numbers.
constexpr double kMaxPrice = 1.0e9;                         // coins
constexpr double kMaxDimension = 5.0;                       // body and wheel sizes
// The minimum mass stays above zero because carHandling divides by the mass.
constexpr double kMinMass = 0.01, kMaxMass = 10000.0;       // mass
constexpr double kMaxDrag = 1000.0;                         // drag and angular drag
constexpr double kMaxTuning = 1.0e6;                        // tuning values of the car component

// The kind is tested before get<double>, which throws the library's own type error on a string or
// null. That error would reach parseCarDefs without the field's name, while this one carries it.
float number(const json& j, const std::string& file, const std::string& field, double lo, double hi) {
    if (!j.is_number()) throw pr::DataError(file, field, "must be a number");
    return pr::checkedNumber(j.get<double>(), file, field, lo, hi);
}

// Exactly three elements are accepted, all held to the same range. The index is added to the field
// name, so a bad green value in the third car is reported as cars[2].bodyColor[1].
pr::Vec3 vec3(const json& j, const std::string& file, const std::string& field, double lo, double hi) {
    if (!j.is_array() || j.size() != 3) throw pr::DataError(file, field, "must be an array of 3 numbers");
    return {number(j[0], file, field + "[0]", lo, hi), number(j[1], file, field + "[1]", lo, hi),
            number(j[2], file, field + "[2]", lo, hi)};
}

// Only name and price are required. Every other absent key leaves the default that CarDef gives
// the member, and a key that is not looked up here is ignored without an error.
CarDef carFromJson(const json& c, const std::string& file, const std::string& where) {
    if (!c.is_object()) throw pr::DataError(file, where, "a car is an object");
    CarDef d;
    // Returns a reference into c, so no copy is made. The contains test must come first: c is
    // const, and operator[] on a const object has undefined behaviour for a missing key.
    auto need = [&](const char* key) -> const json& {
        if (!c.contains(key)) throw pr::DataError(file, where + "." + key, "is missing");
        return c[key];
    };
    const json& name = need("name");
    if (!name.is_string() || name.get<std::string>().empty())
        throw pr::DataError(file, where + ".name", "must be a non-empty string");
    d.name = name.get<std::string>();
    d.displayName = d.name;
    if (c.contains("displayName")) {
        if (!c["displayName"].is_string() || c["displayName"].get<std::string>().empty())
            throw pr::DataError(file, where + ".displayName", "must be a non-empty string");
        d.displayName = c["displayName"].get<std::string>();
    }
    const json& price = need("price");
    // A price written as 100.0 or 1e3 is refused, since the parser stores both as floating point.
    // The range is tested as a double before the conversion below; the upper limit of 1.0e9 fits a
    // 32-bit int, so that cast cannot overflow.
    if (!price.is_number_integer() || !(price.get<double>() >= 0.0 && price.get<double>() <= kMaxPrice))
        throw pr::DataError(file, where + ".price",
                            "must be a whole number of coins from 0 to " + pr::DataError::numberText(kMaxPrice));
    d.price = int(price.get<int64_t>());
    if (c.contains("body")) {
        const json& b = c["body"];
        const std::pair<const char*, CarBody> shapes[] = {
            {"coupe", CarBody::Coupe}, {"wedge", CarBody::Wedge}, {"pickup", CarBody::Pickup}, {"van", CarBody::Van}};
        bool known = false;
        // Matching is case-sensitive, so "Van" is refused. A body that is not a string matches no
        // word and ends in the same error.
        for (const auto& [word, shape] : shapes)
            if (b.is_string() && b.get<std::string>() == word) {
                d.body = shape;
                known = true;
            }
        if (!known) throw pr::DataError(file, where + ".body", "must be \"coupe\", \"wedge\", \"pickup\" or \"van\"");
    }
    if (c.contains("bodyColor")) d.bodyColor = vec3(c["bodyColor"], file, where + ".bodyColor", 0.0, 1.0);
    if (c.contains("accentColor")) d.accentColor = vec3(c["accentColor"], file, where + ".accentColor", 0.0, 1.0);
    if (c.contains("size")) {
        const json& s = c["size"];
        if (!s.is_object()) throw pr::DataError(file, where + ".size", "must be an object");
        // Each key is paired with the address of the member it fills, so one loop checks all five
        // sizes. The pointers refer to the local d and are used only inside this block.
        std::pair<const char*, float*> dims[] = {{"length", &d.length}, {"width", &d.width}, {"height", &d.height},
                                                 {"wheelRadius", &d.wheelRadius}, {"wheelWidth", &d.wheelWidth}};
        for (auto& [key, out] : dims) {
            if (!s.contains(key)) continue;
            *out = number(s[key], file, where + ".size." + key, 0.0, kMaxDimension);
            // Tests the stored float, so a tiny value such as 1e-60, which becomes 0 as a float,
            // is refused along with a plain 0.
            if (*out <= 0.0f) throw pr::DataError(file, where + ".size." + key, "must be above 0");
        }
    }
    if (c.contains("mass")) d.mass = number(c["mass"], file, where + ".mass", kMinMass, kMaxMass);
    if (c.contains("drag")) d.drag = number(c["drag"], file, where + ".drag", 0.0, kMaxDrag);
    if (c.contains("angularDrag"))
        d.angularDrag = number(c["angularDrag"], file, where + ".angularDrag", 0.0, kMaxDrag);
    if (c.contains("tuning")) {
        const json& t = c["tuning"];
        if (!t.is_object()) throw pr::DataError(file, where + ".tuning", "must be an object");
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string f = where + ".tuning." + it.key();
            // The key's prefix is tested before the value's kind, so "curveAcceleration" goes to
            // Curve::fromJson even when its value is an array. Otherwise an array becomes a
            // vector, and what remains must be a number: "MaxSpeed": 3.5 lands in floats. Names
            // are stored as written, and carHandling finds them by exact spelling.
            if (it.key().rfind("curve", 0) == 0)
                d.curves[it.key()] = pr::Curve::fromJson(it.value(), file, f);
            else if (it.value().is_array())
                d.vectors[it.key()] = vec3(it.value(), file, f, -kMaxTuning, kMaxTuning);
            else
                d.floats[it.key()] = number(it.value(), file, f, -kMaxTuning, kMaxTuning);
        }
    }
    return d;
}

std::vector<CarDef> carsFromText(std::string_view text, const std::string& file) {
    json j = pr::parseDataJson(text, file);
    if (!j.is_object() || !j.contains("cars") || !j["cars"].is_array())
        throw pr::DataError(file, "cars", "must be an array of cars");
    std::vector<CarDef> out;
    for (size_t i = 0; i < j["cars"].size(); ++i) {
        CarDef d = carFromJson(j["cars"][i], file, "cars[" + std::to_string(i) + "]");
        for (const CarDef& other : out) {
            if (other.name == d.name)
                throw pr::DataError(file, "cars[" + std::to_string(i) + "].name", "\"" + d.name + "\" is used twice");
            if (other.price == d.price)
                throw pr::DataError(file, "cars[" + std::to_string(i) + "].price",
                                    "equals the price of " + other.name + " (" + std::to_string(d.price) +
                                        "): prices must differ, the purchase finds the car by its price");
        }
        out.push_back(std::move(d));
    }
    if (out.empty()) throw pr::DataError(file, "cars", "needs at least one car");
    return out;
}

}  // namespace

std::vector<CarDef> parseCarDefs(std::string_view text, const std::string& file) {
    try {
        return carsFromText(text, file);
    } catch (const json::exception& e) {
        // The last line against a value of a kind the checks above did not expect.
        throw pr::DataError(file, "", std::string("cannot be read: ") + e.what());
    }
}

std::vector<CarDef> readCarDefs(const std::filesystem::path& path) {
    return parseCarDefs(pr::readDataFile(path), path.string());
}
