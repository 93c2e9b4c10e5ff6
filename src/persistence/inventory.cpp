/*
 * Turns the two designer JSON files into their structs in three layers. The load functions call
 * the read functions, which parse a file and hand the document to the FromJson functions; these
 * walk it through Fields, which checks names and types and builds the path for each message.
 * Problems travel upwards as pr::DataError until loadOrDefault logs them and returns a default
 * struct. A file is therefore taken whole or not at all: one bad field discards everything read
 * before it.
 */
#include "persistence/inventory.h"
#include "platform/core/data_file.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/data_error.h"

using nlohmann::json;

namespace {

/// Field-by-field reading of one JSON object, with the field's path for messages.
class Fields {
  public:
    // The readers below treat an absent field as normal, so a misspelt name would pass unnoticed;
    // checking every name against `known` here prevents that. A field newly read by a caller must
    // also be added to its `known` list, or files that use it are rejected.
    Fields(const json& j, const std::string& file, std::string path,
           std::initializer_list<std::string_view> known)
        : j_(j), file_(file), path_(std::move(path)) {
        if (!j.is_object())
            throw pr::DataError(file_, path_.empty() ? "(top level)" : path_, "expected an object");
        for (auto& [name, value] : j.items()) {
            bool ok = false;
            for (std::string_view k : known)
                ok = ok || k == name;
            if (!ok) throw pr::DataError(file_, at(name), "unknown field");
        }
    }
    // With path "inventoryItem[1]", at("Cars") gives "inventoryItem[1].Cars"; at the top level,
    // where the path is empty, it gives just "Cars".
    std::string at(std::string_view name) const {
        return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    }
    const std::string& file() const { return file_; }

    // `out` is left untouched when the field is absent, which is how the struct's own initialisers
    // act as the defaults. A field present as null is not a boolean and throws.
    void read(std::string_view name, bool& out) const {
        if (const json* v = find(name)) {
            if (!v->is_boolean()) throw pr::DataError(file_, at(name), "expected true or false");
            out = v->get<bool>();
        }
    }
    void read(std::string_view name, float& out) const {
        if (const json* v = find(name)) {
            if (!v->is_number()) throw pr::DataError(file_, at(name), "expected a number");
            // Speed and steering offsets of the mobile switches.
            out = pr::checkedNumber(v->get<double>(), file_, at(name), -100.0, 100.0);
        }
    }
    /// A template name: a non-empty string, or null / "" for none when `optional`.
    void readName(std::string_view name, std::string& out, bool optional) const {
        if (const json* v = find(name)) out = nameOf(*v, at(name), optional);
    }
    // Shared by single names and list entries, so `where` comes from the caller. When optional,
    // null and "" both end up as an empty string, and callers need to test only for that.
    std::string nameOf(const json& v, const std::string& where, bool optional) const {
        if (optional && v.is_null()) return {};
        if (!v.is_string()) throw pr::DataError(file_, where, "expected a template name (a string)");
        std::string s = v.get<std::string>();
        if (s.empty() && !optional) throw pr::DataError(file_, where, "a template name must not be empty");
        return s;
    }
    // Appends to `out` without clearing it, so callers pass a fresh vector. List entries are never
    // optional: an empty third name in list_Cars is reported at "list_Cars[2]", prefixed by the
    // object's path.
    void readNames(std::string_view name, std::vector<std::string>& out) const {
        if (const json* v = array(name))
            for (size_t i = 0; i < v->size(); ++i)
                out.push_back(nameOf((*v)[i], at(name) + "[" + std::to_string(i) + "]", false));
    }
    void readBools(std::string_view name, std::vector<bool>& out) const {
        if (const json* v = array(name))
            for (size_t i = 0; i < v->size(); ++i) {
                if (!(*v)[i].is_boolean())
                    throw pr::DataError(file_, at(name) + "[" + std::to_string(i) + "]",
                                        "expected true or false");
                out.push_back((*v)[i].get<bool>());
            }
    }
    /// The array under name, or null when absent.
    const json* array(std::string_view name) const {
        // Null means absent only; a field of another type, JSON null included, throws, so callers
        // can skip a null result without hiding a mistake.
        const json* v = find(name);
        if (v && !v->is_array()) throw pr::DataError(file_, at(name), "expected an array");
        return v;
    }

  private:
    // The pointer leads into the parsed document, so it is valid only while that document lives
    // unchanged.
    const json* find(std::string_view name) const {
        auto it = j_.find(name);
        return it == j_.end() ? nullptr : &*it;
    }
    // The document and the file name are held by reference and must outlive this object; the path
    // is an own copy because callers build it as a temporary.
    const json& j_;
    const std::string& file_;
    std::string path_;
};

json parseFile(const std::filesystem::path& file) {
    return pr::parseDataJson(pr::readDataFile(file), file.string());
}

// Catches pr::DataError alone, which is enough because the read functions convert JSON library
// exceptions to it. The result is a fresh T{}, never a half-filled one.
template <class T>
T loadOrDefault(const std::filesystem::path& file, pr::Log& log, T (*read)(const std::filesystem::path&)) {
    try {
        return read(file);
    } catch (const pr::DataError& e) {
        log.error(std::string(e.what()) + " (using empty defaults)");
        return T{};
    }
}

}  // namespace

// The closing comparison needs at least two slots and is sensitive to order: Car_01, Car_02
// against Car_02, Car_01 is refused. Slots from index 2 on may list different cars.
InventoryCar inventoryCarFromJson(const json& j, const std::string& file) {
    Fields f(j, file, "",
             {"inventoryItem", "b_mobile", "mobileMaxSpeedOffset", "mobileWheelStearingOffsetReactivity",
              "b_Countdown", "b_LapCounter"});
    InventoryCar inv;
    f.read("b_mobile", inv.b_mobile);
    f.read("mobileMaxSpeedOffset", inv.mobileMaxSpeedOffset);
    f.read("mobileWheelStearingOffsetReactivity", inv.mobileWheelStearingOffsetReactivity);
    f.read("b_Countdown", inv.b_Countdown);
    f.read("b_LapCounter", inv.b_LapCounter);
    if (const json* items = f.array("inventoryItem")) {
        for (size_t i = 0; i < items->size(); ++i) {
            Fields item((*items)[i], file, "inventoryItem[" + std::to_string(i) + "]", {"Cars"});
            // An entry without "Cars" still adds an empty list, so the slots after it keep their
            // index.
            ItemCar car;
            item.readNames("Cars", car.Cars);
            inv.inventoryItem.push_back(std::move(car));
        }
    }
    // Ownership is kept once for both local players, by car index, so their lists must agree.
    if (inv.inventoryItem.size() >= 2 && inv.inventoryItem[0].Cars != inv.inventoryItem[1].Cars)
        throw pr::DataError(file, "inventoryItem[1].Cars",
                            "must list the same cars in the same order as inventoryItem[0].Cars");
    return inv;
}

InventoryGlobalPrefs inventoryGlobalPrefsFromJson(const json& j, const std::string& file) {
    Fields f(j, file, "", {"inventoryItem"});
    InventoryGlobalPrefs inv;
    if (const json* items = f.array("inventoryItem")) {
        for (size_t i = 0; i < items->size(); ++i) {
            Fields item((*items)[i], file, "inventoryItem[" + std::to_string(i) + "]",
                        {"b_TestMode", "Canvas_TestMode", "list_Cars", "list_playerType"});
            // Created anew for each entry, so a field missing in one starts from its default and
            // not from the previous entry's value.
            ItemGlobalPrefs g;
            item.read("b_TestMode", g.b_TestMode);
            item.readName("Canvas_TestMode", g.Canvas_TestMode, true);
            item.readNames("list_Cars", g.list_Cars);
            item.readBools("list_playerType", g.list_playerType);
            inv.inventoryItem.push_back(std::move(g));
        }
    }
    return inv;
}

InventoryCar readInventoryCar(const std::filesystem::path& file) {
    // Parsing and field reading are both inside the try, so callers have one exception type to
    // handle. The string from file.string() lives until the call returns, long enough for the
    // reference Fields keeps.
    try {
        return inventoryCarFromJson(parseFile(file), file.string());
    } catch (const json::exception& e) {
        throw pr::DataError(file.string(), "", std::string("cannot be read: ") + e.what());
    }
}

InventoryGlobalPrefs readInventoryGlobalPrefs(const std::filesystem::path& file) {
    try {
        return inventoryGlobalPrefsFromJson(parseFile(file), file.string());
    } catch (const json::exception& e) {
        throw pr::DataError(file.string(), "", std::string("cannot be read: ") + e.what());
    }
}

// Bad content does not reach the caller as an exception; it gets an inventory with no slots, so
// code indexing inventoryItem must check its size first.
InventoryCar loadInventoryCar(const std::filesystem::path& file, pr::Log& log) {
    return loadOrDefault<InventoryCar>(file, log, &readInventoryCar);
}

InventoryGlobalPrefs loadInventoryGlobalPrefs(const std::filesystem::path& file, pr::Log& log) {
    return loadOrDefault<InventoryGlobalPrefs>(file, log, &readInventoryGlobalPrefs);
}
