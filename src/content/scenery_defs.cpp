// Reading a track's placed scenery (data/scenery/<track file>.json): every field checked, each problem
// named with its file and field, as the track files are.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "content/track.h"
#include "platform/core/data_file.h"

namespace content {
namespace {

using nlohmann::json;

// The error text in readScenery spells these names out again, so a new kind has to be added in
// both places.
constexpr const char* kKinds[] = {"grandstand", "tyreWall", "banner", "building", "bridge", "pond"};
constexpr size_t kMaxProps = 200;

struct SceneryReader {
    std::string file;
    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw pr::DataError(file, field, problem);
    }
    // Returns the key's value, from lo to hi inclusive, or the fallback, unchecked, when the key
    // is absent. The range is tested on the double, so 1.00000001 fails an upper limit of 1
    // although it would round to 1 as a float. The contains test must come first because
    // operator[] on a const json needs an existing key.
    float number(const json& o, const char* key, const std::string& field, float lo, float hi, float fallback) const {
        if (!o.contains(key)) return fallback;
        const json& j = o[key];
        const std::string f = field + "." + key;
        if (!j.is_number()) fail(f, "must be a number");
        const double v = j.get<double>();
        if (!std::isfinite(v) || v < double(lo) || v > double(hi))
            fail(f, "must be a number from " + pr::DataError::numberText(lo) + " to " + pr::DataError::numberText(hi));
        return float(v);
    }
    // Runs before an object's fields are read: it establishes that o is an object, and it turns a
    // misspelt optional key into an error where the default would otherwise be used silently.
    void onlyKeys(const json& o, const std::string& field, std::initializer_list<const char*> allowed) const {
        if (!o.is_object()) fail(field.empty() ? "(top)" : field, "must be an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                fail(field.empty() ? it.key() : field + "." + it.key(), "is not a field of this object");
    }
};

}  // namespace

namespace {

// Fills a local result and moves it into def only at the end, so a file that fails leaves def as
// it was. def must already have its sceneName and points, since the file is checked against both.
void readScenery(std::string_view text, const std::string& file, TrackDef& def) {
    SceneryReader r{file};
    const json doc = pr::parseDataJson(text, file);
    r.onlyKeys(doc, "", {"track", "clouds", "props"});
    // Optional, but when given it must match, which catches a file written for another track.
    if (doc.contains("track")) {
        if (!doc["track"].is_string() || doc["track"].get<std::string>() != def.sceneName)
            r.fail("track", "must name this track's scene, \"" + def.sceneName + "\"");
    }
    TrackPlacedScenery out;
    out.file = file;
    out.cloudCover = r.number(doc, "clouds", "", 0.0f, 1.0f, out.cloudCover);
    if (doc.contains("props")) {
        const json& a = doc["props"];
        if (!a.is_array()) r.fail("props", "must be an array");
        if (a.size() > kMaxProps) r.fail("props", "holds at most " + std::to_string(kMaxProps) + " props");
        // The upper limit for "at" depends on the track: with 12 points, 0 to 12 is accepted, 12
        // included, and 12.5 fails.
        const float points = float(def.points.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = "props[" + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"kind", "at", "side", "distance", "length", "size"});
            PlacedProp p;
            if (!a[i].contains("kind") || !a[i]["kind"].is_string()) r.fail(f + ".kind", "must be a string");
            p.kind = a[i]["kind"].get<std::string>();
            if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return p.kind == k; }))
                r.fail(f + ".kind",
                       "must be \"grandstand\", \"tyreWall\", \"banner\", \"building\", \"bridge\" or \"pond\"");
            // This field has no default; without the test, number would quietly place the prop at
            // 0.
            if (!a[i].contains("at")) r.fail(f + ".at", "is missing");
            p.at = r.number(a[i], "at", f, 0.0f, points, 0.0f);
            // An absent side keeps PlacedProp's default; left is stored as -1 and right as 1.
            if (a[i].contains("side")) {
                const json& s = a[i]["side"];
                if (!s.is_string() || (s != "left" && s != "right")) r.fail(f + ".side", "must be \"left\" or \"right\"");
                p.side = s == "left" ? -1 : 1;
            }
            p.distance = r.number(a[i], "distance", f, 0.0f, 40.0f, p.distance);
            p.length = r.number(a[i], "length", f, 0.5f, 40.0f, p.length);
            p.size = r.number(a[i], "size", f, 0.25f, 4.0f, p.size);
            out.props.push_back(p);
        }
    }
    def.placed = std::move(out);
}

}  // namespace

void parsePlacedScenery(std::string_view text, const std::string& file, TrackDef& def) {
    try {
        readScenery(text, file, def);
    } catch (const json::exception& e) {
        // Every field is checked above; this is the reader's last line against a value of a kind it did
        // not expect.
        throw pr::DataError(file, "", std::string("cannot be read: ") + e.what());
    }
}

void readPlacedScenery(const std::filesystem::path& file, TrackDef& def) {
    parsePlacedScenery(pr::readDataFile(file), file.string(), def);
}

}  // namespace content
