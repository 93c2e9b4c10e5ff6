#include "ai/difficulty_manager.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

template <class T>
std::vector<T> list(const json& level, const char* key, const std::string& file, const std::string& where) {
    const std::string field = where + "." + key;
    if (!level.contains(key)) throw pr::DataError(file, field, "is missing");
    const json& a = level[key];
    if (!a.is_array() || a.empty()) throw pr::DataError(file, field, "must be a non-empty array");
    std::vector<T> out;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string f = field + std::string("[") + std::to_string(i) + "]";
        if constexpr (std::is_same_v<T, int>) {
            if (!a[i].is_number_integer()) throw pr::DataError(file, f, "must be a whole number");
            const long v = a[i].get<long>();
            if (v < 0 || v > 100) throw pr::DataError(file, f, "is a chance in percent, 0 to 100");
            out.push_back(int(v));
        } else {
            if (!a[i].is_number()) throw pr::DataError(file, f, "must be a number");
            out.push_back(a[i].get<float>());
        }
    }
    return out;
}

}  // namespace

std::vector<_difficulties> readDifficulties(const std::filesystem::path& path) {
    const std::string file = path.string();
    std::ifstream in(path);
    if (!in) throw pr::DataError(file, "", "cannot be opened");
    json j;
    try {
        in >> j;
    } catch (const json::exception& e) {
        throw pr::DataError(file, "", std::string("is not valid JSON: ") + e.what());
    }
    if (!j.is_object() || !j.contains("difficulties") || !j["difficulties"].is_array() ||
        j["difficulties"].empty())
        throw pr::DataError(file, "difficulties", "must be a non-empty array of levels");
    std::vector<_difficulties> levels;
    const json& arr = j["difficulties"];
    for (size_t i = 0; i < arr.size(); ++i) {
        const std::string where = std::string("difficulties[") + std::to_string(i) + "]";
        const json& l = arr[i];
        if (!l.is_object()) throw pr::DataError(file, where, "a level is an object");
        _difficulties d;
        d.name = l.value("name", std::string());
        d.addGlobalSpeedOffset = list<float>(l, "addGlobalSpeedOffset", file, where);
        d.waypointSuccesRate = list<int>(l, "waypointSuccesRate", file, where);
        d.waypointMinTarget = list<float>(l, "waypointMinTarget", file, where);
        d.waypointMaxTarget = list<float>(l, "waypointMaxTarget", file, where);
        d.speedSuccesRate = list<int>(l, "speedSuccesRate", file, where);
        d.speedOffset = list<float>(l, "speedOffset", file, where);
        d.rotationSuccesRate = list<int>(l, "rotationSuccesRate", file, where);
        d.rotationOffset = list<float>(l, "rotationOffset", file, where);
        const size_t n = d.columns();
        const std::pair<const char*, size_t> sizes[] = {{"waypointSuccesRate", d.waypointSuccesRate.size()},
                                                        {"waypointMinTarget", d.waypointMinTarget.size()},
                                                        {"waypointMaxTarget", d.waypointMaxTarget.size()},
                                                        {"speedSuccesRate", d.speedSuccesRate.size()},
                                                        {"speedOffset", d.speedOffset.size()},
                                                        {"rotationSuccesRate", d.rotationSuccesRate.size()},
                                                        {"rotationOffset", d.rotationOffset.size()}};
        for (auto& [key, size] : sizes)
            if (size != n)
                throw pr::DataError(file, where + "." + key,
                                    std::string("has ") + std::to_string(size) +
                                        " entries; addGlobalSpeedOffset has " + std::to_string(n) +
                                        " (one per computer car)");
        levels.push_back(std::move(d));
    }
    return levels;
}
