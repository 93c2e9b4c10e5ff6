// Reading car definitions from JSON.
#include <fstream>

#include <nlohmann/json.hpp>

#include "content/car_templates.h"

namespace {

using nlohmann::json;

float number(const json& j, const std::string& file, const std::string& field) {
    if (!j.is_number()) throw pr::DataError(file, field, "must be a number");
    return j.get<float>();
}

pr::Vec3 vec3(const json& j, const std::string& file, const std::string& field) {
    if (!j.is_array() || j.size() != 3) throw pr::DataError(file, field, "must be an array of 3 numbers");
    return {number(j[0], file, field + "[0]"), number(j[1], file, field + "[1]"), number(j[2], file, field + "[2]")};
}

CarDef carFromJson(const json& c, const std::string& file, const std::string& where) {
    if (!c.is_object()) throw pr::DataError(file, where, "a car is an object");
    CarDef d;
    auto need = [&](const char* key) -> const json& {
        if (!c.contains(key)) throw pr::DataError(file, where + "." + key, "is missing");
        return c[key];
    };
    const json& name = need("name");
    if (!name.is_string() || name.get<std::string>().empty())
        throw pr::DataError(file, where + ".name", "must be a non-empty string");
    d.name = name.get<std::string>();
    d.displayName = c.value("displayName", d.name);
    const json& price = need("price");
    if (!price.is_number_integer() || price.get<long>() < 0)
        throw pr::DataError(file, where + ".price", "must be a whole number of coins, 0 or more");
    d.price = price.get<int>();
    if (c.contains("bodyColor")) d.bodyColor = vec3(c["bodyColor"], file, where + ".bodyColor");
    if (c.contains("accentColor")) d.accentColor = vec3(c["accentColor"], file, where + ".accentColor");
    if (c.contains("size")) {
        const json& s = c["size"];
        std::pair<const char*, float*> dims[] = {{"length", &d.length}, {"width", &d.width}, {"height", &d.height},
                                                 {"wheelRadius", &d.wheelRadius}, {"wheelWidth", &d.wheelWidth}};
        for (auto& [key, out] : dims) {
            if (!s.contains(key)) continue;
            *out = number(s[key], file, where + ".size." + key);
            if (*out <= 0.0f) throw pr::DataError(file, where + ".size." + key, "must be above 0");
        }
    }
    std::pair<const char*, float*> body[] = {{"mass", &d.mass}, {"drag", &d.drag}, {"angularDrag", &d.angularDrag}};
    for (auto& [key, out] : body)
        if (c.contains(key)) *out = number(c[key], file, where + "." + key);
    if (d.mass <= 0.0f) throw pr::DataError(file, where + ".mass", "must be above 0");
    if (c.contains("tuning")) {
        const json& t = c["tuning"];
        if (!t.is_object()) throw pr::DataError(file, where + ".tuning", "must be an object");
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string f = where + ".tuning." + it.key();
            if (it.key().rfind("curve", 0) == 0)
                d.curves[it.key()] = pr::Curve::fromJson(it.value(), file, f);
            else if (it.value().is_array())
                d.vectors[it.key()] = vec3(it.value(), file, f);
            else
                d.floats[it.key()] = number(it.value(), file, f);
        }
    }
    return d;
}

}  // namespace

std::vector<CarDef> readCarDefs(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    std::ifstream in(path);
    if (!in) throw pr::DataError(file, "", "cannot be read");
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) throw pr::DataError(file, "", "is not valid JSON");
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
                                    "prices must differ (the purchase finds the car by its price)");
        }
        out.push_back(std::move(d));
    }
    if (out.empty()) throw pr::DataError(file, "cars", "needs at least one car");
    return out;
}
