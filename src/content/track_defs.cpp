// Reading track files: every field checked in one place, each problem named with its file and field.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "content/track.h"
#include "platform/core/data_file.h"

namespace content {
namespace {

using nlohmann::json;

// The ranges of a track's numbers: generous for any track a designer would draw, and small enough that
// the builder's meshes, samples and checkpoints stay a few megabytes at most.
constexpr float kMaxCoordinate = 500.0f;  // x and z of a control point, centres of respawn zones
// The height limit is checked in both directions, from -50 to 50, so a road may dip below zero.
constexpr float kMaxHeight = 50.0f;       // the road's height at a control point
// These bounds hold for the track-wide roadWidth as well as for the optional fourth number of a
// control point.
constexpr float kMinWidth = 0.8f, kMaxWidth = 12.0f;
constexpr float kMinSpacing = 0.5f, kMaxSpacing = 50.0f;
// The count is checked before the points are read, so an oversized list is refused without being
// walked.
constexpr size_t kMaxPoints = 1000;
constexpr float kMaxLineLength = 5000.0f;  // the closed polygon of the control points
constexpr float kMaxSize = 50.0f;          // wall heights, ramp and trigger lengths, zone sizes
constexpr float kMaxTuning = 10000.0f;     // grip values of the surface table, AI trigger targets

/// The reader of one file: knows the file's name for its messages.
struct Reader {
    // Handed to every DataError, so the helpers below need only the field name to build a complete
    // message.
    std::string file;

    // Since this never returns, the code after a failed check may rely on the checked condition,
    // for instance on an array having the length it indexes.
    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw pr::DataError(file, field, problem);
    }
    /// A number from lo to hi.
    float number(const json& j, const std::string& field, float lo, float hi) const {
        if (!j.is_number()) fail(field, "must be a number");
        // The value is compared as a double and narrowed only once it is in range. A number such
        // as 1e300 is therefore refused here and never reaches the conversion to float.
        const double v = j.get<double>();
        if (!std::isfinite(v) || v < double(lo) || v > double(hi))
            fail(field, "must be a number from " + pr::DataError::numberText(lo) + " to " +
                            pr::DataError::numberText(hi));
        return float(v);
    }
    /// A number above 0, at most hi.
    float positive(const json& j, const std::string& field, float hi) const {
        // Reading from -hi first gives zero and small negatives the clearer message: with hi at
        // 50, -3 is told it must be above 0, while -60 gets the range message. The test after it
        // runs on the float, so a tiny positive number that rounds to 0 is refused too.
        const float v = number(j, field, -hi, hi);
        if (v <= 0.0f) fail(field, "must be above 0");
        return v;
    }
    pr::Vec3 vec3(const json& j, const std::string& field, float lo, float hi) const {
        // The length is settled before j[0] to j[2] are touched, because indexing a const json
        // array past its end is undefined. Each component is then named by its own index in
        // messages, as in "center[1]".
        if (!j.is_array() || j.size() != 3) fail(field, "must be an array of 3 numbers");
        return {number(j[0], field + "[0]", lo, hi), number(j[1], field + "[1]", lo, hi),
                number(j[2], field + "[2]", lo, hi)};
    }
    pr::Vec3 color(const json& j, const std::string& field) const {
        if (!j.is_array() || j.size() != 3) fail(field, "must be an array of 3 numbers");
        // All three components are checked before one is read. The range test is written as a
        // negated "inside", so a value that compares false with everything would also fail.
        for (size_t i = 0; i < 3; ++i)
            if (!j[i].is_number() || !(j[i].get<double>() >= 0.0 && j[i].get<double>() <= 1.0))
                fail(field, "colour components run from 0 to 1");
        return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    }
    std::string text(const json& j, const std::string& field) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail(field, "must be a non-empty string");
        return j.get<std::string>();
    }
    // The caller must have established that the key exists, since operator[] on a const json
    // object does not insert a missing key. The result refers into the parsed document and is
    // valid only as long as that lives.
    const json& array(const json& parent, const char* key, const std::string& field) const {
        const json& a = parent[key];
        if (!a.is_array()) fail(field, "must be an array");
        return a;
    }
    /// Checks that an object has only the keys it may have.
    void onlyKeys(const json& o, const std::string& field, std::initializer_list<const char*> allowed) const {
        // Refusing anything but an object here is what allows callers to use contains() and key
        // lookups on it afterwards. An unknown key is an error, so a misspelt optional field is
        // reported instead of quietly leaving the default in place.
        if (!o.is_object()) fail(field, "must be an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                fail(field.empty() ? it.key() : field + "." + it.key(), "is not a field of this object");
    }
    // Returns a reference into the document, not a copy. An empty field stands for the top level
    // of the file, where the key is named without a leading dot.
    const json& need(const json& o, const char* key, const std::string& field) const {
        if (!o.contains(key)) fail(field.empty() ? key : field + "." + key, "is missing");
        return o[key];
    }
    /// A centre-line coordinate u: 0 ≤ u ≤ number of points.
    float coordinate(const json& j, const std::string& field, size_t points) const {
        if (!j.is_number()) fail(field, "must be a number");
        const double u = j.get<double>();
        // The upper end is included: on a closed line of 12 points, u = 12 is the same place as u
        // = 0, and allowing it lets a stretch end exactly at the seam.
        if (!(u >= 0.0 && u <= double(points)))
            fail(field, std::string("must lie on the centre line, 0 to ") + std::to_string(points) +
                            " (control points)");
        return float(u);
    }
    TrackStretch stretch(const json& o, const std::string& field, size_t points) const {
        TrackStretch s;
        s.from = coordinate(need(o, "from", field), field + ".from", points);
        s.to = coordinate(need(o, "to", field), field + ".to", points);
        // Only equality is refused, so "from" may be the larger of the two, and 0 to n passes as
        // well. The comparison is made after narrowing, so two numbers that round to the same
        // float count as equal.
        if (s.from == s.to) fail(field, "\"from\" and \"to\" must differ");
        return s;
    }
};

/// The track table's display data: "menu": {"unlockedFromStart", "leaderboard": [{"name", "time"}],
/// "backgroundScale": [x, y]}.
void readMenuData(const Reader& r, const json& m, TrackMenuData& out) {
    // Every key of the menu is optional. One that is absent leaves the value already in out
    // untouched.
    r.onlyKeys(m, "menu", {"unlockedFromStart", "leaderboard", "backgroundScale"});
    if (m.contains("unlockedFromStart")) {
        if (!m["unlockedFromStart"].is_boolean()) r.fail("menu.unlockedFromStart", "must be true or false");
        out.unlockedFromStart = m["unlockedFromStart"].get<bool>();
    }
    if (m.contains("leaderboard")) {
        const json& a = r.array(m, "leaderboard", "menu.leaderboard");
        // Checked ahead of the loop, so a list that is too long is refused before its rows are
        // looked at.
        if (a.size() > 10) r.fail("menu.leaderboard", "holds at most 10 rows");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = "menu.leaderboard[" + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"name", "time"});
            TrackLeaderRow row;
            row.name = r.text(r.need(a[i], "name", f), f + ".name");
            // The stored board separates its fields with commas.
            if (row.name.size() > 5 || row.name.find(',') != std::string::npos)
                r.fail(f + ".name", "is up to five characters, without a comma");
            const json& t = r.need(a[i], "time", f);
            // A time must be written as an integer: 61000 passes, 61000.0 does not. It is compared
            // as long long, so a number too large for an int is refused here before the conversion
            // below. The upper limit is one hour.
            if (!t.is_number_integer() || t.get<long long>() < 1 || t.get<long long>() > 3600000)
                r.fail(f + ".time", "is a time in milliseconds, a whole number 1 to 3600000");
            row.timeMs = t.get<int>();
            // Rows are kept in the order of the file; nothing here sorts them by time.
            out.leaderboard.push_back(row);
        }
    }
    if (m.contains("backgroundScale")) {
        const json& v = m["backgroundScale"];
        if (!v.is_array() || v.size() != 2) r.fail("menu.backgroundScale", "must be an array of 2 numbers");
        out.backgroundScale = {r.positive(v[0], "menu.backgroundScale[0]", 4.0f),
                               r.positive(v[1], "menu.backgroundScale[1]", 4.0f)};
    }
}

}  // namespace

// Blends linearly between the control points on either side of u. With 4 points, u = 3.25 gives i
// = 3 and f = 0.25, and the next point is point 0 because the line closes; widths 6 and 10 then
// yield 6 + 4 * 0.25 = 7.
float TrackDef::widthAt(float u) const {
    const size_t n = points.size();
    // Without points there is nothing to interpolate, and the modulo below would divide by zero.
    if (n == 0) return roadWidth;
    u = pr::repeat(u, float(n));
    // The modulo keeps the index valid even if the wrapped u comes out as n itself, which then
    // means point 0 with f = 0.
    const size_t i = size_t(u) % n;
    const float f = u - std::floor(u);
    // A width that is not above 0 means the point has none of its own. The fallback is applied to
    // each end separately, so the road eases from a point's own width to roadWidth over one
    // segment.
    const float a = points[i].width > 0.0f ? points[i].width : roadWidth;
    const float b = points[(i + 1) % n].width > 0.0f ? points[(i + 1) % n].width : roadWidth;
    return a + (b - a) * f;
}

// The first record of the surface table stands for the road itself, so the order of the records
// matters: putting another one in front changes the tag returned here.
std::string TrackDef::roadTag() const {
    return surfaceTable.listOfSurface.empty() ? std::string("Asphalt") : surfaceTable.listOfSurface[0]._Tag;
}

namespace {

// Builds the whole definition or throws at the first problem, so a caller never receives a
// half-read track. The order of the sections matters: the centre line comes first because its
// point count bounds every later coordinate, and the surface table is read before the surfaces
// that refer to it. Optional sections that are absent keep the defaults of TrackDef.
TrackDef trackFromText(std::string_view text, const std::string& file) {
    Reader r{file};
    json j = pr::parseDataJson(text, file);
    r.onlyKeys(j, "",
               {"displayName", "sceneName", "roadWidth", "checkpointSpacing", "centreLine", "walls",
                "surfaces", "surfaceTable", "ramps", "triggersAI", "respawnZones", "look", "scenery", "menu"});
    TrackDef d;
    d.file = r.file;
    d.displayName = r.text(r.need(j, "displayName", ""), "displayName");
    d.sceneName = r.text(r.need(j, "sceneName", ""), "sceneName");
    if (j.contains("roadWidth")) d.roadWidth = r.number(j["roadWidth"], "roadWidth", kMinWidth, kMaxWidth);
    if (j.contains("checkpointSpacing"))
        d.checkpointSpacing = r.number(j["checkpointSpacing"], "checkpointSpacing", kMinSpacing, kMaxSpacing);

    // The centre line.
    const json& line = r.need(j, "centreLine", "");
    if (!line.is_array() || line.size() < 4 || line.size() > kMaxPoints)
        r.fail("centreLine", "must be an array of 4 to " + std::to_string(kMaxPoints) + " control points");
    for (size_t i = 0; i < line.size(); ++i) {
        const std::string f = std::string("centreLine[") + std::to_string(i) + "]";
        const json& p = line[i];
        if (!p.is_array() || (p.size() != 3 && p.size() != 4))
            r.fail(f, "a control point is [x, height, z] or [x, height, z, width]");
        TrackPoint tp;
        // The order in the file is x, height, z, and the height has its own, tighter range.
        tp.position = {r.number(p[0], f + "[0]", -kMaxCoordinate, kMaxCoordinate),
                       r.number(p[1], f + "[1]", -kMaxHeight, kMaxHeight),
                       r.number(p[2], f + "[2]", -kMaxCoordinate, kMaxCoordinate)};
        // With three numbers the point keeps the default width of TrackPoint.
        if (p.size() == 4) tp.width = r.number(p[3], f + "[3]", kMinWidth, kMaxWidth);
        // The distance is measured in all three axes, so (0, 0, 0) followed by (0.03, 0, 0.03) is
        // about 0.042 apart and refused. Only neighbours are compared, which leaves a line free to
        // return to an earlier place.
        if (!d.points.empty() && glm::length(tp.position - d.points.back().position) < 0.05f)
            r.fail(f, "lies on the control point before it");
        d.points.push_back(tp);
    }
    // The loop above never compares the last point with the first, yet they are neighbours on the
    // closed line. This catches a file that repeats its first point to close the loop.
    if (glm::length(d.points.front().position - d.points.back().position) < 0.05f)
        r.fail("centreLine", "the last control point lies on the first (the line closes by itself)");
    // The upper limit for every "from", "to" and "at" read below.
    const size_t n = d.points.size();
    // Sums the straight edges between control points, including the closing one through the
    // modulo: a square with sides of 100 counts as 400.
    float polygon = 0.0f;
    for (size_t i = 0; i < n; ++i)
        polygon += glm::length(d.points[(i + 1) % n].position - d.points[i].position);
    if (polygon > kMaxLineLength)
        r.fail("centreLine", "the line is longer than " + pr::DataError::numberText(kMaxLineLength) + " units");

    if (j.contains("walls")) {
        const json& a = r.array(j, "walls", "walls");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("walls[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"side", "from", "to", "height", "offset"});
            TrackWall w;
            w.range = r.stretch(a[i], f, n);
            const std::string side = r.text(r.need(a[i], "side", f), f + ".side");
            // The word becomes a sign: -1 for left, 1 for right, 0 for both. Any other word
            // throws, so no wall is stored with an unchosen side.
            if (side == "left")
                w.side = -1;
            else if (side == "right")
                w.side = 1;
            else if (side == "both")
                w.side = 0;
            else
                r.fail(f + ".side", "must be \"left\", \"right\" or \"both\"");
            if (a[i].contains("height")) w.height = r.positive(a[i]["height"], f + ".height", kMaxSize);
            // Unlike the height, an offset of 0 is allowed.
            if (a[i].contains("offset")) w.offset = r.number(a[i]["offset"], f + ".offset", 0.0f, 10.0f);
            d.walls.push_back(w);
        }
    }

    if (j.contains("surfaceTable"))
        d.surfaceTable = grip_Datas::fromJson(j["surfaceTable"], r.file, "surfaceTable");
    // Collected after the optional table has been read, so it holds the tags of whichever table
    // the track ends up with, the file's or the default one.
    std::set<std::string> known;
    for (const _Surface& s : d.surfaceTable.listOfSurface)
        known.insert(s._Tag);
    if (j.contains("surfaces")) {
        const json& a = r.array(j, "surfaces", "surfaces");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("surfaces[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"tag", "from", "to", "color"});
            TrackSurface s;
            s.range = r.stretch(a[i], f, n);
            s.tag = r.text(r.need(a[i], "tag", f), f + ".tag");
            // Tags are matched exactly, including case: "grass" does not find a record named
            // "Grass".
            if (!known.count(s.tag)) r.fail(f + ".tag", "\"" + s.tag + "\" has no record in surfaceTable");
            if (a[i].contains("color")) s.color = r.color(a[i]["color"], f + ".color");
            d.surfaces.push_back(s);
        }
    }

    if (j.contains("ramps")) {
        const json& a = r.array(j, "ramps", "ramps");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("ramps[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"at", "length", "height", "landing"});
            TrackRamp rp;
            rp.at = r.coordinate(r.need(a[i], "at", f), f + ".at", n);
            if (a[i].contains("length")) rp.length = r.positive(a[i]["length"], f + ".length", kMaxSize);
            if (a[i].contains("height")) rp.height = r.positive(a[i]["height"], f + ".height", kMaxSize);
            // Derived from the length just read, so it has to come after that line and before the
            // file's own landing: a length of 4 gives a landing of 8 unless the file says
            // otherwise.
            rp.landing = 2.0f * rp.length;
            if (a[i].contains("landing")) rp.landing = r.number(a[i]["landing"], f + ".landing", 0.0f, kMaxSize);
            // Height over length is the slope, so 3 over 3 is exactly 45° and passes, while 3.5
            // over 3 fails. The test comes after both fields, so a file that sets only one of them
            // is checked against the default of the other.
            if (rp.height > rp.length) r.fail(f + ".height", "a ramp steeper than 45° cannot be driven");
            // A landing of 0 is valid and skips this test. The derived landing cannot fail it,
            // since the height is already no greater than the length and the landing is twice
            // that.
            if (rp.landing > 0.0f && rp.height > rp.landing)
                r.fail(f + ".landing", "a landing slope steeper than 45° cannot be driven");
            d.ramps.push_back(rp);
        }
    }

    if (j.contains("triggersAI")) {
        const json& a = r.array(j, "triggersAI", "triggersAI");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("triggersAI[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"at", "length", "allowRandomValue", "targets", "successRate"});
            TrackTriggerAI t;
            t.at = r.coordinate(r.need(a[i], "at", f), f + ".at", n);
            if (a[i].contains("length")) t.length = r.positive(a[i]["length"], f + ".length", kMaxSize);
            // The three arrays run in parallel, one entry per car. The length of allowRandomValue
            // sets the count, and the other two must match it before the loop uses the same index
            // k on all three.
            const json& allow = r.need(a[i], "allowRandomValue", f);
            const json& targets = r.need(a[i], "targets", f);
            const json& rates = r.need(a[i], "successRate", f);
            if (!allow.is_array() || allow.empty())
                r.fail(f + ".allowRandomValue", "must be a non-empty array (one per car)");
            if (!targets.is_array() || targets.size() != allow.size())
                r.fail(f + ".targets", "must have one entry per car, as allowRandomValue");
            if (!rates.is_array() || rates.size() != allow.size())
                r.fail(f + ".successRate", "must have one entry per car, as allowRandomValue");
            for (size_t k = 0; k < allow.size(); ++k) {
                const std::string idx = std::string("[") + std::to_string(k) + "]";
                if (!allow[k].is_boolean()) r.fail(f + ".allowRandomValue" + idx, "must be true or false");
                t.allowRandomValue.push_back(allow[k].get<bool>());
                t.targets.push_back(r.number(targets[k], f + ".targets" + idx, -kMaxTuning, kMaxTuning));
                // The chance is an integer from 0 to 100, not a fraction: a quarter is written 25,
                // and 0.25 is refused.
                if (!rates[k].is_number_integer() || rates[k].get<long>() < 0 || rates[k].get<long>() > 100)
                    r.fail(f + ".successRate" + idx, "is a chance in percent, a whole number 0 to 100");
                t.successRate.push_back(rates[k].get<int>());
            }
            // Moved because the trigger owns three vectors; t is not used after this.
            d.triggersAI.push_back(std::move(t));
        }
    }

    if (j.contains("respawnZones")) {
        const json& a = r.array(j, "respawnZones", "respawnZones");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("respawnZones[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"center", "size"});
            TrackZone z;
            // A zone is placed in world coordinates, not along the centre line as the other
            // sections are.
            z.center = r.vec3(r.need(a[i], "center", f), f + ".center", -kMaxCoordinate, kMaxCoordinate);
            // Sizes may reach 1000, the full span from -500 to 500. The negative lower bound lets
            // a zero or negative size through to the check below, which has the more helpful
            // message.
            z.size = r.vec3(r.need(a[i], "size", f), f + ".size", -2.0f * kMaxCoordinate, 2.0f * kMaxCoordinate);
            if (z.size.x <= 0.0f || z.size.y <= 0.0f || z.size.z <= 0.0f)
                r.fail(f + ".size", "must be above 0 on every axis");
            d.respawnZones.push_back(z);
        }
    }

    if (j.contains("look")) {
        const json& l = j["look"];
        r.onlyKeys(l, "look", {"road", "kerb", "line", "grass", "sky", "wall"});
        // Pairs each key with the colour it fills, so one loop serves them all. A new colour has
        // to be added both here and in the list of allowed keys above, or it will be refused or
        // ignored. Colours left out keep their defaults.
        std::pair<const char*, pr::Vec3*> colours[] = {{"road", &d.look.road}, {"kerb", &d.look.kerb},
                                                       {"line", &d.look.line}, {"grass", &d.look.grass},
                                                       {"sky", &d.look.sky},   {"wall", &d.look.wall}};
        for (auto& [key, out] : colours)
            if (l.contains(key)) *out = r.color(l[key], std::string("look.") + key);
    }

    if (j.contains("scenery")) {
        const json& s = j["scenery"];
        r.onlyKeys(s, "scenery", {"trees", "seed", "theme", "props"});
        if (s.contains("theme")) {
            if (!s["theme"].is_string()) r.fail("scenery.theme", "must be \"meadow\", \"harbour\" or \"hilltop\"");
            // Stored before it is compared. That does no harm, because a failure throws and d is
            // discarded with it.
            d.sceneryTheme = s["theme"].get<std::string>();
            if (d.sceneryTheme != "meadow" && d.sceneryTheme != "harbour" && d.sceneryTheme != "hilltop")
                r.fail("scenery.theme", "must be \"meadow\", \"harbour\" or \"hilltop\"");
        }
        if (s.contains("props")) {
            if (!s["props"].is_number_integer() || s["props"].get<long>() < 0 || s["props"].get<long>() > 2000)
                r.fail("scenery.props", "must be a whole number 0 to 2000");
            d.props = s["props"].get<int>();
        }
        if (s.contains("trees")) {
            if (!s["trees"].is_number_integer() || s["trees"].get<long>() < 0 ||
                s["trees"].get<long>() > 2000)
                r.fail("scenery.trees", "must be a whole number 0 to 2000");
            d.trees = s["trees"].get<int>();
        }
        if (s.contains("seed")) {
            // Compared as a double, which holds both int limits exactly. A huge unsigned number
            // such as 18446744073709551615 stays huge in this comparison and is refused, where a
            // conversion to a signed integer could wrap it into range.
            if (!s["seed"].is_number_integer() || s["seed"].get<double>() < -2147483648.0 ||
                s["seed"].get<double>() > 2147483647.0)
                r.fail("scenery.seed", "must be a whole number from -2147483648 to 2147483647");
            d.scenerySeed = s["seed"].get<int>();
        }
    }
    if (j.contains("menu")) readMenuData(r, j["menu"], d.menu);
    return d;
}

}  // namespace

// Turns the JSON library's exceptions into DataError, so a caller has one type to catch for bad
// content. A DataError from the field checks passes through unchanged, with its field name intact.
TrackDef parseTrackDef(std::string_view text, const std::string& file) {
    try {
        return trackFromText(text, file);
    } catch (const nlohmann::json::exception& e) {
        // Every field is checked above; this is the loader's last line against a value of a kind it did
        // not expect.
        throw pr::DataError(file, "", std::string("cannot be read: ") + e.what());
    }
}

// The path becomes the file name in messages and in TrackDef::file.
TrackDef readTrackDef(const std::filesystem::path& path) {
    return parseTrackDef(pr::readDataFile(path), path.string());
}

// A faulty track file costs only that track: its error is logged and the loop moves on. The result
// may therefore hold fewer tracks than the folder has files, or none, and a caller has to cope
// with an empty list.
std::vector<TrackDef> loadTrackDefs(const std::filesystem::path& folder, pr::Log& log) {
    std::vector<std::filesystem::path> files;
    // Passing an error code makes a missing or unreadable folder produce an empty loop instead of
    // an exception; the code is examined after the loop.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        // The comparison is case-sensitive, so "oval.JSON" is passed over without a message.
        if (e.path().extension() != ".json") continue;
        // Kept apart from ec, so that trouble with a single entry is not taken for a failure to
        // read the folder.
        std::error_code kind;
        if (e.is_regular_file(kind))
            files.push_back(e.path());
        else  // a folder or anything else named like a track file: said, never skipped in silence
            log.error("track left out: " + e.path().string() + ": is " +
                      (e.is_directory(kind) ? "a folder" : "not a regular file") + ", not a track file");
    }
    // An unreadable folder also leaves the list empty, so this case is tested first and only one
    // of the two messages appears.
    if (ec)
        log.error("tracks: cannot read the folder " + folder.string() + ": " + ec.message());
    else if (files.empty())
        log.error("tracks: the folder " + folder.string() + " holds no track files (*.json)");
    // The order of directory iteration is unspecified. Sorting makes the order of the tracks
    // repeatable, and it also settles which of two files with the same sceneName is kept.
    std::sort(files.begin(), files.end());
    std::vector<TrackDef> defs;
    for (const auto& f : files) {
        try {
            TrackDef d = readTrackDef(f);
            // The scene name must be unique among the tracks already accepted. If a.json and
            // b.json both use the same one, a.json stays and b.json is left out through the catch
            // below.
            for (const TrackDef& other : defs)
                if (other.sceneName == d.sceneName)
                    throw pr::DataError(d.file, "sceneName",
                                        "\"" + d.sceneName + "\" is taken by " + other.file);
            const std::filesystem::path scenery = folder.parent_path() / "scenery" / f.filename();
            // Placed scenery is optional, so no file means no message. The inner try keeps a
            // faulty scenery file from costing the track itself.
            if (std::filesystem::exists(scenery, ec)) try {
                    readPlacedScenery(scenery, d);
                } catch (const pr::DataError& e) {
                    // The reader works directly on d and may have stored some pieces before it
                    // threw; resetting drops them, so the track has either all of its placed
                    // scenery or none.
                    d.placed = TrackPlacedScenery{};
                    log.error(std::string("placed scenery left out: ") + e.what());
                }
            // Reached only once every check has passed, so a rejected track never blocks a later
            // one from using its scene name.
            defs.push_back(std::move(d));
        } catch (const pr::DataError& e) {
            log.error(std::string("track left out: ") + e.what());
        }
    }
    return defs;
}

}  // namespace content
