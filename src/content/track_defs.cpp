// Reading track files: every field checked in one place, each problem named with its file and field.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "content/track.h"

namespace content {
namespace {

using nlohmann::json;

/// The reader of one file: knows the file's name for its messages.
struct Reader {
    std::string file;

    [[noreturn]] void fail(const std::string& field, const std::string& problem) const {
        throw pr::DataError(file, field, problem);
    }
    float number(const json& j, const std::string& field) const {
        if (!j.is_number()) fail(field, "must be a number");
        const float v = j.get<float>();
        if (!std::isfinite(v)) fail(field, "must be a finite number");
        return v;
    }
    float positive(const json& j, const std::string& field) const {
        const float v = number(j, field);
        if (v <= 0.0f) fail(field, "must be above 0");
        return v;
    }
    pr::Vec3 vec3(const json& j, const std::string& field) const {
        if (!j.is_array() || j.size() != 3) fail(field, "must be an array of 3 numbers");
        return {number(j[0], field + "[0]"), number(j[1], field + "[1]"), number(j[2], field + "[2]")};
    }
    pr::Vec3 color(const json& j, const std::string& field) const {
        const pr::Vec3 c = vec3(j, field);
        for (int i = 0; i < 3; ++i)
            if (c[i] < 0.0f || c[i] > 1.0f) fail(field, "colour components run from 0 to 1");
        return c;
    }
    std::string text(const json& j, const std::string& field) const {
        if (!j.is_string() || j.get<std::string>().empty()) fail(field, "must be a non-empty string");
        return j.get<std::string>();
    }
    const json& array(const json& parent, const char* key, const std::string& field) const {
        const json& a = parent[key];
        if (!a.is_array()) fail(field, "must be an array");
        return a;
    }
    /// Checks that an object has only the keys it may have.
    void onlyKeys(const json& o, const std::string& field, std::initializer_list<const char*> allowed) const {
        if (!o.is_object()) fail(field, "must be an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                fail(field.empty() ? it.key() : field + "." + it.key(), "is not a field of this object");
    }
    const json& need(const json& o, const char* key, const std::string& field) const {
        if (!o.contains(key)) fail(field.empty() ? key : field + "." + key, "is missing");
        return o[key];
    }
    /// A centre-line coordinate u: 0 ≤ u ≤ number of points.
    float coordinate(const json& j, const std::string& field, size_t points) const {
        const float u = number(j, field);
        if (u < 0.0f || u > float(points))
            fail(field, std::string("must lie on the centre line, 0 to ") + std::to_string(points) +
                            " (control points)");
        return u;
    }
    TrackStretch stretch(const json& o, const std::string& field, size_t points) const {
        TrackStretch s;
        s.from = coordinate(need(o, "from", field), field + ".from", points);
        s.to = coordinate(need(o, "to", field), field + ".to", points);
        if (s.from == s.to) fail(field, "\"from\" and \"to\" must differ");
        return s;
    }
};

}  // namespace

float TrackDef::widthAt(float u) const {
    const size_t n = points.size();
    if (n == 0) return roadWidth;
    u = pr::repeat(u, float(n));
    const size_t i = size_t(u) % n;
    const float f = u - std::floor(u);
    const float a = points[i].width > 0.0f ? points[i].width : roadWidth;
    const float b = points[(i + 1) % n].width > 0.0f ? points[(i + 1) % n].width : roadWidth;
    return a + (b - a) * f;
}

std::string TrackDef::roadTag() const {
    return surfaceTable.listOfSurface.empty() ? std::string("Asphalt") : surfaceTable.listOfSurface[0]._Tag;
}

TrackDef readTrackDef(const std::filesystem::path& path) {
    Reader r{path.string()};
    std::ifstream in(path);
    if (!in) r.fail("", "cannot be opened");
    json j;
    try {
        in >> j;
    } catch (const json::exception& e) {
        r.fail("", std::string("is not valid JSON: ") + e.what());
    }
    r.onlyKeys(j, "",
               {"displayName", "sceneName", "roadWidth", "checkpointSpacing", "centreLine", "walls",
                "surfaces", "surfaceTable", "ramps", "triggersAI", "respawnZones", "look", "scenery"});
    TrackDef d;
    d.file = r.file;
    d.displayName = r.text(r.need(j, "displayName", ""), "displayName");
    d.sceneName = r.text(r.need(j, "sceneName", ""), "sceneName");
    if (j.contains("roadWidth")) d.roadWidth = r.positive(j["roadWidth"], "roadWidth");
    if (d.roadWidth < 0.8f) r.fail("roadWidth", "must be at least 0.8 (a few car widths)");
    if (j.contains("checkpointSpacing"))
        d.checkpointSpacing = r.positive(j["checkpointSpacing"], "checkpointSpacing");

    // The centre line.
    const json& line = r.need(j, "centreLine", "");
    if (!line.is_array() || line.size() < 4)
        r.fail("centreLine", "must be an array of at least 4 control points");
    for (size_t i = 0; i < line.size(); ++i) {
        const std::string f = std::string("centreLine[") + std::to_string(i) + "]";
        const json& p = line[i];
        if (!p.is_array() || (p.size() != 3 && p.size() != 4))
            r.fail(f, "a control point is [x, height, z] or [x, height, z, width]");
        TrackPoint tp;
        tp.position = {r.number(p[0], f + "[0]"), r.number(p[1], f + "[1]"), r.number(p[2], f + "[2]")};
        if (p.size() == 4) {
            tp.width = r.positive(p[3], f + "[3]");
            if (tp.width < 0.8f) r.fail(f + "[3]", "a road width must be at least 0.8");
        }
        if (!d.points.empty() && glm::length(tp.position - d.points.back().position) < 0.05f)
            r.fail(f, "lies on the control point before it");
        d.points.push_back(tp);
    }
    if (glm::length(d.points.front().position - d.points.back().position) < 0.05f)
        r.fail("centreLine", "the last control point lies on the first (the line closes by itself)");
    const size_t n = d.points.size();

    if (j.contains("walls")) {
        const json& a = r.array(j, "walls", "walls");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("walls[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"side", "from", "to", "height", "offset"});
            TrackWall w;
            w.range = r.stretch(a[i], f, n);
            const std::string side = r.text(r.need(a[i], "side", f), f + ".side");
            if (side == "left")
                w.side = -1;
            else if (side == "right")
                w.side = 1;
            else if (side == "both")
                w.side = 0;
            else
                r.fail(f + ".side", "must be \"left\", \"right\" or \"both\"");
            if (a[i].contains("height")) w.height = r.positive(a[i]["height"], f + ".height");
            if (a[i].contains("offset")) {
                w.offset = r.number(a[i]["offset"], f + ".offset");
                if (w.offset < 0.0f || w.offset > 10.0f)
                    r.fail(f + ".offset", "must be 0 to 10 (units of grass)");
            }
            d.walls.push_back(w);
        }
    }

    if (j.contains("surfaceTable"))
        d.surfaceTable = grip_Datas::fromJson(j["surfaceTable"], r.file, "surfaceTable");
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
            if (!known.count(s.tag)) r.fail(f + ".tag", "\"" + s.tag + "\" has no record in surfaceTable");
            if (a[i].contains("color")) s.color = r.color(a[i]["color"], f + ".color");
            d.surfaces.push_back(s);
        }
    }

    if (j.contains("ramps")) {
        const json& a = r.array(j, "ramps", "ramps");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("ramps[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"at", "length", "height"});
            TrackRamp rp;
            rp.at = r.coordinate(r.need(a[i], "at", f), f + ".at", n);
            if (a[i].contains("length")) rp.length = r.positive(a[i]["length"], f + ".length");
            if (a[i].contains("height")) rp.height = r.positive(a[i]["height"], f + ".height");
            if (rp.height > rp.length) r.fail(f + ".height", "a ramp steeper than 45° cannot be driven");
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
            if (a[i].contains("length")) t.length = r.positive(a[i]["length"], f + ".length");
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
                t.targets.push_back(r.number(targets[k], f + ".targets" + idx));
                if (!rates[k].is_number_integer() || rates[k].get<long>() < 0 || rates[k].get<long>() > 100)
                    r.fail(f + ".successRate" + idx, "is a chance in percent, a whole number 0 to 100");
                t.successRate.push_back(rates[k].get<int>());
            }
            d.triggersAI.push_back(std::move(t));
        }
    }

    if (j.contains("respawnZones")) {
        const json& a = r.array(j, "respawnZones", "respawnZones");
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string f = std::string("respawnZones[") + std::to_string(i) + "]";
            r.onlyKeys(a[i], f, {"center", "size"});
            TrackZone z;
            z.center = r.vec3(r.need(a[i], "center", f), f + ".center");
            z.size = r.vec3(r.need(a[i], "size", f), f + ".size");
            if (z.size.x <= 0.0f || z.size.y <= 0.0f || z.size.z <= 0.0f)
                r.fail(f + ".size", "must be above 0 on every axis");
            d.respawnZones.push_back(z);
        }
    }

    if (j.contains("look")) {
        const json& l = j["look"];
        r.onlyKeys(l, "look", {"road", "kerb", "line", "grass", "sky", "wall"});
        std::pair<const char*, pr::Vec3*> colours[] = {{"road", &d.look.road}, {"kerb", &d.look.kerb},
                                                       {"line", &d.look.line}, {"grass", &d.look.grass},
                                                       {"sky", &d.look.sky},   {"wall", &d.look.wall}};
        for (auto& [key, out] : colours)
            if (l.contains(key)) *out = r.color(l[key], std::string("look.") + key);
    }

    if (j.contains("scenery")) {
        const json& s = j["scenery"];
        r.onlyKeys(s, "scenery", {"trees", "seed"});
        if (s.contains("trees")) {
            if (!s["trees"].is_number_integer() || s["trees"].get<long>() < 0 ||
                s["trees"].get<long>() > 2000)
                r.fail("scenery.trees", "must be a whole number 0 to 2000");
            d.trees = s["trees"].get<int>();
        }
        if (s.contains("seed")) {
            if (!s["seed"].is_number_integer()) r.fail("scenery.seed", "must be a whole number");
            d.scenerySeed = s["seed"].get<int>();
        }
    }
    return d;
}

std::vector<TrackDef> loadTrackDefs(const std::filesystem::path& folder, pr::Log& log) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    if (ec) log.error("tracks: cannot read the folder " + folder.string() + ": " + ec.message());
    std::sort(files.begin(), files.end());
    std::vector<TrackDef> defs;
    for (const auto& f : files) {
        try {
            TrackDef d = readTrackDef(f);
            for (const TrackDef& other : defs)
                if (other.sceneName == d.sceneName)
                    throw pr::DataError(d.file, "sceneName",
                                        "\"" + d.sceneName + "\" is taken by " + other.file);
            defs.push_back(std::move(d));
        } catch (const pr::DataError& e) {
            log.error(std::string("track left out: ") + e.what());
        }
    }
    return defs;
}

}  // namespace content
