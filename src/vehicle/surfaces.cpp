/*
 * Builds the surface table from a JSON array, one record per element in the same order, so the
 * array's first element becomes the default surface. A record starts from the struct's defaults
 * and is overwritten key by key; the first bad value throws, so a caller gets a whole table or
 * none. An empty array is accepted and gives a table without records.
 */
#include "vehicle/surfaces.h"

#include <nlohmann/json.hpp>

namespace {
constexpr double kMaxGrip = 10000.0;  // grip, brake and slide values of a surface record
}  // namespace

grip_Datas grip_Datas::fromJson(const nlohmann::json& j, const std::string& file, const std::string& field) {
    if (!j.is_array()) throw pr::DataError(file, field, "expected an array of surfaces");
    grip_Datas g;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& s = j[i];
        // The path put in error messages: for field "grip", the second element is "grip[1]" and
        // its brake value "grip[1].brakeForce".
        const std::string where = field + "[" + std::to_string(i) + "]";
        if (!s.is_object()) throw pr::DataError(file, where, "a surface is an object");
        _Surface rec;
        auto num = [&](const char* key, float& out) {
            if (!s.contains(key)) return;
            if (!s[key].is_number()) throw pr::DataError(file, where + "." + key, "must be a number");
            out = pr::checkedNumber(s[key].get<double>(), file, where + "." + key, -kMaxGrip, kMaxGrip);
        };
        if (s.contains("tag")) {
            if (!s["tag"].is_string()) throw pr::DataError(file, where + ".tag", "must be a string");
            rec._Tag = s["tag"].get<std::string>();
        }
        num("coeffZWhenCarIsSlow", rec.CoeffZWhenCarIsSlow);
        num("brakeForce", rec.BrakeForce);
        num("gripForward", rec.GripForward);
        // The share of top speed a car reaches on its own there: below 0.1 a car could not leave it.
        if (rec.GripForward < 0.1f || rec.GripForward > 1.0f)
            throw pr::DataError(file, where + ".gripForward", "must be from 0.1 to 1 (a share of the top speed)");
        num("slideCoeff", rec.SlideCoeff);
        num("slideEulerAngleY", rec.SlideEulerAngleY);
        g.listOfSurface.push_back(rec);
    }
    return g;
}
