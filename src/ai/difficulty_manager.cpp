/*
 * Turns the JSON text of a difficulty table into checked level structs. Reading goes from file to
 * text to parsed JSON, then level by level and list by list, and the first problem found throws,
 * so a caller gets a complete table or none. Each error carries a path such as
 * difficulties[1].speedOffset[2] to locate the bad value. Exceptions from the JSON library are
 * converted, so callers see them as the same error type as the checks' own.
 */
#include "ai/difficulty_manager.h"
#include "platform/core/data_file.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

/// A list of numbers; floats lie within ±limit.
template <class T>
std::vector<T> list(const json& level, const char* key, const std::string& file, const std::string& where,
                    double limit = 0.0) {
    const std::string field = where + "." + key;
    // Must come before the lookup below: indexing a const JSON object with a missing key is
    // undefined behaviour in this library.
    if (!level.contains(key)) throw pr::DataError(file, field, "is missing");
    const json& a = level[key];
    if (!a.is_array() || a.empty()) throw pr::DataError(file, field, "must be a non-empty array");
    std::vector<T> out;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string f = field + std::string("[") + std::to_string(i) + "]";
        // The element type picks the rule: int lists are percentages and ignore limit, while float
        // lists are bounded by it.
        if constexpr (std::is_same_v<T, int>) {
            // A value written as 50.0 is rejected too, since the library stores it as a
            // floating-point number.
            if (!a[i].is_number_integer()) throw pr::DataError(file, f, "must be a whole number");
            // Range-checked as a double before narrowing. Converted straight to int, an oversized
            // value such as 4294967346 could wrap to 50 and pass.
            const double v = a[i].get<double>();
            if (!(v >= 0.0 && v <= 100.0)) throw pr::DataError(file, f, "is a chance in percent, 0 to 100");
            out.push_back(int(v));
        } else {
            if (!a[i].is_number()) throw pr::DataError(file, f, "must be a number");
            out.push_back(pr::checkedNumber(a[i].get<double>(), file, f, -limit, limit));
        }
    }
    return out;
}

// The ranges of a level's offsets: speeds in units per second, lateral targets in road widths, angles
// in degrees.
constexpr double kMaxSpeedOffset = 10.0, kMaxTarget = 10.0, kMaxAngle = 180.0;
// Computer cars per level: generous (a race has eight grid slots).
constexpr size_t kMaxColumns = 64;

std::vector<_difficulties> difficultiesFromText(std::string_view text, const std::string& file) {
    json j = pr::parseDataJson(text, file);
    // The order of these tests matters: contains is asked first because indexing a non-const
    // object with an absent key would insert a null entry.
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
        // The name is optional; without one it stays empty and the level is still accepted.
        if (l.contains("name")) {
            if (!l["name"].is_string()) throw pr::DataError(file, where + ".name", "must be a string");
            d.name = l["name"].get<std::string>();
        }
        d.addGlobalSpeedOffset = list<float>(l, "addGlobalSpeedOffset", file, where, kMaxSpeedOffset);
        d.waypointSuccesRate = list<int>(l, "waypointSuccesRate", file, where);
        d.waypointMinTarget = list<float>(l, "waypointMinTarget", file, where, kMaxTarget);
        d.waypointMaxTarget = list<float>(l, "waypointMaxTarget", file, where, kMaxTarget);
        d.speedSuccesRate = list<int>(l, "speedSuccesRate", file, where);
        d.speedOffset = list<float>(l, "speedOffset", file, where, kMaxSpeedOffset);
        d.rotationSuccesRate = list<int>(l, "rotationSuccesRate", file, where);
        d.rotationOffset = list<float>(l, "rotationOffset", file, where, kMaxAngle);
        // The first list sets the column count for the whole level. It is at least 1, because
        // list() refuses empty arrays.
        const size_t n = d.columns();
        // Capping this one list is enough, as the others must match its length below.
        if (n > kMaxColumns)
            throw pr::DataError(file, where + ".addGlobalSpeedOffset",
                                "has more than " + std::to_string(kMaxColumns) + " entries");
        // Pairs each remaining list's key with its size so that a mismatch can be reported by
        // name. A list added to the struct needs an entry here, or its length goes unchecked.
        const std::pair<const char*, size_t> sizes[] = {{"waypointSuccesRate", d.waypointSuccesRate.size()},
                                                        {"waypointMinTarget", d.waypointMinTarget.size()},
                                                        {"waypointMaxTarget", d.waypointMaxTarget.size()},
                                                        {"speedSuccesRate", d.speedSuccesRate.size()},
                                                        {"speedOffset", d.speedOffset.size()},
                                                        {"rotationSuccesRate", d.rotationSuccesRate.size()},
                                                        {"rotationOffset", d.rotationOffset.size()}};
        // Equal lengths let one car index be used across all the lists. With three entries in
        // addGlobalSpeedOffset and two in speedOffset, the level is rejected under the key
        // speedOffset.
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

}  // namespace

std::vector<_difficulties> parseDifficulties(std::string_view text, const std::string& file) {
    try {
        return difficultiesFromText(text, file);
    } catch (const json::exception& e) {
        // The last line against a value of a kind the checks above did not expect.
        throw pr::DataError(file, "", std::string("cannot be read: ") + e.what());
    }
}

std::vector<_difficulties> readDifficulties(const std::filesystem::path& path) {
    // The file is read before parseDifficulties is entered, so a read failure does not pass
    // through its catch block. The path serves as the file name in messages.
    return parseDifficulties(pr::readDataFile(path), path.string());
}
